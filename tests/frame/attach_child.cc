// Second process for the attach tests; it attaches to ZRSCHED_STATE_DIR when
// it loads. Commands:
//   hold-rw-mutex   takes the read/write mutex, prints "held", waits to be killed
//   receive Q       prints "got M" for the next message of queue Q (up to 5 s) or "none"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/globals.h"
#include "platform/kernel_objects.h"
#include "support/wait_to_be_killed.h"
#include "zrsched/queues.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "hold-rw-mutex") == 0) {
    if (!g_hReadWriteMutex || WaitForSingleObject(g_hReadWriteMutex, INFINITE) != WAIT_OBJECT_0) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    WaitToBeKilled();
  }
  if (argc == 3 && std::strcmp(argv[1], "receive") == 0) {
    UINT message = 0;
    if (GetNextMessageFromQueue(std::atoi(argv[2]), &message, nullptr, nullptr, 5000)) {
      std::printf("got %u\n", message);
    } else {
      std::printf("none\n");
    }
    return 0;
  }
  return 2;
}
