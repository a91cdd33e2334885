// Share-exclusive opens between two processes: while one process holds the
// file, every open and create of the other fails at once, and the file is
// left as it was; a holder that dies frees the file.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "compound_test_support.h"

namespace {

using namespace compound_test;

// A helper process holding the file, fed through a pipe on its input.
class Holder {
 public:
  // Forks a child that runs compound_holder_child with the path and the mode in decimal, using the
  // two pipes as its stdin and stdout. If a pipe cannot be made, pid_ stays -1 and Result returns
  // "none".
  Holder(const std::string& path, DWORD mode) {
    int input[2], output[2];
    if (pipe(input) != 0 || pipe(output) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(input[0], 0);
      dup2(output[1], 1);
      close(input[1]);
      close(output[0]);
      std::string child = ZRSCHED_TEST_BIN_DIR "/compound_holder_child", mode_text = std::to_string(mode);
      execl(child.c_str(), child.c_str(), path.c_str(), mode_text.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails; exit code 3 makes Finish return a nonzero status.
      _exit(3);
    }
    // The parent closes the child's ends, so each side sees end of file once the other side
    // closes.
    close(input[0]);
    close(output[1]);
    to_child_ = input[1];
    from_child_ = fdopen(output[0], "r");
  }
  ~Holder() { Finish(); }

  // The child's "result <hex>" line.
  std::string Result() {
    char line[64] = {};
    // Reads one line of at most 63 characters and strips its newline; it returns "none" when no
    // line arrives.
    if (!from_child_ || !fgets(line, sizeof line, from_child_)) return "none";
    return std::string(line, strcspn(line, "\n"));
  }
  int Finish() {
    // Closing the child's input first lets a child that is waiting on it see end of file, so that
    // waitpid can return. The raw status is 0 only for a normal exit with code 0.
    if (to_child_ >= 0) close(to_child_);
    to_child_ = -1;
    if (from_child_) fclose(from_child_);
    from_child_ = nullptr;
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  // SIGKILL gives the child no chance to close the file itself; Finish then reaps the child.
  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    Finish();
  }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  FILE* from_child_ = nullptr;
};

class CompoundShare : public ::testing::Test {
 protected:
  // Each test starts from a freshly written tree_ in its own dir_.
  void SetUp() override {
    setenv("ZRSCHED_NO_FSYNC", "1", 1);
    path_ = dir_.File("settings.par");
    ASSERT_EQ(WriteTree(path_, tree_), S_OK);
  }

  TempDir dir_;
  std::string path_;
  Tree tree_{{"Scheduler", std::nullopt}, {"Scheduler/Value", "12345"}};
};

TEST_F(CompoundShare, FileHeldByAnotherProcessRefusesEveryOpenAtOnce) {
  for (DWORD held_mode : {DWORD{0x10}, DWORD{0x12}}) {
    Holder holder(path_, held_mode);
    // The holder's own open must have succeeded before the refusals below mean anything.
    ASSERT_EQ(holder.Result(), "result 00000000");
    auto start = std::chrono::steady_clock::now();
    ComPtr<IStorage> root;
    // Both open modes and a create must all be refused. The create must also not replace the held
    // file, which the read after Finish checks.
    EXPECT_EQ(Open(path_, 0x10, &root), STG_E_SHAREVIOLATION);
    EXPECT_EQ(Open(path_, 0x12, &root), STG_E_SHAREVIOLATION);
    EXPECT_EQ(Create(path_, 0x1012, &root), STG_E_SHAREVIOLATION);
    // The three calls together must take under one second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "no call waits";
    EXPECT_EQ(holder.Finish(), 0);
    Tree read;
    ASSERT_EQ(ReadTree(path_, &read), S_OK);
    EXPECT_TRUE(read == tree_);
  }
}

TEST_F(CompoundShare, FileHeldHereRefusesAnotherProcess) {
  ComPtr<IStorage> root;
  ASSERT_EQ(Open(path_, 0x12, &root), S_OK);
  Holder holder(path_, 0x12);
  char expected[32];
  // The child prints the HRESULT as eight hex digits, so the expected line is built with the same
  // format.
  snprintf(expected, sizeof expected, "result %08x", static_cast<unsigned>(STG_E_SHAREVIOLATION));
  EXPECT_EQ(holder.Result(), expected);
}

TEST_F(CompoundShare, HolderThatDiesFreesTheFile) {
  Holder holder(path_, 0x12);
  ASSERT_EQ(holder.Result(), "result 00000000");
  // The child dies while still holding the file; the open below succeeds only if that hold ended
  // with the process.
  holder.Kill();
  ComPtr<IStorage> root;
  EXPECT_EQ(Open(path_, 0x12, &root), S_OK);
}

}  // namespace
