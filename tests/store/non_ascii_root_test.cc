// A root folder whose name is outside ASCII. The settings file is reached
// through wide paths (the compound-file calls take no others) and the
// last-run file through 8-bit ones, so both conversions must read the name
// in the same code page for the two files to share their folder.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/globals.h"
#include "platform/ansi_text.h"
#include "platform/path_separators.h"
#include "platform/whole_file.h"
#include "store/store_test_support.h"
#include "zrsched/config_store.h"
#include "zrsched/directories.h"

namespace zrsched::testing {
namespace {

// The euro sign in the ANSI code page (0x80 in Windows-1252), or nothing
// where the code page has none. The stand-ins read 8-bit text as ISO
// 8859-1, where the byte 0x80 is a character of its own, as good a test.
std::optional<std::string> EuroSign() {
#ifdef _WIN32
  char bytes[8];
  BOOL defaulted = FALSE;
  const int length =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"\u20AC", 1, bytes, sizeof bytes, nullptr, &defaulted);
  if (length <= 0 || defaulted) return std::nullopt;
  return std::string(bytes, static_cast<size_t>(length));
#else
  return "\x80";
#endif
}

TEST_F(StoreTest, RootOutsideAsciiHoldsTheSettingsAndTheLastRunsTogether) {
  const std::optional<std::string> euro = EuroSign();
  if (!euro) GTEST_SKIP() << "the ANSI code page has no euro sign";
#ifdef _WIN32
  EXPECT_EQ(AnsiToWide(euro->c_str()), WideText(L"\u20AC"));
  EXPECT_EQ(WideToAnsi(L"\u20AC"), CString(*euro));
#endif
  const CString root = CString(root_.string()) + "\\root" + euro->c_str() + "E";
  ASSERT_TRUE(CreateDirectoryA(ToHostPath(root).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(ToHostPath(root + "\\Config").c_str(), nullptr));
  g_szZEDORIR = root + "\\Config\\ZrSched.par";
  g_sLastRunDat = root + "\\Config\\LastRun.dat";

  WriteSampleSettings();
  FileState state;
  EXPECT_EQ(StateOfFile(ToHostPath(g_szZEDORIR), &state), FileOutcome::kDone);
  EXPECT_EQ(StateOfFile(ToHostPath(g_sLastRunDat), &state), FileOutcome::kDone);
  CTaskConfig task;
  ASSERT_EQ(ConfigReadTask(2, task), 0u);
  EXPECT_EQ(task.GetName(), "second");
  EXPECT_EQ(task.LastRunValue, 7);
  CSchedConfig config;
  ASSERT_EQ(ConfigReadScheduler(config), 0u);
  EXPECT_EQ(config.GetMailServer(), "mail.example.org");
}

}  // namespace
}  // namespace zrsched::testing
