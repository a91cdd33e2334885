// "zrsched queue ...": post to, read, empty and watch the message queues
// that the scheduler's processes share.

#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <thread>

#include "access_problem.h"
#include "block_holders.h"
#include "command.h"
#include "exit_status.h"
#include "json_output.h"
#include "numbers.h"
#include "zrsched/queues.h"

namespace zrcli {
namespace {

constexpr DWORD kInfinite = 0xFFFFFFFF;
// How long a watch waits at a time before it looks whether it was stopped.
constexpr DWORD kWatchSlice = 200;
// Between two waits that ended early, so that a queue that is not set up is
// not asked again and again without pause.
constexpr std::chrono::milliseconds kRetryPause(10);

volatile std::sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

int QueueOf(const ParsedArgs& args) {
  const std::string& text = args.Operands().at(0);
  return static_cast<int>(
      ParseUnsigned(text, "the queue number (0 configuration program, 1 service, 2 launcher, 3 indicator)", 0, 3));
}

struct Message {
  UINT number = 0;
  UINT wparam = 0;
  LONG lparam = 0;
};

void PrintMessage(const ParsedArgs& args, int queue, const Message& message) {
  if (args.Json()) {
    JsonWriter(std::cout)
        .BeginObject()
        .Field("queue", queue)
        .Field("message", message.number)
        .Field("wparam", message.wparam)
        .Field("lparam", message.lparam)
        .EndObject()
        .Finish();
  } else {
    std::cout << message.number << " " << message.wparam << " " << message.lparam << "\n";
  }
  // The message is out of the queue: a failing write must stop the reader.
  if (!std::cout.flush()) throw OperationFailed("cannot write the output: the message is lost");
}

// Waits up to timeout milliseconds for a message. A wake-up whose message
// another reader took, or a mutex left by a dead process, answers 0 early:
// the wait then goes on for what remains of the timeout.
bool TakeMessage(int queue, DWORD timeout, Message& message) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
  for (DWORD left = timeout;;) {
    if (GetNextMessageFromQueue(queue, &message.number, &message.wparam, &message.lparam, left) == 1) return true;
    if (timeout != kInfinite) {
      auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (remaining <= 0) return false;
      left = static_cast<DWORD>(remaining);
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

// Throws OperationFailed when this account cannot reach the shared block
// that holds the queues.
void RequireSharedBlock(int queue) {
  if (std::optional<std::string> problem = SharedBlockProblem()) {
    throw OperationFailed("queue " + std::to_string(queue) + " is not available: " + *problem);
  }
}

int Post(const ParsedArgs& args) {
  int queue = QueueOf(args);
  const auto& operands = args.Operands();
  UINT number = ParseUnsigned(operands[1], "the message number");
  UINT wparam = operands.size() > 2 ? ParseUnsigned(operands[2], "WPARAM") : 0;
  LONG lparam = operands.size() > 3 ? ParseSigned(operands[3], "LPARAM") : 0;
  RequireSharedBlock(queue);
  if (!AnotherProcessHoldsSharedBlock()) {
    throw OperationFailed("nothing was posted: no process of the scheduler is running, and the message would be "
                          "lost when this one ends");
  }
  if (PostMessageToQueue(queue, number, wparam, lparam) != 1) {
    RequireSharedBlock(queue);
    throw OperationFailed("queue " + std::to_string(queue) + " refused the message: it holds 255 unread messages");
  }
  return kExitOk;
}

int Get(const ParsedArgs& args) {
  int queue = QueueOf(args);
  std::string typed = args.Value("timeout").value_or("0");
  DWORD timeout = typed == "infinite" ? kInfinite : ParseUnsigned(typed, "--timeout", 0, kInfinite - 1);
  Message message;
  if (!TakeMessage(queue, timeout, message)) {
    RequireSharedBlock(queue);
    throw OperationFailed("no message in queue " + std::to_string(queue) + " within " + typed + " ms");
  }
  PrintMessage(args, queue, message);
  return kExitOk;
}

int Reset(const ParsedArgs& args) {
  int queue = QueueOf(args);
  ResetMessageQueue(queue);
  std::cout << "queue " << queue << " emptied\n";
  return kExitOk;
}

int Watch(const ParsedArgs& args) {
  int queue = QueueOf(args);
  uint32_t count = args.Has("count") ? ParseUnsigned(*args.Value("count"), "--count", 1) : 0;
  RequireSharedBlock(queue);
  std::signal(SIGINT, Stop);
  std::signal(SIGTERM, Stop);
  std::cerr << "watching queue " << queue << " (Ctrl-C to stop)\n";
  for (uint32_t taken = 0; g_stop == 0 && (count == 0 || taken < count);) {
    Message message;
    if (GetNextMessageFromQueue(queue, &message.number, &message.wparam, &message.lparam, kWatchSlice) == 1) {
      PrintMessage(args, queue, message);
      ++taken;
    }
  }
  return kExitOk;
}

const char* kQueueHelp =
    "Queues: 0 configuration program, 1 scheduler service, 2 launcher thread,\n"
    "3 indicator. A message is three numbers: MSG and WPARAM unsigned, LPARAM\n"
    "signed, all 32-bit; their meaning belongs to the scheduler's programs.";

}  // namespace

std::vector<Command> QueueCommands() {
  return {
      {{"queue", "post"},
       "Q MSG [WPARAM [LPARAM]]",
       2,
       4,
       "post a message to a queue",
       "Refused while no other process of the scheduler holds the queues: the message\n"
       "would go away with this one.",
       {},
       false,
       Post},
      {{"queue", "get"},
       "Q",
       1,
       1,
       "take the oldest message of a queue and print \"MSG WPARAM LPARAM\"",
       "Exits with status 1 when no message comes within the timeout.",
       {{"timeout", OptionKind::kValue, "MS", "wait up to MS milliseconds, or \"infinite\" (default 0)"}},
       true,
       Get},
      {{"queue", "reset"}, "Q", 1, 1, "empty a queue", kQueueHelp, {}, false, Reset},
      {{"queue", "watch"},
       "Q",
       1,
       1,
       "print the messages of a queue as they come, until interrupted",
       "Takes each message out of the queue, as its owner would.",
       {{"count", OptionKind::kValue, "N", "stop after N messages"}},
       true,
       Watch},
  };
}

}  // namespace zrcli
