// Second process for the queue tests; it attaches to the shared block of
// ZRSCHED_STATE_DIR when it loads. Commands:
//   post Q COUNT SENDER   posts COUNT messages (SENDER, i, -i) to queue Q,
//                         retrying while the queue is full, then prints "done"
//   receive Q TIMEOUT     prints "got M W L" or "none"
//   hold-queue-mutex Q    takes queue Q's mutex, prints "held", waits to be killed
//   publish VALUE         sets SST_ID to VALUE, posts (VALUE, 0, 0) to queue 3,
//                         prints "published", waits to be killed
//   inspect               prints SST_ID and then "got ..." or "none" for queue 3
//   exit-while-reading Q  leaves one thread reading queue Q without time limit
//                         and another posting to and reading queue 3, prints
//                         "ready" and returns from main while they run

#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ipc/shared_block.h"
#include "platform/kernel_objects.h"
#include "support/wait_to_be_killed.h"
#include "zrsched/queues.h"
#include "zrsched/shared_ids.h"

namespace {

void Say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

int Post(int queue, long count, UINT sender) {
  for (long i = 0; i < count; ++i) {
    while (!PostMessageToQueue(queue, sender, static_cast<UINT>(i), static_cast<LONG>(-i))) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  Say("done");
  return 0;
}

void PrintNext(int queue, DWORD timeout) {
  UINT message = 0, wparam = 0;
  LONG lparam = 0;
  if (GetNextMessageFromQueue(queue, &message, &wparam, &lparam, timeout)) {
    std::printf("got %u %u %ld\n", message, wparam, static_cast<long>(lparam));
  } else {
    std::printf("none\n");
  }
  std::fflush(stdout);
}

int HoldQueueMutex(int queue) {
  if (WaitForSingleObject(zrsched::QueueObjectsOf(queue).mutex, INFINITE) != WAIT_OBJECT_0) return 1;
  Say("held");
  WaitToBeKilled();
}

int Publish(LONG value) {
  Interface_SetSST_ID(value);
  if (!PostMessageToQueue(3, static_cast<UINT>(value), 0, 0)) return 1;
  Say("published");
  WaitToBeKilled();
}

int Inspect() {
  std::printf("%ld\n", static_cast<long>(Interface_GetSST_ID()));
  PrintNext(3, 0);
  return 0;
}

int ExitWhileReading(int queue) {
  std::thread([queue] {
    for (;;) GetNextMessageFromQueue(queue, nullptr, nullptr, nullptr, INFINITE);
  }).detach();
  std::thread([] {
    for (UINT i = 0;; ++i) {
      PostMessageToQueue(3, i, 0, 0);
      GetNextMessageFromQueue(3, nullptr, nullptr, nullptr, 0);
    }
  }).detach();
  Say("ready");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto number = [&](int index) { return index < argc ? std::atol(argv[index]) : 0; };
  const char* command = argc > 1 ? argv[1] : "";
  if (std::strcmp(command, "post") == 0 && argc == 5) {
    return Post(static_cast<int>(number(2)), number(3), static_cast<UINT>(number(4)));
  }
  if (std::strcmp(command, "receive") == 0 && argc == 4) {
    PrintNext(static_cast<int>(number(2)), static_cast<DWORD>(number(3)));
    return 0;
  }
  if (std::strcmp(command, "hold-queue-mutex") == 0 && argc == 3) return HoldQueueMutex(static_cast<int>(number(2)));
  if (std::strcmp(command, "publish") == 0 && argc == 3) return Publish(static_cast<LONG>(number(2)));
  if (std::strcmp(command, "inspect") == 0) return Inspect();
  if (std::strcmp(command, "exit-while-reading") == 0 && argc == 3) {
    return ExitWhileReading(static_cast<int>(number(2)));
  }
  return 2;
}
