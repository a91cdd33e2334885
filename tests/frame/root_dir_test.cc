/*
 * Checks how the two root-directory getters read the AppDir value under a machine registry key.
 * Each case makes a fresh TempStateDir, stores a value with StoreAppDir, then expects both getters
 * to give the same text. Texts of up to 259 characters come back exactly as stored. A missing
 * value, an absent value or one that is too long gives an empty root. QueryRegistryString fails
 * when the value with its terminator is larger than the size it is given.
 */
#include "frame/root_dir.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_state_dir.h"
#include "zrsched/frame.h"

namespace {

constexpr const char* kRootDirKey = "Software\\Quillmor\\Vardeko\\1.0";

// Writes the bytes exactly as given, so the caller decides whether a terminating NUL is part of
// the value. A failed ASSERT here returns only from this helper, not from the test.
void StoreAppDir(const std::string& bytes, DWORD type = REG_SZ) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRootDirKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "AppDir", 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

std::string WithNul(const std::string& text) { return text + '\0'; }

TEST(RootDirTest, StoredTextComesBackUnchanged) {
  struct Case {
    std::string stored;
    DWORD type;
    std::string expected;
  };
  // 259 characters plus the NUL make 260 bytes and still read back; the next test shows that 260
  // characters are refused.
  const std::string longest(259, 'd');
  const std::vector<Case> cases = {
      {WithNul("C:\\Zr\\"), REG_SZ, "C:\\Zr\\"},
      {WithNul("C:\\Zr"), REG_SZ, "C:\\Zr"},
      {WithNul("  /opt/zr/  "), REG_SZ, "  /opt/zr/  "},
      {WithNul(longest), REG_SZ, longest},
      {std::string("C:\\A\0C:\\B\0", 10), REG_MULTI_SZ, "C:\\A"},
      {"NoTerminator", REG_BINARY, "NoTerminator"},
      {WithNul(""), REG_SZ, ""},
  };
  for (const Case& c : cases) {
    // Each case needs its own state, since the no-key case below relies on nothing being left from
    // earlier cases.
    TempStateDir state;
    StoreAppDir(c.stored, c.type);
    EXPECT_EQ(GetSchedulerRootDir(), c.expected.c_str()) << c.expected;
    EXPECT_EQ(GetVardekoRootDir(), c.expected.c_str()) << c.expected;
  }
}

TEST(RootDirTest, UnreadableValueGivesAnEmptyRoot) {
  struct Case {
    const char* why;
    std::string stored;  // empty: nothing stored at all
  };
  const std::vector<Case> cases = {
      {"no key", ""},
      {"260 characters do not fit with their terminator", WithNul(std::string(260, 'd'))},
      {"far too long", WithNul(std::string(5000, 'd'))},
  };
  for (const Case& c : cases) {
    TempStateDir state;
    if (!c.stored.empty()) StoreAppDir(c.stored);
    EXPECT_TRUE(GetSchedulerRootDir().IsEmpty()) << c.why;
    EXPECT_TRUE(GetVardekoRootDir().IsEmpty()) << c.why;
  }
}

TEST(RootDirTest, KeyWithoutTheValueGivesAnEmptyRoot) {
  TempStateDir state;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRootDirKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Starts non-empty, so the check is only about the false result; whether out is changed is not
  // tested.
  CString out("stale");
  EXPECT_FALSE(zrsched::QueryRegistryString(HKEY_LOCAL_MACHINE, kRootDirKey, "AppDir", out, 260));
  EXPECT_TRUE(GetSchedulerRootDir().IsEmpty());
}

TEST(RootDirTest, QueryRegistryStringHonoursItsBufferSize) {
  TempStateDir state;
  // Ten bytes are needed: a size of 10 holds them, and 9 makes the query fail.
  StoreAppDir(WithNul("abcdefghi"));  // 10 bytes with the terminator
  CString out;
  EXPECT_TRUE(zrsched::QueryRegistryString(HKEY_LOCAL_MACHINE, kRootDirKey, "AppDir", out, 10));
  EXPECT_EQ(out, "abcdefghi");
  EXPECT_FALSE(zrsched::QueryRegistryString(HKEY_LOCAL_MACHINE, kRootDirKey, "AppDir", out, 9));
}

}  // namespace
