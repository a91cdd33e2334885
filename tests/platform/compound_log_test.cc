// The log beside a compound file: it stays bounded however many sessions
// commit, and a file that another program rewrote in place (another file's
// content, or a backup of its own) keeps what that program wrote: the log's
// sessions are never written over it. Logs that the earlier form of the
// library left are read and completed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "compound_crash_scenario.h"
#include "compound_test_support.h"
#include "platform/boot_identity.h"
#include "platform/posix/compound_file/sectors/file_status.h"
#include "platform/posix/compound_file/sectors/format.h"
#include "platform/posix/compound_file/sectors/log_format.h"

namespace {

using namespace compound_test;

uint64_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

HRESULT AddStream(const std::string& path, const std::string& name, const std::string& bytes) {
  ComPtr<IStorage> root;
  HRESULT result = Open(path, 0x12, &root);
  return FAILED(result) ? result : PutStream(root.Get(), name, bytes);
}

// Puts a file and its log as the earlier form of the library left them
// (the log cut after its sessions) at path, the log naming the new copy.
// Stamped, the log also says, as it did for a file it had finished, that
// the copy as it is now holds its last session, written in this boot.
void InstallEarlierForm(const std::string& fixture, const std::string& path, bool stamped) {
  using namespace zrsched::cfb;
  using namespace zrsched::cfb::log_format;
  WriteFileBytes(path, ReadFileBytes(fixture));
  std::string log = ReadFileBytes(fixture + "-log");
  ASSERT_EQ(log.compare(0, sizeof kFirstMagic, reinterpret_cast<const char*>(kFirstMagic), sizeof kFirstMagic), 0);
  log.resize(kCapacity, '\0');
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const FileStatus file = StatusOf(fd);
  close(fd);
  auto* bytes = reinterpret_cast<uint8_t*>(log.data());
  Put64(bytes + kDeviceAt, file.device);
  Put64(bytes + kInodeAt, file.inode);
  Put64(bytes + kBirthAt, file.birth_ns);
  Put32(bytes + kHeaderSumAt, Checksum(0, bytes, kHeaderSumAt));
  if (stamped) {
    ASSERT_TRUE(zrsched::ThisBoot());
    const uint64_t salt = Get64(bytes + kSaltAt), end = Get64(bytes + kOffsetAt);
    uint8_t* trailer = bytes + end - kTrailerBytes;
    std::memcpy(trailer + kBootAt, zrsched::ThisBoot()->data(), kBootBytes);
    Put32(trailer + kTrailerSumAt, Checksum(salt, trailer, kTrailerSumAt));
    uint8_t* stamp = bytes + StampAt(end);
    Put64(stamp + kStampChangedAt, static_cast<uint64_t>(file.changed_ns));
    Put64(stamp + kStampLengthAt, file.size);
    Put64(stamp + kStampEndAt, end);
    for (size_t at = kStampBalancedAt; at < kStampSumAt; at += 4) Put32(stamp + at, kNoEntry);
    Put32(stamp + kStampSumAt, Checksum(salt, stamp, kStampSumAt));
  }
  WriteFileBytes(path + "-log", log);
}

class CompoundLog : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZRSCHED_NO_FSYNC", "1", 1); }
  void TearDown() override { zrsched::cfb::PresentFilesForTesting(0, false); }
  TempDir dir_{true};
};

// A power cut loses what the file was given since its last sync, any part
// of it; the log holds every session since, durably. After the restart the
// file may be presented under another device number (partitions numbered
// anew, device mapper, btrfs) or by a file system that tells no birth
// time: every session the log made durable is found all the same.
TEST_F(CompoundLog, PowerCutThenRestartUnderAnotherDeviceNumberLosesNoSession) {
  const std::string path = dir_.File("settings.par");
  constexpr int kSessions = 6;
  const struct {
    const char* presented;
    uint64_t device_shift;
    bool birth_untold;
  } restarts[] = {
      {"the same device", 0, false},
      {"another device number", 0x10000, false},
      {"another device number, no birth time", 0x20001, true},
  };
  for (const auto& restart : restarts) {
    for (int kept = 0; kept <= kSessions; ++kept) {
      const std::string where = std::string(restart.presented) + ", file as after session " + std::to_string(kept);
      zrsched::cfb::PresentFilesForTesting(0, false);
      std::filesystem::remove(path);
      std::filesystem::remove(path + "-log");
      // The log starts empty with the file synced: the file as after any
      // later session is one the disk may hold after the cut.
      ASSERT_EQ(WriteTree(path, {{"Keep", "k"}}), S_OK);
      std::string on_disk;
      for (int i = 0; i <= kSessions; ++i) {
        if (i > 0) {
          ASSERT_EQ(AddStream(path, "S" + std::to_string(i % 3), Pattern(300 * i, i)), S_OK) << where;
        }
        if (i == kept) on_disk = ReadFileBytes(path);
      }
      Tree expected;
      ASSERT_EQ(ReadTree(path, &expected), S_OK);
      WriteFileBytes(path, on_disk);  // in place: the same inode and birth
      zrsched::PretendRestartForTesting();
      zrsched::cfb::PresentFilesForTesting(restart.device_shift, restart.birth_untold);
      Tree read;
      ASSERT_EQ(ReadTree(path, &read), S_OK) << where;
      EXPECT_TRUE(read == expected) << where << ":\n" << Describe(read);
    }
  }
}

TEST_F(CompoundLog, StaysBoundedOverManySessions) {
  const std::string path = dir_.File("settings.par");
  ASSERT_EQ(WriteTree(path, {{"A", "start"}}), S_OK);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(AddStream(path, "A", Pattern(4000, i)), S_OK) << i;
  EXPECT_LE(SizeOf(path + "-log"), 1u << 20);
  Tree read;
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  EXPECT_EQ(read["A"], Pattern(4000, 399));
}

TEST_F(CompoundLog, FileRewrittenInPlaceByAnotherProgramKeepsItsContent) {
  const std::string path = dir_.File("settings.par"), other = dir_.File("other.par");
  ASSERT_EQ(WriteTree(path, {{"Mine", "1"}}), S_OK);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(AddStream(path, "Mine", Pattern(700, i)), S_OK);
  const Tree theirs = {{"Theirs", Pattern(5000, 9)}, {"Box", std::nullopt}, {"Box/Inner", "x"}};
  ASSERT_EQ(WriteTree(other, theirs), S_OK);
  // Rewritten in place: same inode, the log of the earlier sessions beside it.
  WriteFileBytes(path, ReadFileBytes(other));

  Tree read;
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  EXPECT_TRUE(read == theirs) << Describe(read);
  ASSERT_EQ(AddStream(path, "Mine", "again"), S_OK);
  Tree expected = theirs;
  expected["Mine"] = "again";
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  EXPECT_TRUE(read == expected) << Describe(read);
}

TEST_F(CompoundLog, BackupCopiedOverTheFileAfterItsLastSessionIsKept) {
  const std::string path = dir_.File("settings.par");
  ASSERT_EQ(WriteTree(path, {{"Mine", "1"}}), S_OK);
  ASSERT_EQ(AddStream(path, "Mine", Pattern(700, 1)), S_OK);
  const std::string backup = ReadFileBytes(path);
  ASSERT_EQ(AddStream(path, "Mine", Pattern(700, 2)), S_OK);
  // Restored in place, as a copy over the file does: the same inode, and the
  // header of the state the last session started from.
  WriteFileBytes(path, backup);

  Tree read;
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  EXPECT_EQ(read["Mine"], Pattern(700, 1));
}

TEST_F(CompoundLog, IsReadableByWhoeverMayReadTheFileOnly) {
  const std::string path = dir_.File("settings.par");
  for (const mode_t mode : {0600, 0640, 0660}) {
    ASSERT_EQ(WriteTree(path, {{"A", "1"}}), S_OK);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    std::filesystem::remove(path + "-log");
    ASSERT_EQ(AddStream(path, "A", "2"), S_OK);
    struct stat file, log;
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    ASSERT_EQ(stat((path + "-log").c_str(), &log), 0);
    EXPECT_EQ(log.st_mode & 0777, mode);
    EXPECT_EQ(log.st_gid, file.st_gid);
  }
}

// A log of the earlier form (the header rewritten at every session) whose
// last session the file lacks, or holds already, is read and completed
// (after a restart as well). The next session empties it and goes on in
// the current form: a power cut that then loses the file's write of that
// session loses nothing, as the log holds it.
TEST_F(CompoundLog, EarlierFormIsReadAndCompletedThenGivesWayToTheCurrentOne) {
  const std::string path = dir_.File("settings.par");
  const struct {
    const char* fixture;
    bool stamped;
  } cases[] = {{"unfinished", false}, {"finished", false}, {"finished", true}};
  for (const bool restart : {false, true}) {
    for (const auto& c : cases) {
      const std::string where = std::string(c.fixture) + (c.stamped ? " and stamped" : "") +
                                (restart ? ", after a restart" : ", same boot");
      InstallEarlierForm(std::string(ZRSCHED_SOURCE_DIR "/tests/platform/legacy_log/") + c.fixture + ".par", path,
                         c.stamped);
      if (restart) zrsched::PretendRestartForTesting();
      Tree read;
      ASSERT_EQ(ReadTree(path, &read), S_OK) << where;
      EXPECT_TRUE(read == StateAfterSession(2)) << where << ":\n" << Describe(read);
      const std::string on_disk = ReadFileBytes(path);
      ASSERT_EQ(RunSession(path, 3), S_OK) << where;
      WriteFileBytes(path, on_disk);
      zrsched::PretendRestartForTesting();
      ASSERT_EQ(ReadTree(path, &read), S_OK) << where;
      EXPECT_TRUE(read == StateAfterSession(3)) << where << ":\n" << Describe(read);
    }
  }
}

}  // namespace
