/*
 * Checks CTaskConfig: the defaults of a new task, the signed decimal text of its unsigned fields,
 * atoi-style parsing of the global holidays flag, the setters that take a pointer, copy and
 * assignment, and the full constructor. A new task reports FREQ_ONCE and excludes days 1 and 7
 * through its EXCLUSIONS. The pointer setters store a copy of the pointed-to record and skip null.
 * Copies carry LastRunTime and LastRunValue along with their own holiday list.
 */
#include "zrsched/task_config.h"

#include <gtest/gtest.h>

#include "support/scoped_tz.h"

TEST(CTaskConfig, DefaultsDescribeAnActiveOnceTaskThatSkipsWeekEnds) {
  // The default LastRunTime is compared with a local CTime, so the zone is pinned.
  ScopedTz tz("Europe/Paris");
  CTaskConfig task;
  EXPECT_EQ(task.GetName(), "TASK");
  EXPECT_EQ(task.GetPath(), ".\\");
  EXPECT_EQ(task.GetDir(), ".\\");
  EXPECT_EQ(task.GetArgLine(), "");
  EXPECT_EQ(task.GetDateHour(), "");
  EXPECT_EQ(task.GetIsActive(), 1u);
  EXPECT_EQ(task.GetCurrSession(), 1u);
  EXPECT_EQ(task.GetWindMode(), 1u);
  EXPECT_EQ(task.GetScreenSaver(), 1u);
  for (unsigned zero : {task.GetIsRob(), task.GetIsInteractive(), task.GetLanceTask(), task.GetWaitFinish(),
                        task.GetRap(), task.GetTypeRap(), task.GetModeRap(), task.GetGlobalHolidaysFlag()}) {
    EXPECT_EQ(zero, 0u);
  }
  EXPECT_EQ(task.GetFreq().GetFreqType(), FREQ_ONCE);
  EXPECT_EQ(task.GetExclus().CheckOutDay(1), 1);
  EXPECT_EQ(task.GetExclus().CheckOutDay(7), 1);
  EXPECT_EQ(task.LastRunValue, -1);
  EXPECT_EQ(task.LastRunTime, CTime(1970, 3, 19, 22, 15, 0));
}

TEST(CTaskConfig, DecimalTextReadsTheBitsAsSigned) {
  CTaskConfig task;
  // 4294967295 has every bit set and prints as -1; 2147483648 is 2^31 and prints as the lowest
  // int.
  task.SetLance(4294967295u);
  task.SetWndMode(1);
  task.SetWaitTime(2147483648u);
  task.SetScriptRap(25);
  EXPECT_EQ(task.GetStrLance(), "-1");
  EXPECT_EQ(task.GetStrWndMode(), "1");
  EXPECT_EQ(task.GetStrWaitTime(), "-2147483648");
  EXPECT_EQ(task.GetScrRap(), "25");
  EXPECT_EQ(task.GetStrGlobalHolidaysFlag(), "0");
  EXPECT_EQ(task.GetStrIsActive(), "1");
}

TEST(CTaskConfig, GlobalHolidaysFlagFromStringReadsAsAtoi) {
  struct Case {
    const char* text;
    unsigned flag;
  };
  // Leading blanks and a sign are accepted, and parsing stops at the first non-digit. Text without
  // digits gives 0, -1 becomes all bits set, and a value past the int range stops at 2147483647.
  const Case cases[] = {{"2x", 2}, {"abc", 0}, {" 7", 7}, {"", 0}, {"-1", 4294967295u}, {"+5", 5},
                        {"\t\n12", 12}, {"99999999999", 2147483647u}};
  for (const Case& c : cases) {
    CTaskConfig task;
    task.SetGlobalHolidaysFlagFromString(c.text);
    EXPECT_EQ(task.GetGlobalHolidaysFlag(), c.flag) << '"' << c.text << '"';
  }
}

TEST(CTaskConfig, PointerSettersCopyAndIgnoreNull) {
  CTaskConfig task;
  // Null arguments are skipped, so the default frequency remains.
  task.SetFreq(nullptr);
  task.SetExclus(nullptr);
  task.SetHours(nullptr);
  task.SetWeek(nullptr);
  EXPECT_EQ(task.GetFreq().GetFreqType(), FREQ_ONCE);
  FREQUENCE hourly(0, 0, repeter_jour(0, 1, 0, 0), repeter_mois(0));
  task.SetFreq(&hourly);
  // Changed after SetFreq; the task holds its own copy, so its period stays one hour, 3600 s.
  hourly.dayRepeat.hours = 5;
  EXPECT_EQ(task.GetFreq().GetSec(), 3600u);
  EXCLUSIONS exclusions;
  exclusions.Fetes.AddTail("01/05/2006");
  task.SetExclus(&exclusions);
  // Emptying the caller's list afterwards does not reach the task's copy.
  exclusions.Fetes.RemoveAll();
  CString may_day("01/05/2006");
  EXPECT_EQ(task.GetExclus().CheckFetes(may_day), 1);
  semaine none(0, 0, 0, 0, 0, 0, 0);
  // SetWeek and SetHours write into the task's exclusions: with no day set, day 1 is no longer
  // excluded.
  task.SetWeek(&none);
  EXPECT_EQ(task.GetExclus().CheckOutDay(1), 0);
  ne_pas_entre lunch(12, 0, 0, 14, 0, 0);
  task.SetHours(&lunch);
  EXPECT_EQ(task.GetExclus().Hours.toHour, 14u);
}

TEST(CTaskConfig, CopiesCarryTheLastRunMembers) {
  CTaskConfig task;
  task.SetName("backup");
  task.LastRunTime = CTime(123456);
  task.LastRunValue = 7;
  task.GetExclus().Fetes.AddTail("14/07/2006");
  const CTaskConfig copy(task);
  CTaskConfig assigned;
  assigned = task;
  // Emptying the source after copying shows that each copy owns its holiday list.
  task.GetExclus().Fetes.RemoveAll();
  for (const CTaskConfig* other : {&copy, static_cast<const CTaskConfig*>(&assigned)}) {
    EXPECT_EQ(other->GetName(), "backup");
    EXPECT_EQ(other->LastRunTime.GetTime(), 123456);
    EXPECT_EQ(other->LastRunValue, 7);
    EXPECT_EQ(other->Exclus.Fetes.GetCount(), 1);
  }
}

TEST(CTaskConfig, ConstructorStoresEveryArgument) {
  // The checks pin some positions: the second string is the argument line, 8 the report mode, the
  // next string the script name, then 0 the screen saver flag and 9 the global holidays flag.
  // LastRunValue is not an argument and stays -1.
  const CTaskConfig task("n", 1, "p", "a", "d", 1, 0, "05/03/2006 14:30", FREQUENCE(), "u", "dom", "pw", 2, 3, 4, 5,
                         6, 7, 8, "s", EXCLUSIONS(), 0, 9);
  EXPECT_EQ(task.GetArgLine(), "a");
  EXPECT_EQ(task.GetSpecUser(), "u");
  EXPECT_EQ(task.GetSpecDom(), "dom");
  EXPECT_EQ(task.GetSpecPass(), "pw");
  EXPECT_EQ(task.GetDateHour(), "05/03/2006 14:30");
  EXPECT_EQ(task.GetModeRap(), 8u);
  EXPECT_EQ(task.GetScrName(), "s");
  EXPECT_EQ(task.GetScreenSaver(), 0u);
  EXPECT_EQ(task.GetGlobalHolidaysFlag(), 9u);
  EXPECT_EQ(task.LastRunValue, -1);
}
