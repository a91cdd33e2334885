// Damaged and foreign input: every damage ends in a failing call with an
// HRESULT, never a crash or a hang; the fuzz corpus replays through every
// operation; version 4 files read.

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "compound_exercise.h"

namespace {

using namespace compound_test;

// Writes value little-endian from at on: 0x01020304 lands as the bytes 04 03 02 01.
void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}
// Reads the four bytes highest first, shifting each one in, so Get32 undoes Put32.
uint32_t Get32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The offset of the directory entry of that name (names are unique here).
size_t EntryOf(const std::string& bytes, const std::string& name) {
  // Names are stored as UTF-16LE with a two-byte terminator; this widening holds only for ASCII
  // names.
  std::string utf16;
  for (char c : name) utf16 += std::string{c, '\0'};
  utf16 += std::string(2, '\0');
  // Scans the 128-byte directory entry slots from offset 1024 on and matches the name at the start
  // of a slot.
  for (size_t at = 1024; at + 128 <= bytes.size(); at += 128) {
    if (bytes.compare(at, utf16.size(), utf16) == 0) return at;
  }
  // On no match the test is marked failed and offset 0 is returned, so the caller still writes
  // inside the string.
  ADD_FAILURE() << "no entry " << name;
  return 0;
}

// The header takes 512 bytes and sector n starts at 512 + 512 * n. Offset 0x4C holds the first FAT
// sector, and each FAT entry takes 4 bytes. With FAT sector 0, sector 3's entry lies at 512 + 0 +
// 12 = 524.
size_t FatEntry(const std::string& bytes, uint32_t sector) { return 512 + 512 * Get32(bytes, 0x4C) + 4 * sector; }

class CompoundCorrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZRSCHED_NO_FSYNC", "1", 1);
    ASSERT_EQ(WriteTree(dir_.File("good.cfb"), tree_), S_OK);
    good_ = ReadFileBytes(dir_.File("good.cfb"));
  }

  TempDir dir_;
  // A is 100 bytes and B 5000, one on each side of the 4096-byte mini stream cutoff; nullopt marks
  // S as a storage that holds the stream x.
  Tree tree_{{"A", Pattern(100, 1)}, {"B", Pattern(5000, 2)}, {"S", std::nullopt}, {"S/x", "x"}};
  std::string good_;
};

TEST_F(CompoundCorrupt, DamageFailsWithAnHResult) {
  struct Case {
    const char* damage;
    std::function<void(std::string&)> apply;
    HRESULT expected;
  } cases[] = {
      {"sector shift of version 4 in version 3", [](std::string& b) { b[0x1E] = 12; }, STG_E_INVALIDHEADER},
      {"mini stream cutoff changed", [](std::string& b) { Put32(b, 0x38, 8192); }, STG_E_INVALIDHEADER},
      {"signature", [](std::string& b) { b[3] = 'x'; }, STG_E_FILEALREADYEXISTS},
      {"FAT sector count beyond the file", [](std::string& b) { Put32(b, 0x2C, 0x10000000); }, STG_E_DOCFILECORRUPT},
      {"FAT sector outside the file", [](std::string& b) { Put32(b, 0x4C, 0x00FFFFFF); }, STG_E_DOCFILECORRUPT},
      {"DIFAT chain looping",
       [](std::string& b) {
         // 110 FAT sectors is one more than the 109 the header lists between 0x4C and 0x200, so
         // the reader must follow the DIFAT chain, here one sector starting at sector 0.
         Put32(b, 0x2C, 110);
         Put32(b, 0x44, 0);
         Put32(b, 0x48, 1);
       },
       STG_E_DOCFILECORRUPT},
      {"directory outside the file", [](std::string& b) { Put32(b, 0x30, 0x7FFFFF); }, STG_E_DOCFILECORRUPT},
      {"directory chain looping", [](std::string& b) { Put32(b, FatEntry(b, Get32(b, 0x30)), Get32(b, 0x30)); },
       STG_E_DOCFILECORRUPT},
      {"stream starting outside the file", [](std::string& b) { Put32(b, EntryOf(b, "B") + 0x74, 0x00100000); },
       STG_E_DOCFILECORRUPT},
      {"stream chain looping",
       [](std::string& b) {
         // Pointing the first sector's FAT entry back at that sector makes a one-sector loop.
         uint32_t start = Get32(b, EntryOf(b, "B") + 0x74);
         Put32(b, FatEntry(b, start), start);
       },
       STG_E_DOCFILECORRUPT},
      {"stream chain ending early",
       [](std::string& b) { Put32(b, FatEntry(b, Get32(b, EntryOf(b, "B") + 0x74)), 0xFFFFFFFE); },
       STG_E_DOCFILECORRUPT},
      {"absurd stream size", [](std::string& b) { Put32(b, EntryOf(b, "B") + 0x78, 0x7FFFFFF0); }, STG_E_DOCFILECORRUPT},
      {"mini stream larger than the file", [](std::string& b) { Put32(b, EntryOf(b, "Root Entry") + 0x78, 1u << 30); },
       STG_E_DOCFILECORRUPT},
      {"small stream longer than its chain",
       [](std::string& b) { Put32(b, EntryOf(b, "A") + 0x78, 4000); },
       STG_E_DOCFILECORRUPT},
      {"entry its own sibling",
       [](std::string& b) {
         // The child index counts entries from the root, and the child's right sibling at 0x48 is
         // set to the child itself.
         size_t root = EntryOf(b, "Root Entry");
         uint32_t child = Get32(b, root + 0x4C);
         Put32(b, root + 128 * child + 0x48, child);
       },
       STG_E_DOCFILECORRUPT},
      {"storage holding the root", [](std::string& b) { Put32(b, EntryOf(b, "S") + 0x4C, 0); }, STG_E_DOCFILECORRUPT},
      {"storage holding itself",
       [](std::string& b) {
         // S's child becomes S's own index, its distance from the root in 128-byte entries.
         size_t s = EntryOf(b, "S");
         Put32(b, s + 0x4C, static_cast<uint32_t>((s - EntryOf(b, "Root Entry")) / 128));
       },
       STG_E_DOCFILECORRUPT},
      {"unknown entry type", [](std::string& b) { b[EntryOf(b, "A") + 0x42] = 7; }, STG_E_DOCFILECORRUPT},
      {"root entry of another type", [](std::string& b) { b[EntryOf(b, "Root Entry") + 0x42] = 1; },
       STG_E_DOCFILECORRUPT},
  };
  // Each case damages a fresh copy of the good bytes, so only that damage is present. ReadTree
  // must fail with the listed HRESULT, and ExerciseCompoundFile then runs the other operations on
  // the same bytes.
  for (const Case& c : cases) {
    std::string bytes = good_;
    c.apply(bytes);
    std::string path = dir_.File("damaged.cfb");
    WriteFileBytes(path, bytes);
    Tree read;
    EXPECT_EQ(ReadTree(path, &read), c.expected) << c.damage;
    ExerciseCompoundFile(path);
  }
}

TEST_F(CompoundCorrupt, TruncatedFilesFailOrReadWhatIsThere) {
  // Lengths run from empty, through one header and a few sectors, to one byte short; a read may
  // succeed only if it returns the whole tree.
  for (size_t length : {size_t{0}, size_t{8}, size_t{511}, size_t{512}, size_t{1024}, size_t{1536}, good_.size() / 2,
                        good_.size() - 512, good_.size() - 1}) {
    std::string path = dir_.File("truncated-" + std::to_string(length) + ".cfb");
    WriteFileBytes(path, good_.substr(0, length));
    Tree read;
    HRESULT result = ReadTree(path, &read);
    EXPECT_TRUE(FAILED(result) || read == tree_) << length << " bytes: " << std::hex << result;
    ExerciseCompoundFile(path);
  }
}

// A file cut inside its last sector reads the sector's missing bytes as
// zeros, whatever was read before it in the session.
TEST_F(CompoundCorrupt, SectorCutByTheFilesEndReadsAsZeros) {
  const std::string path = dir_.File("cut.cfb");
  // Big is written first and Tail last, and the check below makes sure Tail's 4096 bytes end the
  // file.
  const std::string big = Pattern(24 * 1024, 3), tail = Pattern(4096, 4);
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Create(path, 0x1012, &root), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "Big", big), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "Tail", tail), S_OK);
  }
  const std::string bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.substr(bytes.size() - tail.size()), tail) << "the last stream written ends the file";
  // After a 100-byte cut, Big reads whole and Tail reads its first 3996 bytes followed by 100 zero
  // bytes.
  constexpr size_t kCut = 100;
  WriteFileBytes(path, bytes.substr(0, bytes.size() - kCut));
  Tree read;
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  EXPECT_EQ(read["Big"], big);
  EXPECT_EQ(read["Tail"], tail.substr(0, tail.size() - kCut) + std::string(kCut, '\0'));
}

TEST_F(CompoundCorrupt, FuzzCorpusGoesThroughEveryOperation) {
  int files = 0;
  // Every seed is copied over seed.cfb in turn, and more than five must be found, so a near-empty
  // corpus fails the test.
  for (const auto& seed : std::filesystem::directory_iterator(ZRSCHED_SOURCE_DIR "/fuzz/corpus/compound_file")) {
    std::string path = dir_.File("seed.cfb");
    WriteFileBytes(path, ReadFileBytes(seed.path().string()));
    ExerciseCompoundFile(path);
    ++files;
  }
  EXPECT_GT(files, 5);
}

TEST_F(CompoundCorrupt, VersionFourFilesReadAndChange) {
  std::string path = dir_.File("version4.cfb");
  // The script writes a version 4 file holding Big, Sub and Sub/small, whose bytes the loops below
  // rebuild: byte i of Big is (7i + 3) mod 256, and of small it is (13i + 1) mod 256.
  ASSERT_EQ(RunCommand("/usr/bin/python3 " + Quote(ZRSCHED_SOURCE_DIR "/tests/platform/make_version4.py") + " " + Quote(path)).status, 0);
  std::string big, small;
  for (int i = 0; i < 5000; ++i) big += static_cast<char>((i * 7 + 3) % 256);
  for (int i = 0; i < 100; ++i) small += static_cast<char>((i * 13 + 1) % 256);
  Tree expected{{"Big", big}, {"Sub", std::nullopt}, {"Sub/small", small}};
  Tree read;
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  EXPECT_TRUE(read == expected) << Describe(read);
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, 0x12, &root), S_OK);
    // 9000 bytes go to regular sectors and 4 bytes to the mini stream, so both kinds of allocation
    // run on the version 4 file.
    ASSERT_EQ(PutStream(root.Get(), "Added", Pattern(9000, 5)), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "Little", "tiny"), S_OK);
  }
  expected["Added"] = Pattern(9000, 5);
  expected["Little"] = "tiny";
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  EXPECT_TRUE(read == expected) << Describe(read);
  std::string error;
  // A second reading by TreeByOlefile must give the same tree after the changes, and error carries
  // its message when it differs.
  Tree by_olefile = TreeByOlefile(path, &error);
  EXPECT_TRUE(by_olefile == expected) << Describe(by_olefile) << error;
}

}  // namespace
