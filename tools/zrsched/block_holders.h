#pragma once

// Whether a process other than this one holds the shared block that keeps
// the message queues and the shared identifiers. The block lives while some
// process holds it: what is put into it while no other process of the
// scheduler runs goes away with this one.

namespace zrcli {

// True as well when it cannot be told (no lock table to read), so that a
// post is never refused on a guess.
bool AnotherProcessHoldsSharedBlock();

}  // namespace zrcli
