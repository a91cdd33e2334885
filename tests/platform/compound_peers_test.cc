// Files that other writers made, read by us: the fixtures of Wine's and
// libgsf's writers with their expected trees, and files that `gsf createole`
// makes here. Then changed by us and read again by the peers.

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "compound_test_support.h"
#include "support/shared_fixtures.h"

namespace {

using namespace compound_test;

// Each test gets its own dir_, which holds the copied and generated files and is removed with
// everything in it at the end.
class CompoundPeers : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZRSCHED_NO_FSYNC", "1", 1); }

  // Fixtures live under SharedFixturesDir()/cfb, and each writer's .cfb is paired with a .json of
  // the same stem that holds its expected tree.
  std::string Fixture(const std::string& name) { return (SharedFixturesDir() / "cfb" / name).string(); }

  TempDir dir_;
};

TEST_F(CompoundPeers, FixturesOfOtherWritersReadAsTheirTrees) {
  for (const char* writer : {"wine-sizes", "gsf-sizes"}) {
    std::string cfb = Fixture(std::string(writer) + ".cfb");
    // GTEST_SKIP leaves the whole test, so a missing first fixture also skips the second writer.
    if (!std::filesystem::exists(cfb)) GTEST_SKIP() << "fixtures not found beside the repository: " << cfb;
    std::string error;
    Tree expected = TreeFromJson(Fixture(std::string(writer) + ".json"), &error);
    ASSERT_EQ(error, "");
    // An empty expected tree would match a file read as empty, so the comparison below would prove
    // nothing.
    ASSERT_FALSE(expected.empty());
    Tree read;
    ASSERT_EQ(ReadTree(cfb, &read), S_OK) << writer;
    EXPECT_TRUE(read == expected) << writer << " read as:\n" << Describe(read);
  }
}

TEST_F(CompoundPeers, FixturesChangedByUsStayReadableByEveryone) {
  for (const char* writer : {"wine-sizes", "gsf-sizes"}) {
    std::string source = Fixture(std::string(writer) + ".cfb");
    if (!std::filesystem::exists(source)) GTEST_SKIP() << "fixtures not found: " << source;
    std::string error;
    Tree expected = TreeFromJson(Fixture(std::string(writer) + ".json"), &error);
    // The fixture is copied into dir_, so the changes below never touch the shared original.
    std::string path = dir_.File(std::string(writer) + ".cfb");
    WriteFileBytes(path, ReadFileBytes(source));
    {
      // root and wide are released when this block ends, before the file is read back by us and by
      // both peers.
      ComPtr<IStorage> root;
      ASSERT_EQ(Open(path, 0x12, &root), S_OK);
      ASSERT_EQ(root->DestroyElement(u"L1"), S_OK);
      ComPtr<IStorage> wide;
      ASSERT_EQ(root->OpenStorage(u"Wide", nullptr, 0x12, nullptr, 0, wide.Receive()), S_OK);
      // The 300-byte Added stream lies below the 4096-byte cutoff and the 6000-byte s64 stream
      // above it, so both kinds of stream are added to a file from another writer.
      ASSERT_EQ(PutStream(wide.Get(), "Added", Pattern(300, 1)), S_OK);
      ASSERT_EQ(PutStream(root.Get(), "s64", Pattern(6000, 2)), S_OK);
    }
    for (auto it = expected.begin(); it != expected.end();) {
      // rfind at position 0 is a prefix test, so it drops L1 and every path under it, matching the
      // destroyed subtree.
      it = it->first.rfind("L1", 0) == 0 ? expected.erase(it) : std::next(it);
    }
    expected["Wide/Added"] = Pattern(300, 1);
    expected["s64"] = Pattern(6000, 2);
    Tree read;
    ASSERT_EQ(ReadTree(path, &read), S_OK);
    EXPECT_TRUE(read == expected) << writer << " read as:\n" << Describe(read);
    // error is not cleared between the peers, so a gsf failure message also carries any olefile
    // output.
    Tree by_olefile = TreeByOlefile(path, &error);
    EXPECT_TRUE(by_olefile == expected) << writer << " olefile read:\n" << Describe(by_olefile) << error;
    Tree by_gsf = TreeByGsf(path, &error);
    EXPECT_TRUE(by_gsf == expected) << writer << " gsf read:\n" << Describe(by_gsf) << error;
  }
}

TEST_F(CompoundPeers, FilesThatGsfCreatesReadAsTheirSources) {
  std::string source = dir_.File("src");
  // Stream sizes 0, 5, 63, 4096 and 5000 straddle the cutoff, and two nested storages put streams
  // two levels down.
  Tree expected{{"a", Pattern(5, 1)},           {"empty", ""},
                {"sub", std::nullopt},          {"sub/b", Pattern(5000, 2)},
                {"sub/deeper", std::nullopt},   {"sub/deeper/c", Pattern(4096, 3)},
                {"sub/deeper/d", Pattern(63, 4)}};
  std::filesystem::create_directories(source);
  // The map's path order creates sub before sub/b and sub/deeper before its files, so each parent
  // directory exists in time.
  for (const auto& [path, content] : expected) {
    if (content) {
      WriteFileBytes(source + "/" + path, *content);
    } else {
      std::filesystem::create_directories(source + "/" + path);
    }
  }
  std::string cfb = dir_.File("made-by-gsf.cfb");
  // The command runs inside dir_, so gsf stores the directory as a top-level storage named src;
  // 2>&1 brings gsf's errors into the failure message.
  CommandResult made = RunCommand("cd " + Quote(dir_.path()) + " && gsf createole " + Quote(cfb) + " src 2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
  Tree read;
  ASSERT_EQ(ReadTree(cfb, &read), S_OK);
  Tree with_prefix;
  // Every expected path gains the src/ prefix, and src itself is added as a storage, to match the
  // tree that gsf built.
  for (const auto& [path, content] : expected) with_prefix["src/" + path] = content;
  with_prefix["src"] = std::nullopt;
  EXPECT_TRUE(read == with_prefix) << Describe(read);
}

}  // namespace
