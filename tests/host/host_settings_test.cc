/*
 * Checks the host settings getters and setters against the registry. Numbers and texts read back
 * as set, missing or malformed values give defaults, and some texts are stored scrambled. Two
 * tables list each number setting with its default and each text setting with whether it is
 * scrambled, so every test loops over all of them. StoredValue and StoreRaw skip the setters to
 * read or plant raw registry data. The fixture deletes the settings key under both the machine and
 * current-user roots around each test. On POSIX builds, further tests run code as another account
 * to show which settings belong to each user.
 */
#include "zrsched/host_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "support/temp_state_dir.h"
#ifndef _WIN32
#include "support/as_other_user.h"
#endif

namespace {

constexpr const char* kSettingsKey = "Software\\Quillmor\\Vardeko 1.0\\Plovisen";

// One row per number setting: the registry value name, the setter, the getter, and the value the
// getter gives when nothing is stored.
struct NumberSetting {
  const char* name;
  void (*set)(DWORD);
  DWORD (*get)();
  DWORD fallback;
};

const std::vector<NumberSetting>& NumberSettings() {
  static const std::vector<NumberSetting> settings = {
      {"ViewIcon", Interface_SetViewIcon, Interface_GetViewIcon, 1},
      {"LogOnlyErrors", Interface_SetOnlyErrors, Interface_GetOnlyErrors, 0},
      {"MailIncludeTaskName", Interface_SetMailIncludeTaskName, Interface_GetMailIncludeTaskName, 0},
      {"MailIncludeEventLog", Interface_SetMailIncludeEventLog, Interface_GetMailIncludeEventLog, 0},
      {"HKDomain", Interface_SetHKDomain, Interface_GetHKDomain, 0x00040044},
      {"HKUser", Interface_SetHKUser, Interface_GetHKUser, 0x00040055},
      {"HKPass", Interface_SetHKPass, Interface_GetHKPass, 0x00040050},
      {"MailIncludeScriptLog", Interface_SetMailIncludeScriptLog, Interface_GetMailIncludeScriptLog, 0},
      {"MailPort", Interface_SetMailPort, Interface_GetMailPort, 25},
      {"MailAuth", Interface_SetMailAuth, Interface_GetMailAuth, 0},
  };
  return settings;
}

// scrambled marks texts that are stored scrambled. Those accept only limited texts, so the
// long-text cases skip them.
struct TextSetting {
  const char* name;
  void (*set)(const CString&);
  CString (*get)();
  bool scrambled;
};

const std::vector<TextSetting>& TextSettings() {
  static const std::vector<TextSetting> settings = {
      {"MailFrom", Interface_SetMailFrom, Interface_GetMailFrom, false},
      {"MailTo", Interface_SetMailTo, Interface_GetMailTo, false},
      {"MailCC", Interface_SetMailCC, Interface_GetMailCC, false},
      {"MailSubject", Interface_SetMailSubject, Interface_GetMailSubject, false},
      {"MailBody", Interface_SetMailBody, Interface_GetMailBody, false},
      {"MailSMTP", Interface_SetMailSMTPServer, Interface_GetMailSMTPServer, true},
      {"MailUser", Interface_SetMailUsername, Interface_GetMailUsername, true},
      {"MailPass", Interface_SetMailPassword, Interface_GetMailPassword, true},
  };
  return settings;
}

// The value as the registry holds it, or "<none>".
std::string StoredValue(HKEY root, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "<none>";
  DWORD size = 0;
  std::string data;
  // The first call has no buffer and only gets the size; the second reads that many bytes, so a
  // REG_SZ value keeps its terminating NUL in the result.
  if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    data.resize(size);
    RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
  } else {
    data = "<none>";
  }
  RegCloseKey(key);
  return data;
}

void StoreRaw(const char* name, DWORD type, const std::string& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The write's result is not checked, unlike the key creation before it.
  RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

class HostSettingsTest : public ::testing::Test {
 protected:
  // On Windows the registry is the system's, one for every test: each
  // starts and ends without the settings keys.
  void SetUp() override { RemoveSettingsKeys(); }
  void TearDown() override { RemoveSettingsKeys(); }
  static void RemoveSettingsKeys() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteKeyA(root, kSettingsKey);
  }

  // A member, so each test gets its own state, made before SetUp runs and released after TearDown.
  TempStateDir state_;
};

TEST_F(HostSettingsTest, WithoutAKeyEveryGetterGivesItsDefault) {
  for (const NumberSetting& s : NumberSettings()) EXPECT_EQ(s.get(), s.fallback) << s.name;
  for (const TextSetting& s : TextSettings()) EXPECT_EQ(s.get(), "") << s.name;
}

TEST_F(HostSettingsTest, NumbersReadBackAsSet) {
  for (const NumberSetting& s : NumberSettings()) {
    // 0xFFFFFFFF is written last, so the raw check below sees four 0xFF bytes; together the values
    // show the whole DWORD range survives.
    for (DWORD value : {0u, 7u, 0xFFFFFFFFu}) {
      s.set(value);
      EXPECT_EQ(s.get(), value) << s.name;
    }
    // ViewIcon is the only number expected under the current user; every other number goes to the
    // machine key.
    EXPECT_EQ(StoredValue(s.name == std::string("ViewIcon") ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, s.name),
              std::string(4, '\xFF'))
        << s.name;
  }
}

TEST_F(HostSettingsTest, NumberValuesOfOtherSizes) {
  // The two bytes 0x19, 0x02 read little-endian as 0x0219, which is 537.
  StoreRaw("MailPort", REG_BINARY, std::string("\x19\x02", 2));
  EXPECT_EQ(Interface_GetMailPort(), 0x0219u) << "fewer bytes leave the upper bytes 0";
  // Eight bytes do not fit a DWORD, so the getter falls back to 25.
  StoreRaw("MailPort", REG_BINARY, std::string(8, '\x01'));
  EXPECT_EQ(Interface_GetMailPort(), 25u) << "a longer value gives the default";
}

TEST_F(HostSettingsTest, TextsReadBackWholeUpTo2000CharactersAndMore) {
  for (const TextSetting& s : TextSettings()) {
    // The last text is 201 characters in runs of 100, 100 and 1, which keeps it within the
    // 255-character and 127-per-byte limits the scrambler tests show. The longer texts and the
    // empty text are tried only for plain settings.
    std::vector<std::string> texts = {"x", "someone@example.org", std::string(100, 'q') + std::string(100, 'r') + "s"};
    if (!s.scrambled) texts.insert(texts.end(), {std::string(1024, 'n'), std::string(2000, 'b'), ""});
    for (const std::string& text : texts) {
      s.set(text.c_str());
      EXPECT_EQ(s.get().Str(), text) << s.name << " " << text.size();
    }
  }
}

TEST_F(HostSettingsTest, ScrambledValuesAreNotStoredInTheClear) {
  Interface_SetMailPassword("secret-password");
  const std::string stored = StoredValue(HKEY_LOCAL_MACHINE, "MailPass");
  // The stored form holds only letters, digits, '+' and '/', and its last byte is the NUL of the
  // REG_SZ value.
  EXPECT_EQ(stored.find("secret"), std::string::npos);
  EXPECT_EQ(stored.back(), '\0');
  EXPECT_EQ(stored.find_first_not_of("0123456789+/abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            stored.size() - 1);
}

TEST_F(HostSettingsTest, ScrambledValuesPastTheLimitsAreStoredEmpty) {
  // 257 characters, 129 characters with one byte 128 times, and the empty text are all beyond what
  // the scrambler packs. Each case first stores a valid value, so the checks show the setter
  // replaces it with an empty string instead of leaving it.
  for (const std::string& text : {std::string(256, 'a') + "b", std::string(128, 'a') + "b", std::string()}) {
    Interface_SetMailSMTPServer("old.example.org");
    Interface_SetMailSMTPServer(text.c_str());
    EXPECT_EQ(StoredValue(HKEY_LOCAL_MACHINE, "MailSMTP"), std::string(1, '\0')) << text.size();
    EXPECT_EQ(Interface_GetMailSMTPServer(), "");
  }
}

TEST_F(HostSettingsTest, StoredTextsThatDoNotUnscrambleReadEmpty) {
  Interface_SetMailUsername("user");
  // A valid scrambled form; the "cut short" case keeps only its first three characters.
  const std::string good = StoredValue(HKEY_LOCAL_MACHINE, "MailUser");
  struct Case {
    const char* why;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"a character outside the alphabet", "ab cd" + std::string(1, '\0')},
      {"cut short", good.substr(0, 3) + std::string(1, '\0')},
      {"empty", std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    StoreRaw("MailUser", REG_SZ, c.stored);
    EXPECT_EQ(Interface_GetMailUsername(), "") << c.why;
  }
}

// Switching to another account needs the POSIX stand-in's accounts.
#ifndef _WIN32
class UnprivilegedSettingsTest : public HostSettingsTest {
 protected:
  void SetUp() override {
    // Acting as another account needs root; the state directory is opened to everyone so that
    // account can reach it.
    if (!CanSwitchUser()) GTEST_SKIP() << "needs root to act as another account";
    state_.OpenToEveryone();
  }
};

TEST_F(UnprivilegedSettingsTest, ViewIconBelongsToEachUser) {
  Interface_SetViewIcon(0);
  Interface_SetMailPort(2525);
  // RunAsNobody runs the lambda as another account and returns its result: 0 on success, 1 when
  // that account did not see the default 1, and 2 when its own change did not read back.
  int answer = RunAsNobody([] {
    if (Interface_GetViewIcon() != 1) return 1;
    Interface_SetViewIcon(5);
    return Interface_GetViewIcon() == 5 ? 0 : 2;
  });
  EXPECT_EQ(answer, 0);
  // The other account's 5 did not reach this one, which keeps its 0.
  EXPECT_EQ(Interface_GetViewIcon(), 0u);
}

TEST_F(UnprivilegedSettingsTest, CallerWhoMayNotWriteTheMachineGetsDefaultsAndChangesNothing) {
  Interface_SetMailPort(2525);
  Interface_SetMailFrom("admin@example.org");
  // The other account does not see the values written as root: it gets the port default 25 and an
  // empty sender. Its write of 99 is dropped, as the 2525 check after it shows.
  int answer = RunAsNobody([] {
    Interface_SetMailPort(99);
    if (Interface_GetMailPort() != 25) return 1;
    return Interface_GetMailFrom() == "" ? 0 : 2;
  });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Interface_GetMailPort(), 2525u);
}
#endif

}  // namespace
