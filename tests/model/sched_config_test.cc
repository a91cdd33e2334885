/*
 * Checks CSchedConfig through its public accessors. It covers the defaults, the signed decimal
 * text of unsigned fields, how copy construction and assignment treat the holiday and mail task
 * lists, and the text form of both lists, where every entry is followed by kSep. The two Entries
 * helpers flatten a CStringArray or a CStringList into a std::vector, so a whole list compares in
 * one EXPECT_EQ.
 */
#include "zrsched/sched_config.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the entries in index order, 0 to GetSize() - 1.
std::vector<CString> Entries(const CStringArray& array) {
  std::vector<CString> entries;
  for (int i = 0; i < array.GetSize(); ++i) entries.push_back(array[i]);
  return entries;
}

// GetNext returns the entry at pos and moves pos on, and pos becomes null after the tail, so an
// empty list yields an empty vector.
std::vector<CString> Entries(const CStringList& list) {
  std::vector<CString> entries;
  for (POSITION pos = list.GetHeadPosition(); pos;) entries.push_back(list.GetNext(pos));
  return entries;
}

// Separator written after every entry, the last one included: three entries give three separators.
const char kSep = '\xA0';

}  // namespace

TEST(CSchedConfig, DefaultsAndDecimalText) {
  CSchedConfig config;
  EXPECT_EQ(config.GetIcone(), 1u);
  EXPECT_EQ(config.GetDelai(), 2u);
  EXPECT_EQ(config.GetTimeout(), 10u);
  EXPECT_EQ(config.GetMailPort(), 25u);
  EXPECT_EQ(config.GetMailAuth(), 0);
  EXPECT_EQ(config.GetMailNotificationType(), 0u);
  EXPECT_EQ(config.GetDefUser(), "");
  EXPECT_EQ(config.GetStrMailPort(), "25");
  EXPECT_EQ(config.GetHolidayList().GetCount(), 0);
  EXPECT_EQ(config.GetMailTaskList().GetSize(), 0);
  // All 32 bits set; the text getters read the bits as a signed int, so this prints as -1.
  config.SetTimeout(4294967295u);
  config.SetMailAuth(-3);
  EXPECT_EQ(config.GetStrTimeout(), "-1");
  EXPECT_EQ(config.GetStrMailAuth(), "-3");
}

TEST(CSchedConfig, CopyConstructorLeavesTheListsEmptyButAssignmentCopiesThem) {
  // The checks below pin some positions: the third string is the password, 587 the mail port and
  // the last argument the notification type.
  CSchedConfig source(3, 4, 5, "user", "dom", "pass", "smtp", 587, 1, "mu", "mp", 2);
  source.GetMailTaskList().Add("T1");
  strListDate holidays;
  holidays.AddTail("25/12/2006");
  source.SetHolidayList(holidays);

  // Copy construction carries the scalar fields over, while the text of both lists comes out
  // empty.
  const CSchedConfig copy(source);
  EXPECT_EQ(copy.GetDefPass(), "pass");
  EXPECT_EQ(copy.GetMailPort(), 587u);
  EXPECT_EQ(copy.GetMailNotificationType(), 2u);
  CString text;
  copy.GetHolidayListToString(text);
  EXPECT_EQ(text, "");
  copy.GetMailTaskListToString(text);
  EXPECT_EQ(text, "");

  CSchedConfig assigned;
  assigned = source;
  EXPECT_EQ(assigned.GetMailUser(), "mu");
  EXPECT_EQ(Entries(assigned.GetMailTaskList()), std::vector<CString>{"T1"});
  EXPECT_EQ(Entries(assigned.GetHolidayList()), std::vector<CString>{"25/12/2006"});
  // Self-assignment through a const reference must leave the single mail task in place.
  const CSchedConfig& itself = assigned;
  assigned = itself;
  EXPECT_EQ(assigned.GetMailTaskList().GetSize(), 1);
}

TEST(CSchedConfig, ListsRoundTripThroughTheirTextForm) {
  CSchedConfig config;
  config.GetMailTaskList().Add("1");
  config.GetMailTaskList().Add("23");
  config.GetMailTaskList().Add("456");
  CString text;
  config.GetMailTaskListToString(text);
  EXPECT_EQ(text, CString("1") + kSep + "23" + kSep + "456" + kSep);
  config.GetMailTaskList().RemoveAll();
  config.SetMailTaskListFromString(text);
  EXPECT_EQ(Entries(config.GetMailTaskList()), (std::vector<CString>{"1", "23", "456"}));
  // Empty text leaves the list as it was, so the three entries read back above remain.
  config.SetMailTaskListFromString("");
  EXPECT_EQ(config.GetMailTaskList().GetSize(), 3);
}

TEST(CSchedConfig, TextToListDropsTheLastCharacterAndKeepsEmptyPieces) {
  struct Case {
    CString text;
    std::vector<CString> entries;
  };
  // Parsing drops the final character whatever it is, then splits on kSep and keeps empty pieces:
  // "ab" loses its b and gives "a", and a lone kSep gives one empty entry.
  const Case cases[] = {
      {"ab", {"a"}},
      {CString(kSep), {""}},
      {CString(kSep, 2), {"", ""}},
      {CString("a") + kSep + kSep + "b" + kSep, {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    CSchedConfig config;
    config.SetHolidayListFromString(c.text);
    EXPECT_EQ(Entries(config.GetHolidayList()), c.entries) << c.text.GetString();
    config.SetMailTaskListFromString(c.text);
    EXPECT_EQ(Entries(config.GetMailTaskList()), c.entries) << c.text.GetString();
  }
}

// GetHolidayList hands out a copy, so the entry added to it never reaches the text form, while the
// mail task list comes back by reference and its added entry shows.
TEST(CSchedConfig, HolidayListIsHandedOutAsACopyAndMailListByReference) {
  CSchedConfig config;
  config.GetHolidayList().AddTail("01/01/2007");
  CString text;
  config.GetHolidayListToString(text);
  EXPECT_EQ(text, "");
  config.GetMailTaskList().Add("x");
  config.GetMailTaskListToString(text);
  EXPECT_EQ(text, CString("x") + kSep);
}
