#include "store/last_run/last_run_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "frame/globals.h"
#include "platform/boot_identity.h"
#include "platform/path_separators.h"
#include "store/last_run/copy.h"
#include "store/last_run/journal.h"
#include "store/store_frame.h"
#include "store/store_test_support.h"
#include "support/file_access.h"
#include "zrsched/config_store.h"
#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/files/file_calls.h"
#include "support/inode_reuse.h"
#include "support/small_file_system.h"
#endif

namespace zrsched {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

std::string Record(uint32_t id, int32_t time, int32_t value) {
  std::string bytes;
  for (const uint32_t word : {id, static_cast<uint32_t>(time), static_cast<uint32_t>(value)}) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(word >> shift));
  }
  return bytes;
}

CTaskConfig RunAt(int32_t time, int32_t value) {
  CTaskConfig task;
  task.LastRunTime = time;
  task.LastRunValue = value;
  return task;
}

class LastRunFileTest : public testing::StoreTest {
 protected:
  std::string File() { return ReadFileBytes(LastRunPath()); }
  std::filesystem::path JournalPath() const { return LastRunPath().string() + ".journal"; }
  // Puts bytes back into the file in place, as a power cut that lost the
  // later writes would leave it, and restarts: the journal's stamp of the
  // lost writes is not believed then.
  void PutBack(const std::string& bytes) {
    std::fstream file(LastRunPath(), std::ios::binary | std::ios::in | std::ios::out);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    PretendRestartForTesting();
  }
  // A file of two records whose journal gives the first a new value that
  // the file does not hold, as a writer killed before writing it in place
  // leaves them.
  void LeaveJournalPending() {
    std::filesystem::remove(JournalPath());
    WriteFileBytes(LastRunPath(), Record(5, 50, 1) + Record(6, 60, 2));
    Write(5, 55, 5);
    PutBack(Record(5, 50, 1));
  }
  // How the journal's entries may be found after a restart.
  enum class JournalForm {
    kAsWritten,
    kAnotherDevice,    // the file presented under another device number
    kWithoutBirthTime  // written by a version that kept no birth time, and another device number
  };
  // Writes the journal's entries again in that form, if there is one.
  void RewriteJournal(JournalForm form) {
    LastRunJournal journal;
    const FileOutcome opened = journal.Open(ToHostPath(g_sLastRunDat));
    if (opened == FileOutcome::kMissing) return;
    ASSERT_EQ(opened, FileOutcome::kDone);
    ASSERT_EQ(journal.ReadRemovals(), FileOutcome::kDone);
    std::vector<JournalEntry> entries = journal.entries();
    ASSERT_EQ(journal.Remove(), FileOutcome::kDone);
    ASSERT_EQ(journal.Create(ToHostPath(g_sLastRunDat)), FileOutcome::kDone);
    for (JournalEntry& entry : entries) {
      if (form != JournalForm::kAsWritten) entry.device ^= 0x10000;
      if (form == JournalForm::kWithoutBirthTime) entry.born_ns = 0;
      ASSERT_EQ(journal.Append(entry), FileOutcome::kDone);
    }
  }
  void Write(unsigned int id, int32_t time, int32_t value) {
    CTaskConfig task = RunAt(time, value);
    ASSERT_EQ(ConfigWriteTaskLRI(id, task), 0u);
  }
  // DeleteTaskLRI inside the store frame, as ConfigDeleteTask runs it.
  unsigned int Delete(unsigned int id) {
    return RunStoreOperation([&] {
      DeleteTaskLRI(id);
      return kStoreSuccess;
    });
  }
  // ReadTaskLRI inside the store frame, as ConfigReadTask runs it.
  unsigned int Read(unsigned int id, CTaskConfig& task) {
    return RunStoreOperation([&] {
      ReadTaskLRI(id, task);
      return kStoreSuccess;
    });
  }
};

TEST_F(LastRunFileTest, FirstWriteCreatesOneLittleEndianRecord) {
  Write(5, 0x01020304, -1);
  EXPECT_EQ(File(), testing::Bytes({5, 0, 0, 0, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(LastRunFileTest, LaterWriteUpdatesTheRecordInPlace) {
  Write(5, 100, 1);
  Write(9, 200, 2);
  Write(5, 300, 3);
  EXPECT_EQ(File(), Record(5, 300, 3) + Record(9, 200, 2));
}

TEST_F(LastRunFileTest, PartialTrailingRecordIsDroppedByTheNextWrite) {
  WriteFileBytes(LastRunPath(), Record(1, 10, 11) + "x");
  Write(2, 20, 21);
  EXPECT_EQ(File(), Record(1, 10, 11) + Record(2, 20, 21));
}

TEST_F(LastRunFileTest, DuplicateRecordsUseTheFirstAndDeleteRemovesAll) {
  WriteFileBytes(LastRunPath(), Record(5, 10, 1) + Record(7, 70, 7) + Record(5, 20, 2));
  CTaskConfig task;
  ASSERT_EQ(Read(5, task), 0u);
  EXPECT_EQ(task.LastRunTime.GetTime(), 10);
  EXPECT_EQ(task.LastRunValue, 1);
  Write(5, 30, 3);
  EXPECT_EQ(File(), Record(5, 30, 3) + Record(7, 70, 7) + Record(5, 20, 2));
  // Without a "Tasks" storage the delete fails before the records.
  EXPECT_EQ(ConfigDeleteTask(5), 1u);
  EXPECT_EQ(File(), Record(5, 30, 3) + Record(7, 70, 7) + Record(5, 20, 2));
  // With one, a number without a task storage still loses its records.
  ASSERT_EQ(ConfigInsertTask(task), 1u);
  EXPECT_EQ(ConfigDeleteTask(5), 0u);
  EXPECT_EQ(File(), Record(7, 70, 7));
}

// A delete takes the task's records out of the file itself, the records
// after them moved up in their order (peers read the file front to back),
// and a cut record at the end dropped; readers of the file see it at once.
TEST_F(LastRunFileTest, DeleteMovesTheLaterRecordsUpInPlace) {
  WriteFileBytes(LastRunPath(), Record(1, 10, 1) + Record(5, 50, 5) + Record(2, 20, 2) + Record(5, 51, 5) +
                                    Record(3, 30, 3) + "cut");
  FileState before, after;
  ASSERT_EQ(StateOfFile(LastRunPath().string(), &before), FileOutcome::kDone);
  CTaskConfig task;
  ASSERT_EQ(Read(3, task), 0u);  // the process keeps a copy of the records
  ASSERT_EQ(Delete(5), 0u);
  EXPECT_EQ(File(), Record(1, 10, 1) + Record(2, 20, 2) + Record(3, 30, 3));
  ASSERT_EQ(StateOfFile(LastRunPath().string(), &after), FileOutcome::kDone);
  EXPECT_EQ(after.inode, before.inode);
  for (const auto& [id, time] : std::map<unsigned int, int>{{1, 10}, {2, 20}, {3, 30}, {5, 0}}) {
    ASSERT_EQ(Read(id, task = RunAt(1, 1)), 0u);
    EXPECT_EQ(task.LastRunTime.GetTime(), time == 0 ? CTaskConfig().LastRunTime.GetTime() : time) << id;
  }
  Write(5, 55, 5);
  EXPECT_EQ(File(), Record(1, 10, 1) + Record(2, 20, 2) + Record(3, 30, 3) + Record(5, 55, 5));
}

TEST_F(LastRunFileTest, ReadWithoutRecordSetsNeverRunAndWithoutFileChangesNothing) {
  CTaskConfig untouched = RunAt(1234, 5);
  ASSERT_EQ(Read(3, untouched), 0u);
  EXPECT_EQ(untouched.LastRunTime.GetTime(), 1234);
  EXPECT_EQ(untouched.LastRunValue, 5);

  Write(4, 99, 9);
  CTaskConfig reset = RunAt(1234, 5);
  ASSERT_EQ(Read(3, reset), 0u);
  EXPECT_EQ(reset.LastRunTime, CTaskConfig().LastRunTime);
  EXPECT_EQ(reset.LastRunValue, -1);
}

TEST_F(LastRunFileTest, ReadFindsRecordsAnywhereInALargeFileAndIgnoresACutLastOne) {
  std::string bytes;
  for (uint32_t id = 1; id <= 10000; ++id) bytes += Record(id, static_cast<int32_t>(id * 10), static_cast<int32_t>(id));
  WriteFileBytes(LastRunPath(), bytes + Record(10001, 7, 7).substr(0, 8));
  for (const unsigned int id : {1u, 4095u, 4096u, 4097u, 8192u, 8193u, 10000u}) {
    CTaskConfig task;
    ASSERT_EQ(Read(id, task), 0u) << id;
    EXPECT_EQ(task.LastRunTime.GetTime(), static_cast<time_t>(id * 10)) << id;
    EXPECT_EQ(task.LastRunValue, static_cast<int32_t>(id)) << id;
  }
  CTaskConfig cut = RunAt(1234, 5);
  ASSERT_EQ(Read(10001, cut), 0u);
  EXPECT_EQ(cut.LastRunValue, -1);
}

// A file last changed some seconds ago is read once and its copy used
// after, finding what the file gives (the first of two records, none for a
// number without one); any change to the file, in place or by
// replacement, is seen.
TEST_F(LastRunFileTest, ReadsSeeEveryChangeOfASettledFile) {
  WriteFileBytes(LastRunPath(), Record(5, 50, 1) + Record(6, 60, 2) + Record(5, 70, 3));
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  CTaskConfig task;
  for (int read = 0; read < 2; ++read) {
    ASSERT_EQ(Read(5, task), 0u);
    EXPECT_EQ(task.LastRunTime.GetTime(), 50);
    CTaskConfig never = RunAt(1234, 5);
    ASSERT_EQ(Read(7, never), 0u);
    EXPECT_EQ(never.LastRunValue, -1);
  }

  WriteFileBytes(LastRunPath(), Record(5, 55, 1) + Record(6, 60, 2) + Record(5, 70, 3));  // in place, same size
  ASSERT_EQ(Read(5, task), 0u);
  EXPECT_EQ(task.LastRunTime.GetTime(), 55);
  Write(6, 66, 3);
  ASSERT_EQ(Read(6, task), 0u);
  EXPECT_EQ(task.LastRunTime.GetTime(), 66);
  std::filesystem::remove(LastRunPath());
  CTaskConfig untouched = RunAt(1234, 5);
  ASSERT_EQ(Read(6, untouched), 0u);
  EXPECT_EQ(untouched.LastRunTime.GetTime(), 1234);
}

// A copy of a file changed within the last seconds only tells where a
// task's record lay: a file changed since within the same tick keeps its
// state, so a reader reads the record again, a writer checks it before
// changing it, and both go to the whole file when the copy no longer tells
// where it lies.
TEST_F(LastRunFileTest, CopyOfAFileChangedJustBeforeIsCheckedAgainstTheFile) {
  const struct {
    const char* name;
    std::vector<LastRunRecord> copied;
  } cases[] = {
      {"the record's place now holds another task", {{5, 50, 1}, {6, 60, 2}}},
      {"the copy has no record of the task", {{6, 60, 2}}},
      {"the record changed in place", {{6, 60, 2}, {5, 50, 1}}},
      {"the copy is longer than the file", {{6, 60, 2}, {7, 70, 3}, {5, 50, 1}}},
  };
  const auto copy_file = [&](const std::vector<LastRunRecord>& copied) {
    std::filesystem::remove(JournalPath());
    WriteFileBytes(LastRunPath(), Record(6, 60, 2) + Record(5, 55, 3));
    const std::string path = ToHostPath(g_sLastRunDat);
    FileState state;
    ASSERT_EQ(StateOfFile(path, &state), FileOutcome::kDone);
    KeepLastRunCopy(path, state, false, copied);
  };
  for (const auto& test : cases) {
    copy_file(test.copied);
    CTaskConfig task;
    ASSERT_EQ(Read(5, task), 0u) << test.name;
    EXPECT_EQ(task.LastRunTime.GetTime(), 55) << test.name;
    EXPECT_EQ(task.LastRunValue, 3) << test.name;
    copy_file(test.copied);
    Write(5, 77, 7);
    EXPECT_EQ(File(), Record(6, 60, 2) + Record(5, 77, 7)) << test.name;
  }
}

// Writes bring the process's copy of the file along, appending and
// updating; every record is still found where the file holds it.
TEST_F(LastRunFileTest, CopyFollowsAppendsAndUpdatesInPlace) {
  std::string expected;
  for (uint32_t id = 1; id <= 100; ++id) {
    Write(id, static_cast<int32_t>(id), 0);
    expected += Record(id, static_cast<int32_t>(id), 0);
  }
  for (int id = 100; id >= 1; id -= 3) {
    Write(id, id * 10, 1);
    expected.replace((id - 1) * 12, 12, Record(id, id * 10, 1));
  }
  EXPECT_EQ(File(), expected);
  for (uint32_t id = 1; id <= 100; ++id) {
    CTaskConfig task;
    ASSERT_EQ(Read(id, task), 0u) << id;
    EXPECT_EQ(task.LastRunTime.GetTime(), (100 - id) % 3 == 0 ? id * 10 : id) << id;
  }
}

TEST_F(LastRunFileTest, DeletingTheOnlyRecordLeavesAnEmptyFile) {
  Write(4, 99, 9);
  ASSERT_EQ(RunStoreOperation([] {
              DeleteTaskLRI(4);
              return kStoreSuccess;
            }),
            0u);
  EXPECT_TRUE(std::filesystem::exists(LastRunPath()));
  EXPECT_EQ(File(), "");
  CTaskConfig task = RunAt(1, 1);
  ASSERT_EQ(Read(4, task), 0u);
  EXPECT_EQ(task.LastRunValue, -1);
}

// Symbolic links, failing file calls and mode bits belong to the POSIX
// stand-in: the standard library makes no links on Windows, and access there
// is the file's access list.
#ifndef _WIN32
TEST_F(LastRunFileTest, UnopenableFileFailsTheWriteAndIsNoFileToAReader) {
  // A link to itself exists but can never be opened.
  std::filesystem::create_symlink(LastRunPath(), LastRunPath());
  CTaskConfig task = RunAt(1, 1);
  EXPECT_EQ(ConfigWriteTaskLRI(5, task), 1u);
  EXPECT_EQ(Delete(5), 1u);
  EXPECT_TRUE(std::filesystem::is_symlink(LastRunPath()));
  EXPECT_EQ(Read(5, task), 0u);
  EXPECT_EQ(task.LastRunValue, 1);
}

TEST_F(LastRunFileTest, FailingReadOfAnOpenedFileIsAFailure) {
  Write(5, 50, 5);
  CTaskConfig task = RunAt(1, 1);
  files::InjectFault({2, EIO, false, false});  // the open goes through, the read fails
  EXPECT_EQ(Read(5, task), 1u);
  files::ClearFault();
  EXPECT_EQ(task.LastRunValue, 1);
}

TEST_F(LastRunFileTest, ReplacementLeftByAKilledWriterIsRemovedAndNeverFollowed) {
  const std::filesystem::path leftover = LastRunPath().string() + ".new";
  const std::filesystem::path victim = root_ / "victim";
  WriteFileBytes(victim, "keep");
  std::filesystem::create_symlink(victim, leftover);
  Write(2, 20, 2);  // the file is made through its replacement
  EXPECT_EQ(ReadFileBytes(victim), "keep");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(leftover)));
  EXPECT_EQ(File(), Record(2, 20, 2));
}

// A backup of the file copied back, over it or after removing it (the new
// file may then be given the old one's inode number), is another program's
// change since the journal's last entry: the next reader keeps the backup
// and drops the journal rather than rolling the file forward. After a
// restart only what was synced tells: a new file is told apart by its
// birth time (or inode), but a backup copied over the file itself keeps
// both, and holding values the journal knows, it is rolled forward.
TEST_F(LastRunFileTest, BackupRestoredOverTheFileIsKeptNotRolledForward) {
  const struct {
    const char* restore;
    std::function<void(const std::string&)> put;
    bool new_file;
  } restores[] = {
      {"copied over the file", [&](const std::string& bytes) { WriteFileBytes(LastRunPath(), bytes); }, false},
      {"removed, then copied back under the same inode number",
       [&](const std::string& bytes) {
         if (!ReplaceKeepingTheInodeNumber(LastRunPath().string(), bytes)) WriteFileBytes(LastRunPath(), bytes);
       },
       true},
  };
  for (const auto& r : restores) {
    for (const bool restart : {false, true}) {
      const std::string where = std::string(r.restore) + (restart ? ", after a restart" : "");
      std::filesystem::remove(JournalPath());
      WriteFileBytes(LastRunPath(), Record(5, 50, 1) + Record(6, 60, 2));
      Write(5, 51, 1);
      const std::string backup = File();
      Write(5, 55, 5);
      Write(6, 66, 6);
      const std::string rolled_forward = File();
      FileState before;
      ASSERT_EQ(StateOfFile(LastRunPath().string(), &before), FileOutcome::kDone);
      if (restart) PretendRestartForTesting();
      // Past the tick of the file's time stamps, as any later copy is.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      r.put(backup);
      FileState restored;
      ASSERT_EQ(StateOfFile(LastRunPath().string(), &restored), FileOutcome::kDone);
      const bool told_apart = !restart || restored.inode != before.inode ||
                              (r.new_file && restored.born_ns != 0 && restored.born_ns != before.born_ns);
      CTaskConfig task;
      ASSERT_EQ(Read(5, task), 0u) << where;
      EXPECT_EQ(task.LastRunTime.GetTime(), told_apart ? 51 : 55) << where;
      EXPECT_EQ(File(), told_apart ? backup : rolled_forward) << where;
      EXPECT_FALSE(std::filesystem::exists(JournalPath())) << where;
      EXPECT_TRUE(told_apart || !r.new_file) << where << ": the file system keeps no birth time";
    }
  }
}

// What a reader cannot open, it passes over: a last-run file that is a
// link, or that may not be opened, is no file to it, and a journal that
// is not a file it can read leaves the file alone to tell the truth.
// Writes fail on both and change nothing.
TEST_F(LastRunFileTest, ReaderPassesOverWhatItCannotOpen) {
  const std::filesystem::path target = root_ / "elsewhere";
  const struct {
    const char* what;
    std::function<void()> make;
    bool no_file;  // to a reader
  } cases[] = {
      {"the file a link", [&] {
         std::filesystem::rename(LastRunPath(), target);
         std::filesystem::create_symlink(target, LastRunPath());
       }, true},
      {"the file a link to itself", [&] {
         std::filesystem::remove(LastRunPath());
         std::filesystem::create_symlink(LastRunPath(), LastRunPath());
       }, true},
      {"the journal a folder", [&] {
         std::filesystem::remove(JournalPath());
         std::filesystem::create_directory(JournalPath());
       }, false},
      {"the journal a pipe", [&] {
         std::filesystem::remove(JournalPath());
         ASSERT_EQ(mkfifo(JournalPath().c_str(), 0600), 0);
       }, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(JournalPath());
    std::filesystem::remove(LastRunPath());
    std::filesystem::remove(target);
    WriteFileBytes(LastRunPath(), Record(5, 50, 1));
    Write(5, 55, 5);  // leaves a journal
    c.make();
    CTaskConfig task = RunAt(1, 1);
    ASSERT_EQ(Read(5, task), 0u) << c.what;
    EXPECT_EQ(task.LastRunTime.GetTime(), c.no_file ? 1 : 55) << c.what;
    EXPECT_EQ(ConfigWriteTaskLRI(5, task = RunAt(99, 9)), 1u) << c.what;
    EXPECT_EQ(Delete(5), 1u) << c.what;
    if (std::filesystem::exists(target)) {
      EXPECT_EQ(ReadFileBytes(target), Record(5, 55, 5)) << c.what;
    }
  }
}

// A file that may not be written (immutable, even to root) while its
// journal holds a change it lacks is read as the journal makes it; the
// journal stays until a reader can write the change into the file.
TEST_F(LastRunFileTest, ImmutableFileIsReadAsItsJournalMakesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file immutable";
  LeaveJournalPending();
  const int fd = open(LastRunPath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
    close(fd);
    GTEST_SKIP() << "this file system keeps no immutable flag";
  }
  CTaskConfig task;
  const unsigned int read = Read(5, task);
  const std::string file = File();
  const bool journal_kept = std::filesystem::exists(JournalPath());
  flags &= ~FS_IMMUTABLE_FL;
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  close(fd);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(task.LastRunTime.GetTime(), 55);
  EXPECT_EQ(file, Record(5, 50, 1) + Record(6, 60, 2));
  EXPECT_TRUE(journal_kept);
  ASSERT_EQ(Read(6, task), 0u);
  EXPECT_EQ(File(), Record(5, 55, 5) + Record(6, 60, 2));
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));
}

// A last-run file far larger than any scheduler's (here 400 MB, sparse) is
// refused at once, never read under the read/write mutex: every access
// fails and leaves it as it is. An alarm ends an access that reads it.
TEST_F(LastRunFileTest, HugeFileIsRefusedAtOnce) {
  for (const bool with_journal : {false, true}) {
    std::filesystem::remove(JournalPath());
    WriteFileBytes(LastRunPath(), Record(5, 50, 1));
    if (with_journal) Write(5, 55, 5);
    std::filesystem::resize_file(LastRunPath(), 400ull << 20);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(5);
      CTaskConfig task = RunAt(1, 1);
      const bool refused = Read(5, task) == 1u && task.LastRunValue == 1 && ConfigWriteTaskLRI(5, task) == 1u &&
                           ConfigWriteTaskLRI(9, task) == 1u && Delete(5) == 1u;
      _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << with_journal;
    EXPECT_EQ(std::filesystem::file_size(LastRunPath()), 400ull << 20);
  }
}

// On a full disk an append cannot grow the file. Once its journal entry is
// durable the change is made: reads find it, and writes in place go on,
// while the file lacks it; once there is room again the next access
// writes it into the file and drops the journal. A change answered as
// failed never appears.
TEST_F(LastRunFileTest, FullDiskPassesOverTheAppendTheFileCannotTake) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  const SmallFileSystem disk((root_ / "Config").string());
  if (!disk.mounted()) GTEST_SKIP() << "this system does not let the test mount a file system";
  // 341 records end the file at a page's end: the next one needs a new page.
  std::string records;
  for (uint32_t id = 1; id <= 341; ++id) records += Record(id, static_cast<int32_t>(id), 0);
  WriteFileBytes(LastRunPath(), records);
  Write(1, 11, 1);  // the journal holds an entry
  records.replace(0, 12, Record(1, 11, 1));
  disk.Fill();

  CTaskConfig task = RunAt(400, 4);
  EXPECT_EQ(ConfigWriteTaskLRI(400, task), 0u);
  // The file could not take it, or part of it only.
  EXPECT_EQ(File().substr(0, records.size()), records);
  EXPECT_LT(File().size(), records.size() + 12);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Read(400, task = RunAt(1, 1)), 0u) << round;
    EXPECT_EQ(task.LastRunTime.GetTime(), 400) << round;
    Write(2, 20 + round, 2);  // in place
    ASSERT_EQ(Read(2, task), 0u) << round;
    EXPECT_EQ(task.LastRunTime.GetTime(), 20 + round) << round;
  }

  disk.Free();
  ASSERT_EQ(Read(400, task = RunAt(1, 1)), 0u);
  EXPECT_EQ(task.LastRunTime.GetTime(), 400);
  EXPECT_EQ(File(), records.replace(12, 12, Record(2, 22, 2)) + Record(400, 400, 4));
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));

  // A change whose journal entry cannot be made fails, and never appears.
  disk.Fill();
  EXPECT_EQ(ConfigWriteTaskLRI(500, task = RunAt(500, 5)), 1u);
  disk.Free();
  ASSERT_EQ(Read(500, task = RunAt(1, 1)), 0u);
  EXPECT_EQ(task.LastRunValue, -1);

  // So does a delete: the records it would move stay as they were.
  const std::string before_delete = File();
  disk.Fill();
  EXPECT_EQ(Delete(3), 1u);
  disk.Free();
  ASSERT_EQ(Read(3, task = RunAt(1, 1)), 0u);
  EXPECT_EQ(task.LastRunTime.GetTime(), 3);
  EXPECT_EQ(File(), before_delete);
}

// A writer or deleter killed just before any of its file calls, or
// half-way through one, leaves to the next reader the old records or the
// new ones, and every other record as it was.
TEST_F(LastRunFileTest, WriterKilledAtAnyFileCallLeavesTheOldOrTheNewRecord) {
  struct Case {
    const char* write;
    unsigned int id;
    int journal_entries_before;  // writes made first
    bool deletes = false;
  };
  const Case cases[] = {
      {"update", 2, 0},
      {"append", 7, 0},
      {"update after another", 2, 1},
      {"update into a full journal", 2, static_cast<int>(kJournalSlots)},
      {"delete", 1, 0, true},
      {"delete after another write", 2, 1, true},
      {"delete into a full journal", 1, static_cast<int>(kJournalSlots), true},
  };
  for (const Case& c : cases) {
    const auto set_up = [&] {
      std::filesystem::remove(JournalPath());
      WriteFileBytes(LastRunPath(), Record(1, 10, 1) + Record(2, 20, 2) + Record(3, 30, 3));
      for (int i = 0; i < c.journal_entries_before; ++i) Write(3, 31 + i, 3);
    };
    set_up();
    const std::string before = File();
    const auto change = [&] {
      CTaskConfig task = RunAt(99, 9);
      return c.deletes ? Delete(c.id) : ConfigWriteTaskLRI(c.id, task);
    };
    ASSERT_EQ(change(), 0u) << c.write;
    const std::string after = File();
    for (const bool half_way : {false, true}) {
      for (long call = 1;; ++call) {
        set_up();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          // Every call from this one fails: nothing more reaches the files.
          files::InjectFault({call, EIO, half_way, true});
          change();
          _exit(files::FaultFired() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        const std::string where = std::string(c.write) + (half_way ? ", half-way through call " : ", before call ") +
                                  std::to_string(call);
        CTaskConfig task;
        ASSERT_EQ(Read(1, task), 0u) << where;
        EXPECT_TRUE(File() == before || File() == after) << where;
        if (WEXITSTATUS(status) == 0) break;
        ASSERT_LT(call, 100) << where;
      }
    }
  }
}
#endif

TEST_F(LastRunFileTest, JournalLeftBehindIsCompletedByTheNextReadWriteAndDelete) {
  struct Case {
    const char* access;
    std::function<unsigned int()> run;
    std::string file_after;
  };
  const Case cases[] = {
      {"read", [&] { CTaskConfig task; return Read(6, task); }, Record(5, 55, 5) + Record(6, 60, 2)},
      {"write", [&] { CTaskConfig task = RunAt(66, 6); return ConfigWriteTaskLRI(6, task); },
       Record(5, 55, 5) + Record(6, 66, 6)},
      {"delete", [&] { return Delete(6); }, Record(5, 55, 5)},
      {"delete without a record", [&] { return Delete(9); }, Record(5, 55, 5) + Record(6, 60, 2)},
  };
  for (const Case& c : cases) {
    LeaveJournalPending();
    ASSERT_EQ(c.run(), 0u) << c.access;
    EXPECT_EQ(File(), c.file_after) << c.access;
    CTaskConfig task;
    ASSERT_EQ(Read(5, task), 0u) << c.access;
    EXPECT_EQ(task.LastRunTime.GetTime(), 55) << c.access;
  }
}

// After a power cut the file may have lost any change made since it was
// last synced, or kept part of one; the journal gives them back. A delete
// moves records up and cuts the file: any of its writes, and the cut, may
// be lost.
TEST_F(LastRunFileTest, ChangesLostOrTornByAPowerCutAreRestoredFromTheJournal) {
  struct Cut {
    const char* cut;
    std::string left;
  };
  struct Run {
    const char* changes;
    bool deletes;
    std::string synced;
    std::function<void()> make;
    std::string final;
    std::vector<Cut> cuts;
  };
  const std::string r1 = Record(1, 10, 1), r2 = Record(2, 20, 2), r3 = Record(3, 30, 3), r4 = Record(4, 40, 4),
                    r5 = Record(5, 50, 5);
  const std::string r3_new = Record(3, 33, 3), r6 = Record(6, 66, 6);
  const Run runs[] = {
      {"updates and an append", false, r1 + r2 + r3,
       [&] {
         Write(1, 11, 1);
         Write(2, 21, 2);
         Write(2, 22, 2);
         Write(4, 44, 4);
       },
       Record(1, 11, 1) + Record(2, 22, 2) + r3 + Record(4, 44, 4),
       {{"every change lost", r1 + r2 + r3},
        {"a record half written, the appended one cut",
         Record(1, 11, 1).substr(0, 6) + r1.substr(6) + r2 + r3 + Record(4, 44, 4).substr(0, 5)},
        {"an earlier value of a record changed twice", r1 + Record(2, 21, 2) + r3}}},
      {"an update, a delete, an append, an update of a moved record", true, r1 + r2 + r3 + r4 + r5,
       [&] {
         Write(3, 33, 3);
         ASSERT_EQ(Delete(2), 0u);
         Write(6, 66, 6);
         Write(4, 44, 4);
       },
       r1 + r3_new + Record(4, 44, 4) + r5 + r6,
       {{"every change lost", r1 + r2 + r3 + r4 + r5},
        {"the delete half made, the file not cut", r1 + r3_new + r3_new + r4 + r5},
        {"the delete made but not its cut", r1 + r3_new + r4 + r5 + r5},
        {"a moved record torn, the appended one cut",
         r1 + r3_new.substr(0, 6) + r2.substr(6) + r4 + r5 + r6.substr(0, 5)},
        {"the delete made, every later change lost", r1 + r3_new + r4 + r5}}},
  };
  for (const Run& run : runs) {
    // Where no boot is told, a delete syncs the file: these cuts cannot
    // happen.
    if (run.deletes && !ThisBoot()) continue;
    for (const Cut& cut : run.cuts) {
      for (const JournalForm form :
           {JournalForm::kAsWritten, JournalForm::kAnotherDevice, JournalForm::kWithoutBirthTime}) {
        const std::string where =
            std::string(run.changes) + ", " + cut.cut + ", journal form " + std::to_string(static_cast<int>(form));
        std::filesystem::remove(JournalPath());
        WriteFileBytes(LastRunPath(), run.synced);
        run.make();
        ASSERT_EQ(File(), run.final) << where;
        std::filesystem::resize_file(LastRunPath(), cut.left.size());
        PutBack(cut.left);
        RewriteJournal(form);
        CTaskConfig task;
        ASSERT_EQ(Read(3, task), 0u) << where;
        EXPECT_EQ(File(), run.final) << where;
        EXPECT_FALSE(std::filesystem::exists(JournalPath())) << where;
      }
    }
  }
}

// Power cuts at random points of random runs of writes (updates, appends
// and deletes), read back after the restart under another device number:
// the file on disk is as after any write since its last sync, and every
// write answered success is found.
TEST_F(LastRunFileTest, RandomPowerCutsUnderAnotherDeviceNumberLoseNoWrite) {
  std::mt19937 random(2612);
  int trials = 0, lost = 0;
  for (; trials < 40; ++trials) {
    std::filesystem::remove(JournalPath());
    std::map<uint32_t, std::string> records;
    std::string synced;
    for (uint32_t id = 1; id <= 5; ++id) synced += records[id] = Record(id, static_cast<int32_t>(id), 0);
    WriteFileBytes(LastRunPath(), synced);
    const int writes = 1 + static_cast<int>(random() % 40);
    const int cut_after = static_cast<int>(random() % (writes + 1));
    std::string on_disk = synced;
    for (int i = 1; i <= writes; ++i) {
      const uint32_t id = 1 + random() % 12;
      const bool deletes = random() % 5 == 0;
      if (deletes) {
        ASSERT_EQ(Delete(id), 0u);
        records[id] = Record(id, CTaskConfig().LastRunTime.GetTime(), -1);
      } else {
        Write(id, 1000 * trials + i, i);
        records[id] = Record(id, 1000 * trials + i, i);
      }
      // Where no boot is told, a delete syncs the file: nothing before it
      // can be lost.
      if (i == cut_after || (deletes && i > cut_after && !ThisBoot())) on_disk = File();
    }
    std::filesystem::resize_file(LastRunPath(), on_disk.size());
    PutBack(on_disk);
    RewriteJournal(JournalForm::kAnotherDevice);
    for (const auto& [id, record] : records) {
      CTaskConfig task;
      ASSERT_EQ(Read(id, task), 0u);
      lost += Record(id, task.LastRunTime.GetTime(), task.LastRunValue) != record;
    }
  }
  RecordProperty("trials", trials);
  RecordProperty("lost_writes", lost);
  EXPECT_EQ(lost, 0) << "in " << trials << " power cuts";
}

// A writer killed once its entry is synced, before changing the record,
// leaves the file as the journal's stamp of the write before saw it: the
// entry still makes its change for the next reader.
TEST_F(LastRunFileTest, EntryAfterTheStampIsMadeByTheNextReader) {
  WriteFileBytes(LastRunPath(), Record(5, 50, 1) + Record(6, 60, 2));
  Write(6, 61, 2);
  const std::string path = ToHostPath(g_sLastRunDat);
  FileState state;
  ASSERT_EQ(StateOfFile(path, &state), FileOutcome::kDone);
  LastRunJournal journal;
  ASSERT_EQ(journal.Open(path), FileOutcome::kDone);
  ASSERT_EQ(journal.Append(EntryFor(state, EntryKind::kUpdate, 0, Record(5, 50, 1), Record(5, 55, 5))),
            FileOutcome::kDone);
  CTaskConfig task;
  ASSERT_EQ(Read(5, task), 0u);
  EXPECT_EQ(task.LastRunTime.GetTime(), 55);
  EXPECT_EQ(File(), Record(5, 55, 5) + Record(6, 61, 2));
}

// A journal starting again numbers its first slot above every slot it
// holds: after a first slot torn in the writing, the slots of the round
// before never pass for live ones, whose older values would then be put
// back over later writes.
TEST_F(LastRunFileTest, JournalStartingAgainAfterATornFirstSlotLeavesEarlierRoundsDead) {
  WriteFileBytes(LastRunPath(), Record(1, 10, 1) + Record(2, 20, 2));
  for (int i = 1; i <= static_cast<int>(kJournalSlots); ++i) Write(1, 10 + i, 1);
  Write(2, 21, 2);  // the first slot of the next round
  {
    std::fstream journal(JournalPath(), std::ios::binary | std::ios::in | std::ios::out);
    journal.put('\xff');
  }
  Write(1, 11, 1);
  CTaskConfig task;
  ASSERT_EQ(Read(1, task), 0u);
  EXPECT_EQ(task.LastRunTime.GetTime(), 11);
  EXPECT_EQ(File(), Record(1, 11, 1) + Record(2, 21, 2));
}

TEST_F(LastRunFileTest, JournalThatNoLongerMatchesTheFileIsDiscardedNotApplied) {
  struct Case {
    const char* change;
    std::function<void()> make;
    std::string file_after;
  };
  const Case cases[] = {
      {"record rewritten in place with another value",
       [&] { WriteFileBytes(LastRunPath(), Record(5, 99, 9) + Record(6, 60, 2)); },
       Record(5, 99, 9) + Record(6, 60, 2)},
      {"records moved by a rewrite in place", [&] { WriteFileBytes(LastRunPath(), Record(6, 60, 2)); },
       Record(6, 60, 2)},
      {"file replaced by a new one holding the old record",
       [&] {
         const std::filesystem::path other = root_ / "other";
         WriteFileBytes(other, Record(5, 50, 1) + Record(6, 60, 2));
         std::filesystem::rename(other, LastRunPath());
       },
       Record(5, 50, 1) + Record(6, 60, 2)},
  };
  for (const Case& c : cases) {
    LeaveJournalPending();
    c.make();
    CTaskConfig task;
    ASSERT_EQ(Read(6, task), 0u) << c.change;
    EXPECT_EQ(File(), c.file_after) << c.change;
    EXPECT_FALSE(std::filesystem::exists(JournalPath())) << c.change;
  }
}

TEST_F(LastRunFileTest, MissingFolderFailsTheWrite) {
  std::filesystem::remove_all(root_ / "Config");
  CTaskConfig task = RunAt(1, 1);
  EXPECT_EQ(ConfigWriteTaskLRI(5, task), 1u);
}

TEST_F(LastRunFileTest, WritesLeaveOnlyTheFileAndItsJournalBothRestricted) {
  Write(1, 1, 1);
  Write(2, 2, 2);
  const std::filesystem::path journal = LastRunPath().string() + ".journal";
  std::set<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "Config")) files.insert(entry.path());
  EXPECT_EQ(files, (std::set<std::filesystem::path>{LastRunPath(), journal}));
  if (AccessIsKept(root_)) {
    EXPECT_EQ(FileAccess(LastRunPath()), SchedulerOnlyAccess(0660));
    EXPECT_EQ(FileAccess(journal), SchedulerOnlyAccess(0660));
  }
}

}  // namespace
}  // namespace zrsched
