/*
 * Maps an event id to its text by the id's offset from the first id. Ids below 100 or past the end
 * of the array give null.
 */
#include "frame/message_table.h"

namespace zrsched {
namespace {

constexpr DWORD kFirstId = 100;

// Ids 100 (0x64) to 116 (0x74), in order.
constexpr const char* kMessages[] = {
    "%1.",
    "Task %1 is starting.",
    "The service %1 has been installed.",
    "The service %1 has been deleted.",
    "The service %1 could not be removed.",
    "The control handler could not be installed.",
    "The initialization process failed.",
    "Starting Vardeko Scheduler Service.",
    "The service received an unsupported request.",
    "Debug: %1",
    "Stopping Vardeko Scheduler Service.",
    "Impossible to stop the service! (%1)",
    "Impossible to start the service! (%1)",
    "Task %1 starting immediately because its scheduled time %2 has been reached during an other interactive task",
    "Task %1 started manually by user %2",
    "%1",
    "%1",
};

}  // namespace

const char* EventMessageText(DWORD event_id) {
  // The lower test runs first, so the unsigned subtraction cannot wrap. Id 116 gives index 16, the
  // last of the 17 texts; id 117 gives null.
  if (event_id < kFirstId || event_id - kFirstId >= sizeof kMessages / sizeof kMessages[0]) return nullptr;
  return kMessages[event_id - kFirstId];
}

}  // namespace zrsched
