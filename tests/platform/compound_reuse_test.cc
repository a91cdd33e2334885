// Space of destroyed elements is reused: a task storage destroyed and
// rewritten 10,000 times keeps the file within twice its size after the
// first rewrite, in one process (which remembers free space between
// sessions) and across processes (each finding the free space anew).

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "compound_crash_scenario.h"

namespace {

using namespace compound_test;

// Returns the size in bytes, or 0 when stat fails; the tests below treat 0 as not yet measured.
uint64_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Writes task T<number> with five small Value streams, a Large stream and a nested Exclusions/Week
// stream. Sizes vary with round: round 75 gives 35-byte values and a 5075-byte Large, so freed
// space seldom fits a new stream exactly.
HRESULT WriteTask(IStorage* tasks, int number, int round) {
  ComPtr<IStorage> task;
  HRESULT result = tasks->CreateStorage(Wide("T" + std::to_string(number)).c_str(), 0x1012, 0, 0, task.Receive());
  if (FAILED(result)) return result;
  for (int i = 0; i < 5; ++i) PutStream(task.Get(), "Value" + std::to_string(i), Pattern(10 + round % 50, round));
  PutStream(task.Get(), "Large", Pattern(5000 + round % 3000, round));
  ComPtr<IStorage> sub;
  result = task->CreateStorage(u"Exclusions", 0x1012, 0, 0, sub.Receive());
  if (FAILED(result)) return result;
  return PutStream(sub.Get(), "Week", Pattern(24, round));
}

TEST(CompoundReuse, TaskRewrittenTenThousandTimesStaysWithinTwiceItsSize) {
  setenv("ZRSCHED_NO_FSYNC", "1", 1);
  TempDir dir(true);
  std::string path = dir.File("settings.par");
  {
    ComPtr<IStorage> root, tasks;
    ASSERT_EQ(Create(path, 0x1012, &root), S_OK);
    ASSERT_EQ(root->CreateStorage(u"Tasks", 0x1012, 0, 0, tasks.Receive()), S_OK);
    for (int number = 1; number <= 20; ++number) ASSERT_EQ(WriteTask(tasks.Get(), number, 0), S_OK);
  }
  uint64_t after_first = 0;
  const int kRewrites = 10000, kPerSession = 20;
  // round advances inside the session loop, so 10,000 rewrites make 500 sessions of 20 rewrites
  // each.
  for (int round = 1; round <= kRewrites;) {
    ComPtr<IStorage> root, tasks;
    ASSERT_EQ(Open(path, 0x12, &root), S_OK);
    ASSERT_EQ(root->OpenStorage(u"Tasks", nullptr, 0x12, nullptr, 0, tasks.Receive()), S_OK);
    for (int i = 0; i < kPerSession && round <= kRewrites; ++i, ++round) {
      ASSERT_EQ(tasks->DestroyElement(u"T7"), S_OK);
      ASSERT_EQ(WriteTask(tasks.Get(), 7, round), S_OK);
    }
    // Both pointers are released here, rather than at the end of the iteration, so the file is
    // closed before its size is taken.
    root.Reset();
    tasks.Reset();
    // The baseline is the size after the first session of 20 rewrites, not after the initial write
    // of the twenty tasks.
    if (after_first == 0) after_first = SizeOf(path);
  }
  EXPECT_LE(SizeOf(path), 2 * after_first);
  Tree read;
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  // The last round is 10000: 10000 % 3000 = 1000 gives a 6000-byte Large with seed 10000.
  EXPECT_EQ(read["Tasks/T7/Large"], Pattern(5000 + kRewrites % 3000, kRewrites));
  // T8 was written only in the initial session, with round 0, so it shows that reuse leaves
  // neighbouring tasks intact.
  EXPECT_EQ(read["Tasks/T8/Large"], Pattern(5000, 0));
}

TEST(CompoundReuse, SessionsOfFreshProcessesFindTheFreeSpace) {
  setenv("ZRSCHED_NO_FSYNC", "1", 1);
  TempDir dir(true);
  std::string path = dir.File("settings.par");
  // Session 0 runs in this process. Sessions 1 to 40 each run in a new process started through
  // system, which must return 0.
  ASSERT_EQ(RunSession(path, 0), S_OK);
  const std::string child = ZRSCHED_TEST_BIN_DIR "/compound_crash_child";
  uint64_t after_first = 0;
  for (int k = 1; k <= 40; ++k) {
    ASSERT_EQ(system((Quote(child) + " " + Quote(path) + " session " + std::to_string(k)).c_str()), 0);
    if (k == 8) after_first = SizeOf(path);  // every size of "Task/Data" was written once
  }
  EXPECT_LE(SizeOf(path), 2 * after_first);
  Tree read;
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  // The final content must equal StateAfterSession(40), so reusing space lost nothing that earlier
  // sessions wrote.
  EXPECT_TRUE(read == StateAfterSession(40));
}

}  // namespace
