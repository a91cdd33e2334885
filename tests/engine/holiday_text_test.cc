/*
 * Checks how a task's holiday list turns into text and back. GetFeteDate writes each entry
 * followed by a separator. SetFeteDate splits such text into a new list that replaces the old one,
 * unless the text is empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zrsched/task_config.h"

namespace {

const char kSep = '\xA0';

// Copies the entries in stored order, so whole lists compare with EXPECT_EQ, duplicates included.
std::vector<CString> Holidays(const CTaskConfig& task) {
  std::vector<CString> entries;
  for (POSITION pos = task.Exclus.Fetes.GetHeadPosition(); pos;) entries.push_back(task.Exclus.Fetes.GetNext(pos));
  return entries;
}

}  // namespace

TEST(HolidayText, JoinsEachEntryWithATrailingSeparator) {
  CTaskConfig task;
  CString text("stale");
  // An empty list still overwrites the text, leaving it empty.
  task.GetFeteDate(text);
  EXPECT_EQ(text, "");
  task.Exclus.Fetes.AddTail("05/03/2006");
  task.Exclus.Fetes.AddTail("25/12/2006");
  task.GetFeteDate(text);
  // Two ten-character dates plus a separator after each: 10 + 1 + 10 + 1 = 22.
  EXPECT_EQ(text.GetLength(), 22);
  EXPECT_EQ(text, CString("05/03/2006") + kSep + "25/12/2006" + kSep);
}

TEST(HolidayText, RoundTripKeepsOrderDuplicatesAndLengths) {
  CTaskConfig task;
  for (const char* date : {"05/03/2006", "1/1/2007", "05/03/2006"}) task.Exclus.Fetes.AddTail(date);
  CString text;
  task.GetFeteDate(text);
  CTaskConfig other;
  other.SetFeteDate(text);
  EXPECT_EQ(Holidays(other), Holidays(task));
}

TEST(HolidayText, SplitFollowsTheTextFormRules) {
  struct Case {
    CString text;
    std::vector<CString> entries;
  };
  const Case cases[] = {
      {"05/03/2006", {"05/03/200"}},
      {CString(kSep), {""}},
      {CString(kSep, 2), {"", ""}},
  };
  for (const Case& c : cases) {
    CTaskConfig task;
    task.Exclus.Fetes.AddTail("old");
    // The "old" entry is gone in every case, so setting text replaces the list; one separator
    // gives one empty entry, two give two.
    task.SetFeteDate(c.text);
    EXPECT_EQ(Holidays(task), c.entries);
  }
}

TEST(HolidayText, EmptyTextKeepsTheList) {
  CTaskConfig task;
  task.Exclus.Fetes.AddTail("05/03/2006");
  task.SetFeteDate("");
  EXPECT_EQ(Holidays(task), std::vector<CString>{"05/03/2006"});
}
