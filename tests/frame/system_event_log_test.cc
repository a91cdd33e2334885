// LogEvent on Windows writes into the system's own event log. Where that
// log can be read back, each entry is checked there; Wine keeps no readable
// log, so there the calls only run.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "zrsched/frame.h"

namespace {

struct Entry {
  WORD type;
  DWORD id;
  std::vector<std::string> strings;
};

std::optional<Entry> EntryOf(const EVENTLOGRECORD& record) {
  const char* source = reinterpret_cast<const char*>(&record + 1);
  if (std::strcmp(source, "ZIRivurirez") != 0) return std::nullopt;
  Entry entry{record.EventType, record.EventID, {}};
  const char* text = reinterpret_cast<const char*>(&record) + record.StringOffset;
  for (WORD i = 0; i < record.NumStrings; ++i, text += std::strlen(text) + 1) entry.strings.emplace_back(text);
  return entry;
}

// The newest entry of the scheduler's source in the application log; none
// when the log cannot be read.
std::optional<Entry> NewestEntry() {
  HANDLE log = OpenEventLogA(nullptr, "Application");
  if (!log) return std::nullopt;
  std::vector<BYTE> buffer(0x10000);
  DWORD read = 0;
  DWORD needed = 0;
  std::optional<Entry> newest;
  if (ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(),
                    static_cast<DWORD>(buffer.size()), &read, &needed)) {
    for (DWORD offset = 0; offset < read && !newest;) {
      const auto* record = reinterpret_cast<const EVENTLOGRECORD*>(buffer.data() + offset);
      newest = EntryOf(*record);
      offset += record->Length;
    }
  }
  CloseEventLog(log);
  return newest;
}

TEST(SystemEventLogTest, EachEntryKeepsItsTypeIdAndStrings) {
  const std::string mark = "run " + std::to_string(GetTickCount64());
  struct Case {
    WORD type;
    DWORD id;
    const char* second;
  };
  const Case cases[] = {
      {EVENTLOG_ERROR_TYPE, 105, "two"},
      {EVENTLOG_WARNING_TYPE, 110, nullptr},
      {EVENTLOG_INFORMATION_TYPE, 101, "three"},
  };
  bool readable = true;
  for (const Case& c : cases) {
    LogEvent(c.type, c.id, mark.c_str(), c.second, nullptr);
    const std::optional<Entry> entry = NewestEntry();
    readable = readable && entry.has_value();
    if (!entry) continue;
    EXPECT_EQ(entry->type, c.type) << c.id;
    EXPECT_EQ(entry->id, c.id);
    std::vector<std::string> strings = {mark};
    if (c.second) strings.emplace_back(c.second);
    EXPECT_EQ(entry->strings, strings) << c.id;
  }
  if (!readable) GTEST_SKIP() << "this system's event log cannot be read back";
}

}  // namespace
