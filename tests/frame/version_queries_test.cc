/*
 * Tests the four platform-version queries. Each answers 1 only for its own NT major.minor and 0
 * otherwise, and keeps the first answer it computed. The fixture clears the remembered answers
 * before and after each test. On POSIX builds, the forced-version tests also restore the real
 * reported version in teardown before the answers are cleared.
 */
#include "frame/version_queries.h"

#include <gtest/gtest.h>

#include "platform/version_info.h"
#include "zrsched/frame.h"

namespace {

struct Answers {
  unsigned int nt4, w2000, xp, server2003;
  // The defaulted comparison lets all four answers be checked in one EXPECT_EQ.
  bool operator==(const Answers&) const = default;
};

Answers AskAll() { return {OnWindowsNT4(), OnWindows2000(), OnWindowsXP(), OnWindowsServer2003()}; }

class VersionQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override { zrsched::ForgetVersionAnswers(); }
  void TearDown() override { zrsched::ForgetVersionAnswers(); }
};

TEST_F(VersionQueriesTest, ThisPlatformIsNoneOfTheFour) {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  // Whatever NT version this platform reports, it is none of the four.
  EXPECT_EQ(AskAll(), (Answers{0, 0, 0, 0}));
}

// Forcing the reported version needs the POSIX stand-in.
#ifndef _WIN32
class ForcedVersionTest : public VersionQueriesTest {
 protected:
  void TearDown() override {
    zrsched::ReportRealVersion();
    VersionQueriesTest::TearDown();
  }
};

TEST_F(ForcedVersionTest, EachVersionAnswersOnlyItsOwnQuery) {
  struct Case {
    DWORD platform, major, minor;
    Answers expected;
  };
  // The last two rows show that both the platform id and the minor number count: a non-NT 4.0 and
  // an NT 4.10 answer nothing.
  const Case cases[] = {
      {VER_PLATFORM_WIN32_NT, 4, 0, {1, 0, 0, 0}},         {VER_PLATFORM_WIN32_NT, 5, 0, {0, 1, 0, 0}},
      {VER_PLATFORM_WIN32_NT, 5, 1, {0, 0, 1, 0}},         {VER_PLATFORM_WIN32_NT, 5, 2, {0, 0, 0, 1}},
      {VER_PLATFORM_WIN32_NT, 6, 0, {0, 0, 0, 0}},         {VER_PLATFORM_WIN32_WINDOWS, 4, 0, {0, 0, 0, 0}},
      {VER_PLATFORM_WIN32_NT, 4, 10, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    zrsched::ReportVersionForTesting(c.platform, c.major, c.minor);
    // Needed because answers are kept; without it, every row would see the first row's answers.
    zrsched::ForgetVersionAnswers();
    EXPECT_EQ(AskAll(), c.expected) << c.platform << " " << c.major << "." << c.minor;
  }
}

TEST_F(ForcedVersionTest, SecondCallKeepsTheFirstAnswer) {
  zrsched::ReportVersionForTesting(VER_PLATFORM_WIN32_NT, 5, 1);
  EXPECT_EQ(OnWindowsXP(), 1u);
  // Changing the reported version after the first query must not change that query's answer, but a
  // query not yet asked reads the new version.
  zrsched::ReportVersionForTesting(VER_PLATFORM_WIN32_NT, 4, 0);
  EXPECT_EQ(OnWindowsXP(), 1u) << "the system is asked once";
  EXPECT_EQ(OnWindowsNT4(), 1u) << "each query keeps its own answer";
}
#endif

// GetVersionExA checks dwOSVersionInfoSize, and a size that matches no version structure makes it
// fail.
TEST_F(VersionQueriesTest, WrongStructureSizeFails) {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&info));
}

}  // namespace
