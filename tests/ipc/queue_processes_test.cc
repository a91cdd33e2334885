/*
 * Checks the queues across processes by running the ipc_child program. That program attaches to
 * the same state directory's block and prints one line per result. The tests cover a post in one
 * process waking a reader in another, a read timing out, and two concurrent posters against one
 * reader. They also cover a queue mutex left by a killed holder, the block's lifetime when only
 * children hold it, and a child exiting while its threads are inside queue calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>

#include "attached_block.h"
#include "support/child_process.h"
#include "zrsched/queues.h"
#include "zrsched/shared_ids.h"

namespace {

const std::string kChild = ZRSCHED_TEST_BIN_DIR "/ipc_child";

class QueueProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(block_.ready()); }
  AttachedBlock block_;
};

TEST_F(QueueProcessesTest, PostInOneProcessWakesAReaderInAnother) {
  auto reader = std::async(std::launch::async, [] {
    UINT message = 0, wparam = 0;
    LONG lparam = 0;
    const int got = GetNextMessageFromQueue(1, &message, &wparam, &lparam, 10000);
    return std::to_string(got) + " " + std::to_string(message) + " " + std::to_string(wparam) + " " +
           std::to_string(lparam);
  });
  // Gives the reader time to start waiting, so the post has to wake it rather than be found
  // already queued.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ChildProcess poster(kChild, {"post", "1", "1", "42"});
  EXPECT_EQ(poster.ReadLine(), "done");
  // The child posts one message with 42 as message, 0 as wparam and -0 as lparam, hence "1 42 0
  // 0".
  EXPECT_EQ(reader.get(), "1 42 0 0");

  ASSERT_EQ(PostMessageToQueue(0, 7, 8, -9), 1);
  ChildProcess receiver(kChild, {"receive", "0", "5000"});
  EXPECT_EQ(receiver.ReadLine(), "got 7 8 -9");
}

TEST_F(QueueProcessesTest, ReadThatTimesOutAnswersZero) {
  ChildProcess receiver(kChild, {"receive", "2", "50"});
  EXPECT_EQ(receiver.ReadLine(), "none");
}

TEST_F(QueueProcessesTest, TwoPostersAndOneReaderLoseDuplicateAndReorderNothing) {
  constexpr UINT kPerSender = 5000;
  ChildProcess first(kChild, {"post", "1", std::to_string(kPerSender), "1"});
  ChildProcess second(kChild, {"post", "1", std::to_string(kPerSender), "2"});
  // Each child posts (sender, i, -i) with i counting up from 0. Each sender's sequence must
  // therefore arrive as 0, 1, 2 and so on, with no gap or repeat, while the two senders may
  // interleave freely.
  std::map<UINT, UINT> next_expected{{1, 0}, {2, 0}};
  for (UINT received = 0; received < 2 * kPerSender;) {
    UINT sender = 0, sequence = 0;
    LONG negated = 0;
    const auto start = std::chrono::steady_clock::now();
    if (!GetNextMessageFromQueue(1, &sender, &sequence, &negated, 10000)) {
      // A wake-up whose message was already taken answers 0 at once; only a
      // full timeout means that messages are stuck.
      ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
      continue;
    }
    ASSERT_TRUE(next_expected.count(sender)) << sender;
    ASSERT_EQ(sequence, next_expected[sender]) << "sender " << sender;
    ASSERT_EQ(negated, -static_cast<LONG>(sequence));
    ++next_expected[sender];
    ++received;
  }
  EXPECT_EQ(first.ReadLine(), "done");
  EXPECT_EQ(second.ReadLine(), "done");
  // After exactly 10000 messages the queue must be empty, so nothing was duplicated.
  EXPECT_EQ(GetNextMessageFromQueue(1, nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(QueueProcessesTest, QueueMutexOfAKilledProcessIsTakenOver) {
  ASSERT_EQ(PostMessageToQueue(1, 11, 0, 0), 1);
  {
    ChildProcess holder(kChild, {"hold-queue-mutex", "1"});
    ASSERT_EQ(holder.ReadLine(), "held");
    // While the child holds the mutex, a read cannot take the message and times out after 50 ms.
    EXPECT_EQ(GetNextMessageFromQueue(1, nullptr, nullptr, nullptr, 50), 0);
    holder.Kill();
    holder.Wait();
  }
  // The read that finds the mutex abandoned leaves the ring alone and answers
  // 0; the message waits for the next read.
  UINT message = 0;
  EXPECT_EQ(GetNextMessageFromQueue(1, &message, nullptr, nullptr, 5000), 0);
  EXPECT_EQ(GetNextMessageFromQueue(1, &message, nullptr, nullptr, 0), 1);
  EXPECT_EQ(message, 11u);

  // A second holder is killed the same way, to show that a post can also take over the abandoned
  // mutex.
  ChildProcess holder(kChild, {"hold-queue-mutex", "1"});
  ASSERT_EQ(holder.ReadLine(), "held");
  holder.Kill();
  holder.Wait();
  EXPECT_EQ(PostMessageToQueue(1, 12, 0, 0), 1);  // a post takes the mutex over
  EXPECT_EQ(GetNextMessageFromQueue(1, &message, nullptr, nullptr, 0), 1);
  EXPECT_EQ(message, 12u);
}

// The test process holds no block for its fresh state directory, so the children alone decide the
// block's life. The second child sees what the first published. Once the first is killed, a new
// process starts from a zeroed block with empty queues.
TEST(QueueLifetimeTest, SecondProcessSharesTheBlockAndAFreshOneFollowsTheLastHolder) {
#ifdef _WIN32
  GTEST_SKIP() << "the system's objects have one namespace, in which this process holds the block too";
#endif
  TempStateDir state;  // this process does not hold the block of this directory
  ChildProcess first(kChild, {"publish", "77"});
  ASSERT_EQ(first.ReadLine(), "published");
  {
    ChildProcess second(kChild, {"inspect"});
    // "inspect" prints the shared id and then reads queue 3, taking the message the first child
    // posted.
    EXPECT_EQ(second.ReadLine(), "77");
    EXPECT_EQ(second.ReadLine(), "got 77 0 0");
  }
  first.Kill();
  first.Wait();
  ChildProcess third(kChild, {"inspect"});
  EXPECT_EQ(third.ReadLine(), "0");
  EXPECT_EQ(third.ReadLine(), "none");
}

TEST_F(QueueProcessesTest, ProcessExitsCleanlyWhileItsThreadsAreInsideQueueCalls) {
  // The child's reader is woken by these posts while the child exits; its
  // other thread keeps posting and reading through the exit.
  constexpr int kRuns = 300;
  int crashed = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Each run posts 50 messages that the child's reader may not all take. Resetting keeps queue 2
    // from filling up over 300 runs, which would be 15000 posts against 255 slots.
    ResetMessageQueue(2);
    ChildProcess child(kChild, {"exit-while-reading", "2"});
    ASSERT_EQ(child.ReadLine(), "ready") << "run " << run;
    for (int i = 0; i < 50; ++i) PostMessageToQueue(2, static_cast<UINT>(i), 0, 0);
    // Status 0 means the return from main ended the process normally, even with detached threads
    // inside queue calls.
    const int status = child.Wait();
    crashed += status != 0;
    EXPECT_EQ(status, 0) << "run " << run;
  }
  EXPECT_EQ(crashed, 0) << "of " << kRuns << " runs";
}

}  // namespace
