/*
 * Exercises the queue and ids commands across separate processes that meet in a shared block.
 * BlockHolder keeps a "queue watch 0 --count 1" process alive for the length of a test. Each test
 * creates the holder after its runner, so the holder is destroyed first, while the runner's
 * folders still exist. Posts and sets need such a holder and are refused with status 1 without
 * one. Bad queue numbers, names or values give status 2.
 */
#include <gtest/gtest.h>

#include <thread>

#include "program_runner.h"

namespace zrcli_test {
namespace {

// The shared block lives while some process holds it. A watcher of queue 0
// holds it for the length of a test, so that a message posted by a process
// that has already ended is still there for a reader that starts later.
class BlockHolder {
 public:
  // The constructor returns only after the watcher has announced itself on standard error, so the
  // block exists before any post. If that does not happen within ten seconds, the expectation
  // fails but the test carries on.
  explicit BlockHolder(const ProgramRunner& runner) : runner_(runner) {
    watcher_ = runner.Start({"queue", "watch", "0", "--count", "1"});
    EXPECT_TRUE(ProgramRunner::WaitForError(watcher_, "watching queue 0"));
  }
  ~BlockHolder() {
    // Message 0 on queue 0 is the one message the watcher counts, so it exits and Finish reaps it.
    runner_.Run({"queue", "post", "0", "0"});
    ProgramRunner::Finish(watcher_);
  }
  BlockHolder(const BlockHolder&) = delete;
  BlockHolder& operator=(const BlockHolder&) = delete;

 private:
  // The runner is held by reference, so it must outlive the holder.
  const ProgramRunner& runner_;
  ProgramRunner::Running watcher_;
};

TEST(QueueCommands, AMessagePostedByOneProcessIsReceivedByAnother) {
  ProgramRunner runner;
  BlockHolder holder(runner);
  // The reader starts before the post, so the message crosses from the posting process to one
  // already waiting. The negative lparam must come back as -42.
  ProgramRunner::Running reader = runner.Start({"queue", "get", "1", "--timeout", "10000", "--json"});
  ProgramResult posted = runner.Run({"queue", "post", "1", "1025", "7", "-42"});
  ProgramResult received = ProgramRunner::Finish(reader);
  EXPECT_EQ(posted.status, 0) << posted.err;
  EXPECT_EQ(received.status, 0) << received.err;
  EXPECT_EQ(received.out, "{\"queue\":1,\"message\":1025,\"wparam\":7,\"lparam\":-42}\n");
}

TEST(QueueCommands, GetTimesOutWithStatusOne) {
  ProgramRunner runner;
  // Nothing was posted to queue 2, so get waits out its timeout and ends with status 1; no holder
  // is needed for that.
  ProgramResult result = runner.Run({"queue", "get", "2", "--timeout", "100"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("no message in queue 2"), std::string::npos) << result.err;
}

TEST(QueueCommands, WatchPrintsMessagesInOrderAndResetEmptiesTheQueue) {
  ProgramRunner runner;
  BlockHolder holder(runner);
  EXPECT_EQ(runner.Run({"queue", "post", "3", "1", "2", "3"}).status, 0);
  EXPECT_EQ(runner.Run({"queue", "post", "3", "4"}).status, 0);
  ProgramResult watched = runner.Run({"queue", "watch", "3", "--count", "2"});
  EXPECT_EQ(watched.status, 0) << watched.err;
  // Values left out of a post print as 0, and messages come out in the order they were posted.
  EXPECT_EQ(watched.out, "1 2 3\n4 0 0\n");
  EXPECT_EQ(runner.Run({"queue", "post", "2", "9"}).status, 0);
  // Reset drops the message just posted, so the get that follows finds nothing and times out with
  // status 1.
  EXPECT_EQ(runner.Run({"queue", "reset", "2"}).status, 0);
  EXPECT_EQ(runner.Run({"queue", "get", "2", "--timeout", "200"}).status, 1);
}

TEST(QueueCommands, RefusesQueueNumbersOutsideZeroToThree) {
  ProgramRunner runner;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"queue", "post", "4", "1"},
                                             {"queue", "post", "-1", "1"},
                                             {"queue", "get", "x"},
                                             {"queue", "reset", "7"},
                                             {"queue", "watch", "4"},
                                             {"queue", "post", "1", "1", "2", "99999999999"},
                                             {"queue", "get", "1", "--timeout", "soon"}}) {
    // The last two cases name a valid queue 1; they are refused for a value that is too large and
    // a timeout that is not a number.
    ProgramResult result = runner.Run(args);
    EXPECT_EQ(result.status, 2) << args[2];
    EXPECT_FALSE(result.err.empty());
  }
}

TEST(IdsCommands, AValueSetInOneProcessIsSeenByAnother) {
  ProgramRunner runner;
  BlockHolder holder(runner);
  EXPECT_EQ(runner.Run({"ids", "set", "ConfigID", "-5"}).status, 0);
  // 4294967295, the largest 32-bit unsigned value, is accepted for IndHWND, while ConfigID takes a
  // negative value.
  EXPECT_EQ(runner.Run({"ids", "set", "IndHWND", "4294967295"}).status, 0);
  std::string shown = runner.Run({"ids", "show", "--json"}).out;
  EXPECT_NE(shown.find("\"ConfigID\":-5"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\"IndHWND\":4294967295"), std::string::npos) << shown;
  EXPECT_EQ(runner.Run({"ids", "reset", "ConfigID"}).out, "ConfigID = 0\n");
}

// Without another process of the scheduler, what is put into the shared
// block would go away with the program: it is refused, and nothing is kept.
TEST(SharedBlock, APostOrASetWithNoOtherHolderIsRefused) {
  ProgramRunner runner;
  const std::vector<std::string> changes[] = {{"queue", "post", "1", "1025", "7", "42"},
                                               {"ids", "set", "ConfigID", "3"}};
  for (const std::vector<std::string>& args : changes) {
    ProgramResult result = runner.Run(args);
    EXPECT_EQ(result.status, 1) << args[0];
    EXPECT_NE(result.err.find("no process of the scheduler is running"), std::string::npos) << result.err;
  }
  BlockHolder holder(runner);
  // Once a holder exists the same two commands succeed, and get returns the posted message without
  // waiting.
  for (const std::vector<std::string>& args : changes) EXPECT_EQ(runner.Run(args).status, 0) << args[0];
  EXPECT_EQ(runner.Run({"queue", "get", "1"}).out, "1025 7 42\n");
}

TEST(IdsCommands, NamesAreNotCaseSensitive) {
  ProgramRunner runner;
  BlockHolder holder(runner);
  EXPECT_EQ(runner.Run({"ids", "set", "configid", "7"}).out, "ConfigID = 7\n");
  // Names match in any case and are printed in their own spelling, ConfigID.
  EXPECT_EQ(runner.Run({"ids", "reset", "CONFIGID"}).out, "ConfigID = 0\n");
}

TEST(IdsCommands, RefusesUnknownNamesAndValues) {
  ProgramRunner runner;
  // Each case gives usage status 2 even with no holder running, unlike the status 1 of a refused
  // post or set.
  EXPECT_EQ(runner.Run({"ids", "set", "Nobody", "1"}).status, 2);
  EXPECT_EQ(runner.Run({"ids", "set", "IndicatorPID", "-1"}).status, 2);
  EXPECT_EQ(runner.Run({"ids", "reset", "IndHWND"}).status, 2);
}

}  // namespace
}  // namespace zrcli_test
