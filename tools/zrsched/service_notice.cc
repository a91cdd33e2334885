#include "service_notice.h"

#include "service_messages.h"
#include "service_status.h"
#include "zrsched/queues.h"

namespace zrcli {

// Only a running service reads its queue: a message posted while none runs
// would wait for the next one, which reads every task anyway.
void NotifyService(unsigned id) {
  if (!zrtools::ReadRunningStatus()) return;
  PostMessageToQueue(zrtools::kServiceQueue, zrtools::kConfigChanged, id, 0);
}

}  // namespace zrcli
