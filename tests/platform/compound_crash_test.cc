// A process killed while it writes a compound file leaves the file whole:
// the next open finds either the state before the interrupted session or
// the state after it. The writer dies at every single change of a session
// (through ZRSCHED_CFB_CRASH_AFTER, with that change torn in half) and
// after random delays (SIGKILL).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "compound_crash_scenario.h"
#include "platform/boot_identity.h"
#include "platform/posix/compound_file/sectors/file_status.h"
#include "platform/posix/compound_file/sectors/log_format.h"
#include "support/inode_reuse.h"

namespace {

using namespace compound_test;

const std::string kChild = ZRSCHED_TEST_BIN_DIR "/compound_crash_child";

class CompoundCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZRSCHED_NO_FSYNC", "1", 1);
    path_ = dir_.File("settings.par");
  }

  // Exit status of the child, or -signal.
  static int RunChild(const std::string& path, const std::string& mode, int k, int crash_after) {
    std::string command = (crash_after ? "ZRSCHED_CFB_CRASH_AFTER=" + std::to_string(crash_after) + " " : "") +
                          Quote(kChild) + " " + Quote(path) + " " + mode + " " + std::to_string(k);
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The file opens and holds one of the two states; which one (0 or 1).
  int ExpectBeforeOrAfter(const Tree& before, const Tree& after, const std::string& context) {
    Tree read;
    HRESULT result = ReadTree(path_, &read);
    EXPECT_EQ(result, S_OK) << context;
    if (read == before) return 0;
    if (read == after) return 1;
    ADD_FAILURE() << context << ": neither state, read:\n" << Describe(read);
    return -1;
  }

  // Interrupts the session at each of its changes in turn (or every
  // stride-th), from the file in state k_before, until a run completes.
  void CrashAtEveryChange(const std::string& mode, int k, const Tree& before, const Tree& after, int k_before,
                          int stride = 1) {
    std::string initial = dir_.File("initial.par");
    ASSERT_EQ(RunSession(initial, 0), S_OK);
    for (int step = 1; step <= k_before; ++step) ASSERT_EQ(RunSession(initial, step), S_OK);
    std::string start = ReadFileBytes(initial);
    int afters = 0;
    for (int crash_after = 1;; crash_after += stride) {
      ASSERT_LT(crash_after, 500) << "the session never completed";
      std::filesystem::remove(path_ + "-log");
      WriteFileBytes(path_, start);
      int status = RunChild(path_, mode, k, crash_after);
      std::string context = mode + " crashing at change " + std::to_string(crash_after);
      if (status == 0) {
        EXPECT_EQ(ExpectBeforeOrAfter(before, after, context), 1) << context;
        EXPECT_GT(afters + crash_after, 3) << "too few changes were interrupted";
        return;
      }
      ASSERT_EQ(status, 77) << context;
      afters += ExpectBeforeOrAfter(before, after, context) == 1;
    }
  }

  void TearDown() override { zrsched::cfb::PresentFilesForTesting(0, false); }

  TempDir dir_{true};
  std::string path_;
};

TEST_F(CompoundCrash, SessionKilledAtEveryChangeLeavesBeforeOrAfter) {
  CrashAtEveryChange("session", 2, StateAfterSession(1), StateAfterSession(2), 1);
}

TEST_F(CompoundCrash, SessionLargerThanItsMemoryKilledAtManyChangesLeavesBeforeOrAfter) {
  CrashAtEveryChange("big", 3, StateAfterSession(2), StateAfterBigSession(3), 2, 4);
}

TEST_F(CompoundCrash, CreateOverAFileKilledAtEveryChangeLeavesBeforeOrAfter) {
  CrashAtEveryChange("create", 5, StateAfterSession(4), StateAfterSession(5), 4);
}

TEST_F(CompoundCrash, FirstCreationKilledAtEveryChangeLeavesNoFileOrTheNewOne) {
  for (int crash_after = 1;; ++crash_after) {
    ASSERT_LT(crash_after, 100);
    std::filesystem::remove(path_);
    std::filesystem::remove(path_ + "-log");
    int status = RunChild(path_, "create", 3, crash_after);
    Tree read;
    HRESULT result = ReadTree(path_, &read);
    if (status == 0) {
      EXPECT_EQ(result, S_OK);
      EXPECT_TRUE(read == StateAfterSession(3));
      return;
    }
    ASSERT_EQ(status, 77);
    if (result == STG_E_FILENOTFOUND) continue;
    EXPECT_EQ(result, S_OK) << "crash at change " << crash_after;
    EXPECT_TRUE(read == StateAfterSession(3)) << "crash at change " << crash_after;
  }
}

// A writer killed after its session reached the log, while it wrote the
// file, leaves the session to the next open; that open is killed in turn
// at each of its own changes, and the one after still completes it.
TEST_F(CompoundCrash, RecoveryKilledAtEveryChangeIsCompletedByTheNextOpen) {
  ASSERT_EQ(RunSession(path_, 0), S_OK);
  ASSERT_EQ(RunSession(path_, 1), S_OK);
  const std::string header_before = ReadFileBytes(path_).substr(0, 512);
  // Change 1 puts the session in the log; 2 is the first write of the file.
  ASSERT_EQ(RunChild(path_, "session", 2, 2), 77);
  ASSERT_EQ(ReadFileBytes(path_).substr(0, 512), header_before) << "the file's header was written";
  const std::string file = ReadFileBytes(path_), log = ReadFileBytes(path_ + "-log");
  for (int crash_after = 1;; ++crash_after) {
    ASSERT_LT(crash_after, 100) << "the recovery never completed";
    WriteFileBytes(path_, file);
    WriteFileBytes(path_ + "-log", log);
    const int status = RunChild(path_, "open", 0, crash_after);
    Tree read;
    ASSERT_EQ(ReadTree(path_, &read), S_OK) << "crash at change " << crash_after;
    EXPECT_TRUE(read == StateAfterSession(2)) << "crash at change " << crash_after << ":\n" << Describe(read);
    if (status == 0) {
      EXPECT_GT(crash_after, 2) << "too few changes of the recovery were interrupted";
      break;
    }
    ASSERT_EQ(status, 77);
  }
}

// A writer killed once its session is in the log, before the file has it,
// leaves the session to the next open of that file. A new file that takes
// the removed file's name and inode number is another file: it keeps what
// it holds, in the same boot or after a restart, birth time told or not.
TEST_F(CompoundCrash, SessionLeftInTheLogIsNeverWrittenIntoANewFileGivenTheSameInode) {
  // On disk: a file system in memory may never give an inode number again.
  const TempDir on_disk;
  path_ = on_disk.File("settings.par");
  const std::string other = on_disk.File("other.par");
  const Tree theirs = {{"Theirs", Pattern(3000, 7)}};
  ASSERT_EQ(WriteTree(other, theirs), S_OK);
  const std::string their_bytes = ReadFileBytes(other);
  const struct {
    const char* when;
    bool restart;
    bool birth_untold;
  } cases[] = {
      {"same boot", false, false},
      {"same boot, no birth time", false, true},
      {"after a restart", true, false},
      {"after a restart, no birth time", true, true},
  };
  for (const auto& c : cases) {
    zrsched::cfb::PresentFilesForTesting(0, false);
    std::filesystem::remove(path_);
    std::filesystem::remove(path_ + "-log");
    ASSERT_EQ(RunSession(path_, 0), S_OK);
    ASSERT_EQ(RunSession(path_, 1), S_OK);
    // Change 1 puts the session in the log; 2 is the first write of the file.
    ASSERT_EQ(RunChild(path_, "session", 2, 2), 77) << c.when;
    const bool reused = ReplaceKeepingTheInodeNumber(path_, their_bytes);
    if (!reused) GTEST_SKIP() << "this file system does not give a removed file's inode to the next one";
    if (c.restart) zrsched::PretendRestartForTesting();
    zrsched::cfb::PresentFilesForTesting(0, c.birth_untold);
    Tree read;
    ASSERT_EQ(ReadTree(path_, &read), S_OK) << c.when;
    EXPECT_TRUE(read == theirs) << c.when << ":\n" << Describe(read);
  }
}

// A power cut inside the one write that adds a session to the log may
// leave any part of it on the disk, in any order; the sync that makes it
// durable never ran, so the commit was never answered. Whatever part
// survives, the session is not taken for one, in the same boot or after a
// restart: the file holds the state before it, and a later session, added
// where the torn one lay, is found by every reader.
TEST_F(CompoundCrash, SessionTornInsideItsOneWriteIsNeverTakenForOne) {
  using namespace zrsched::cfb::log_format;
  const std::string log_path = path_ + "-log";
  // Every writer and the first reader are other processes, all in the
  // machine's boot, whatever restart this process pretended before.
  ASSERT_EQ(RunChild(path_, "session", 0, 0), 0);
  ASSERT_EQ(RunChild(path_, "session", 1, 0), 0);
  const std::string file = ReadFileBytes(path_), log_before = ReadFileBytes(log_path);
  // Change 1 puts the session in the log; 2 is the first write of the file.
  ASSERT_EQ(RunChild(path_, "session", 2, 2), 77);
  ASSERT_EQ(ReadFileBytes(path_).substr(0, 512), file.substr(0, 512)) << "the file's header was written";
  const std::string log_after = ReadFileBytes(log_path);
  const size_t begin = std::mismatch(log_before.begin(), log_before.end(), log_after.begin()).first - log_before.begin();
  const size_t end =
      log_after.size() - (std::mismatch(log_before.rbegin(), log_before.rend(), log_after.rbegin()).first -
                          log_before.rbegin());
  ASSERT_GT(end, begin + kHeadBytes + kFrameHeadBytes + 512 + kTrailerBytes) << "the session was not found";
  const struct {
    const char* reached;
    size_t lost_from, lost_to;  // the bytes of the session that never reached the disk
  } tears[] = {
      {"its head only", begin + kHeadBytes, end},
      {"all but its end marker", end - kTrailerBytes, end},
      {"all but half its end marker", end - kTrailerBytes / 2, end},
      {"its end marker only", begin, end - kTrailerBytes},
      {"all but one page", begin + kHeadBytes + kFrameHeadBytes, begin + kHeadBytes + kFrameHeadBytes + 512},
  };
  for (const bool restart : {false, true}) {
    for (const auto& tear : tears) {
      const std::string context = std::string(tear.reached) + (restart ? ", after a restart" : ", same boot");
      std::string torn = log_after;
      torn.replace(tear.lost_from, tear.lost_to - tear.lost_from, log_before, tear.lost_from,
                   tear.lost_to - tear.lost_from);
      WriteFileBytes(path_, file);
      WriteFileBytes(log_path, torn);
      if (restart) {
        zrsched::PretendRestartForTesting();
      } else {
        ASSERT_EQ(RunChild(path_, "open", 0, 0), 0) << context;
      }
      EXPECT_EQ(ExpectBeforeOrAfter(StateAfterSession(1), StateAfterSession(2), context), 0) << context;
      ASSERT_EQ(RunChild(path_, "session", 3, 0), 0) << context;
      ASSERT_EQ(RunChild(path_, "open", 0, 0), 0) << context;
      EXPECT_EQ(ExpectBeforeOrAfter(StateAfterSession(1), StateAfterSession(3), context), 1) << context;
    }
  }
}

// This process keeps the log open between its sessions. When the log is
// removed and another writer, making a new one, is killed at each of its
// changes, this process's next read finds what a fresh process finds: a
// session that reached the new log is not missed by reading the old one.
TEST_F(CompoundCrash, LogMadeAnewByAKilledWriterIsNotMissedByAProcessThatReadTheOldOne) {
  ASSERT_EQ(RunSession(path_, 0), S_OK);
  ASSERT_EQ(RunSession(path_, 1), S_OK);
  const std::string file = ReadFileBytes(path_), log = ReadFileBytes(path_ + "-log");
  for (int crash_after = 1;; ++crash_after) {
    ASSERT_LT(crash_after, 100) << "the session never completed";
    WriteFileBytes(path_, file);
    WriteFileBytes(path_ + "-log", log);
    Tree read;
    ASSERT_EQ(ReadTree(path_, &read), S_OK);
    std::filesystem::remove(path_ + "-log");
    const int status = RunChild(path_, "session", 2, crash_after);
    const std::string context = "crash at change " + std::to_string(crash_after);
    const int state = ExpectBeforeOrAfter(StateAfterSession(1), StateAfterSession(2), context);
    // A fresh process completes whatever the new log holds.
    ASSERT_EQ(RunChild(path_, "open", 0, 0), 0) << context;
    EXPECT_EQ(ExpectBeforeOrAfter(StateAfterSession(1), StateAfterSession(2), context), state) << context;
    if (status == 0) break;
    ASSERT_EQ(status, 77) << context;
  }
}

TEST_F(CompoundCrash, WriterKilledAtRandomMomentsLeavesOneCompleteState) {
  ASSERT_EQ(RunSession(path_, 0), S_OK);
  std::mt19937 random(2024);
  int next = 1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int kills = 0;
  while (std::chrono::steady_clock::now() < deadline || kills < 5) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string k = std::to_string(next);
      execl(kChild.c_str(), kChild.c_str(), path_.c_str(), "loop", k.c_str(), static_cast<char*>(nullptr));
      _exit(3);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    kill(child, SIGKILL);
    int status;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
    ++kills;
    Tree read;
    ASSERT_EQ(ReadTree(path_, &read), S_OK) << "after kill " << kills;
    int k = read.count("Task/Counter") ? std::atoi(read["Task/Counter"]->c_str()) : 0;
    ASSERT_TRUE(read == StateAfterSession(k)) << "after kill " << kills << ", counter " << k;
    ASSERT_GE(k, next - 1) << "a completed session was lost";
    next = k + 1;
  }
}

}  // namespace
