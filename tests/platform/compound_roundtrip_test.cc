// Round trips through our own reader and through the peers (olefile, gsf):
// streams at the format's size boundaries, nested storages, growth across
// the mini stream cutoff, and a file large enough to need DIFAT sectors.

#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "compound_test_support.h"
#include "support/shared_fixtures.h"

namespace {

using namespace compound_test;

class CompoundRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZRSCHED_NO_FSYNC", "1", 1); }

  // Compares the trees that olefile and gsf read with expected. Each peer must also report no
  // error, and error is cleared between them so that a message is charged to the right peer.
  void ExpectPeersRead(const std::string& path, const Tree& expected) {
    std::string error;
    Tree by_olefile = TreeByOlefile(path, &error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(by_olefile == expected) << "olefile read:\n" << Describe(by_olefile);
    error.clear();
    Tree by_gsf = TreeByGsf(path, &error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(by_gsf == expected) << "gsf read:\n" << Describe(by_gsf);
  }

  TempDir dir_;
};

TEST_F(CompoundRoundTrip, StreamsAtTheSizeBoundariesReadBackEverywhere) {
  Tree tree;
  // The sizes sit on either side of 64 and 4096, the format's mini sector size and mini stream
  // cutoff. The list also includes 0 and a stream of 3 MiB plus 7 bytes, which spans many regular
  // sectors.
  const size_t sizes[] = {0, 1, 63, 64, 65, 4095, 4096, 4097, 10000, 3 * 1024 * 1024 + 7};
  unsigned seed = 1;
  for (size_t size : sizes) {
    // Each size is written twice, at the root and under L1/L2, each time with its own seed: size 0
    // takes seeds 1 and 2, and size 1 takes seeds 3 and 4. Reassigning L1 and L1/L2 on every pass
    // is harmless.
    tree["S" + std::to_string(size)] = Pattern(size, seed++);
    tree["L1"] = std::nullopt;
    tree["L1/L2"] = std::nullopt;
    tree["L1/L2/S" + std::to_string(size)] = Pattern(size, seed++);
  }
  std::string path = dir_.File("sizes.cfb");
  ASSERT_EQ(WriteTree(path, tree), S_OK);
  Tree read;
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  EXPECT_TRUE(read == tree) << Describe(read);
  ExpectPeersRead(path, tree);
}

TEST_F(CompoundRoundTrip, StreamGrowingAcrossTheCutoffKeepsItsBytes) {
  std::string path = dir_.File("grow.cfb");
  std::string expected;
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Create(path, 0x1012, &root), S_OK);
    // Neighbour is written before Growing, so the bytes of Neighbour must survive while Growing
    // moves across the cutoff.
    ASSERT_EQ(PutStream(root.Get(), "Neighbour", "abc"), S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(root->CreateStream(u"Growing", 0x1012, 0, 0, stream.Receive()), S_OK);
    // 70 writes of 97 bytes give 6790 bytes in all. The running total is 4074 after 42 pieces and
    // 4171 after 43, so the 43rd write crosses 4096 partway through.
    for (unsigned piece = 0; piece < 70; ++piece) {
      std::string bytes = Pattern(97, piece);
      expected += bytes;
      ULONG written = 0;
      // Each write must report all 97 bytes; otherwise expected would run ahead of the file.
      ASSERT_EQ(stream->Write(bytes.data(), 97, &written), S_OK);
      ASSERT_EQ(written, 97u);
    }
  }
  Tree tree{{"Growing", expected}, {"Neighbour", "abc"}};
  Tree read;
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  EXPECT_TRUE(read == tree) << Describe(read);
  ExpectPeersRead(path, tree);
}

TEST_F(CompoundRoundTrip, FilePastOneHundredNineFatSectorsUsesDifat) {
  // 109 FAT sectors describe 109 * 128 sectors of 512 bytes, about 7 MB.
  Tree tree{{"Big", Pattern(7600 * 1024, 7)}, {"After", Pattern(5000, 8)}, {"Tiny", "x"}};
  std::string path = dir_.File("difat.cfb");
  ASSERT_EQ(WriteTree(path, tree), S_OK);
  std::string bytes = ReadFileBytes(path);
  // Requiring more than 0x4C bytes keeps both header reads below inside the file.
  ASSERT_GT(bytes.size(), 0x4Cu);
  // The header's FAT sector count is read as two little-endian bytes at 0x2C. Big alone is 7600 *
  // 1024 / 512 = 15200 sectors, and 15200 / 128 rounds up to 119 FAT sectors, past the 109 that
  // the header lists itself.
  uint32_t fat_sectors = static_cast<uint8_t>(bytes[0x2C]) | static_cast<uint8_t>(bytes[0x2D]) << 8;
  // Only the low byte of the DIFAT sector count at 0x48 is read. About ten FAT sectors beyond 109
  // fit in a single DIFAT sector.
  uint32_t difat_sectors = static_cast<uint8_t>(bytes[0x48]);
  EXPECT_GT(fat_sectors, 109u);
  EXPECT_GE(difat_sectors, 1u);
  Tree read;
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  EXPECT_TRUE(read == tree) << Describe(read);
  ExpectPeersRead(path, tree);
}

TEST_F(CompoundRoundTrip, RewritingInLaterSessionsKeepsEveryOtherElement) {
  std::string path = dir_.File("sessions.cfb");
  // A is a storage holding one stream, and B lies above the cutoff, so later sessions must keep
  // both kinds of element.
  Tree tree{{"A", std::nullopt}, {"A/x", "1"}, {"B", Pattern(5000, 3)}};
  ASSERT_EQ(WriteTree(path, tree), S_OK);
  // Each session reopens the file and adds one stream of 100 * session bytes, which is 0 bytes in
  // the first session. root is released at the end of each iteration, which closes that session.
  for (int session = 0; session < 5; ++session) {
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, 0x12, &root), S_OK);
    std::string name = "S" + std::to_string(session);
    ASSERT_EQ(PutStream(root.Get(), name, Pattern(100 * session, session)), S_OK);
    tree[name] = Pattern(100 * session, session);
  }
  Tree read;
  ASSERT_EQ(ReadTree(path, &read), S_OK);
  EXPECT_TRUE(read == tree) << Describe(read);
  ExpectPeersRead(path, tree);
}

}  // namespace

namespace {

using namespace compound_test;

TEST(CompoundTrees, EveryStorageOfOurFilesIsAValidRedBlackTree) {
  setenv("ZRSCHED_NO_FSYNC", "1", 1);
  TempDir dir;
  std::string path = dir.File("trees.cfb");
  std::mt19937 random(7);
  {
    ComPtr<IStorage> root, tasks;
    ASSERT_EQ(Create(path, 0x1012, &root), S_OK);
    ASSERT_EQ(root->CreateStorage(u"Tasks", 0x1012, 0, 0, tasks.Receive()), S_OK);
    // The 600 random steps draw from 300 names. A destroy may name an absent element, so its
    // result is not asserted.
    for (int step = 0; step < 600; ++step) {
      std::string name = "T" + std::to_string(random() % 300);
      if (random() % 3 == 0) {
        tasks->DestroyElement(Wide(name).c_str());
      } else {
        ASSERT_EQ(PutStream(tasks.Get(), name, "x"), S_OK);
      }
    }
  }
  // The script prints one "<name> valid" line per storage that passes its check, so our file must
  // give exactly the root and Tasks.
  CommandResult check =
      RunCommand("/usr/bin/python3 " + Quote(ZRSCHED_SOURCE_DIR "/tests/platform/check_red_black.py") + " " + Quote(path));
  EXPECT_EQ(check.output, "Root Entry valid\nTasks valid\n");
  std::string fixture = (SharedFixturesDir() / "cfb" / "wine-sizes.cfb").string();
  // Without the Wine fixture, the rest is skipped silently, after the check of our own file has
  // already run.
  if (!std::filesystem::exists(fixture)) return;
  std::string changed = dir.File("wine.cfb");
  WriteFileBytes(changed, ReadFileBytes(fixture));
  {
    ComPtr<IStorage> root, wide;
    ASSERT_EQ(Open(changed, 0x12, &root), S_OK);
    ASSERT_EQ(root->OpenStorage(u"Wide", nullptr, 0x12, nullptr, 0, wide.Receive()), S_OK);
    ASSERT_EQ(PutStream(wide.Get(), "Added", "y"), S_OK);
    // Adding a stream to Wide and to the root changes exactly those two storages and leaves L1 as
    // the fixture has it.
    ASSERT_EQ(PutStream(root.Get(), "Added", "z"), S_OK);
  }
  check = RunCommand("/usr/bin/python3 " + Quote(ZRSCHED_SOURCE_DIR "/tests/platform/check_red_black.py") + " " +
                     Quote(changed));
  // Changed storages were rebuilt balanced; untouched ones stay as Wine
  // wrote them.
  EXPECT_NE(check.output.find("Root Entry valid\n"), std::string::npos) << check.output;
  EXPECT_NE(check.output.find("Wide valid\n"), std::string::npos) << check.output;
  // L1, as Wine wrote it, is expected not to pass the script, which shows that the two valid lines
  // above are not printed for every storage.
  EXPECT_EQ(check.output.find("L1 valid\n"), std::string::npos) << check.output;
}

}  // namespace
