#pragma once

// Tells the scheduler service about a change the program made, by a
// message on the service's queue, so that the service plans again at once.
// Nothing is lost when no service runs: a service reads every task when it
// starts.

namespace zrcli {

// id: the task that changed, or 0 when more than one may have changed.
void NotifyService(unsigned id);

}  // namespace zrcli
