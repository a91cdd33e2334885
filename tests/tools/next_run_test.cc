// The next run as the program explains it: due now at a run time, the
// monthly "run at once" read against the last run, tasks that do not or
// can never run, and several runs ahead.

#include <gtest/gtest.h>

#include <optional>

#include "program_runner.h"
#include "support/scoped_tz.h"

namespace zrcli_test {
namespace {

// One scenario: the schedule options of the task, an optional recorded last run, the arguments
// given to next, the exact text it prints, and the zone the program runs in.
struct NextCase {
  const char* what;
  std::vector<std::string> task;  // options of "task add"
  std::optional<std::string> ran_at;
  std::vector<std::string> next;  // arguments after "next 1"
  std::string expected;           // what "next" prints
  const char* zone = "UTC";       // the program's time zone
};

TEST(NextRun, IsExplainedForEveryKindOfAnswer) {
  // every_hour leaves the excluded days at the program's default, while hourly and monthly clear
  // them with none.
  const std::vector<std::string> every_hour = {"--start", "01/03/2006 08:00", "--every", "1h"};
  const std::vector<std::string> hourly = {"--start", "01/03/2006 08:00", "--every", "1h", "--exclude-days", "none"};
  const std::vector<std::string> monthly = {"--start", "15/03/2006 10:00", "--every-months",
                                            "1",       "--exclude-days",   "none"};
  // In Europe/Berlin the clock jumps from 02:00 to 03:00 on 28/03/2027, so that day's 02:30 does
  // not exist and the expected run is at 03:30.
  const std::vector<std::string> daily_half_past_two = {"--start", "01/03/2027 02:30", "--every", "1d"};
  // Takes options by value and returns the copy with more appended.
  auto with = [](std::vector<std::string> options, std::initializer_list<std::string> more) {
    options.insert(options.end(), more);
    return options;
  };
  // The first number printed is the seconds from --now to the run. From 20/05 11:00 to 15/06 10:00
  // is 26 days less an hour, 2242800. From 11:30 to 14:00 is 9000. Starting on the 31st, April's
  // run falls on 01/05 (30 days, 2592000), the next on 31/05 (5184000), and June's on 01/07 (91
  // days, 7862400). After the moved Berlin run, 03:30 to 02:30 the next day is 23 h, 82800.
  const NextCase cases[] = {
      {"exactly at a run time",
       hourly,
       std::nullopt,
       {"--now", "01/03/2006 11:00"},
       "0 01/03/2006 11:00:00 (due now)\n"},
      {"at a run time that has run",
       hourly,
       "01/03/2006 11:00",
       {"--now", "01/03/2006 11:00"},
       "3600 01/03/2006 12:00:00\n"},
      {"monthly, this month's run not yet done",
       monthly,
       std::nullopt,
       {"--now", "20/05/2006 11:00"},
       "0 15/05/2006 10:00:00 (due now)\n"},
      {"monthly, this month's run done",
       monthly,
       "15/05/2006 10:00",
       {"--now", "20/05/2006 11:00"},
       "2242800 15/06/2006 10:00:00\n"},
      {"monthly, an earlier run only",
       monthly,
       "15/04/2006 10:00",
       {"--now", "20/05/2006 11:00"},
       "0 15/05/2006 10:00:00 (due now)\n"},
      {"monthly, before this month's day",
       monthly,
       std::nullopt,
       {"--now", "10/05/2006 10:00"},
       "432000 15/05/2006 10:00:00\n"},
      {"several runs around an excluded span",
       with(hourly, {"--exclude-hours", "12:00-13:59:59"}),
       std::nullopt,
       {"--now", "01/03/2006 11:30", "--count", "3"},
       "9000 01/03/2006 14:00:00\n12600 01/03/2006 15:00:00\n16200 01/03/2006 16:00:00\n"},
      {"the 31st in shorter months",
       {"--start", "31/01/2006 10:00", "--every-months", "1", "--exclude-days", "none"},
       std::nullopt,
       {"--now", "01/04/2006 10:00", "--count", "3"},
       "2592000 01/05/2006 10:00:00\n5184000 31/05/2006 10:00:00\n7862400 01/07/2006 10:00:00\n"},
      {"inactive",
       with(hourly, {"--inactive"}),
       std::nullopt,
       {"--now", "01/03/2006 11:30"},
       "task 1 is inactive: it does not run (zrsched task enable 1)\n"},
      {"every week day excluded",
       with(every_hour, {"--exclude-days", "mon,tue,wed,thu,fri,sat,sun"}),
       std::nullopt,
       {"--now", "01/03/2006 11:30"},
       "task 1 will never run: every week day is excluded\n"},
      {"its time of day excluded",
       {"--start", "01/03/2006 12:30", "--every", "1d", "--exclude-days", "none", "--exclude-hours", "12:00-13:00"},
       std::nullopt,
       {"--now", "01/03/2006 11:30"},
       "task 1 will never run: its excluded days, hours and holidays leave no run within ten years\n"},
      {"at a run a forward clock change moved past the gap",
       daily_half_past_two,
       std::nullopt,
       {"--now", "28/03/2027 03:30"},
       "0 28/03/2027 03:30:00 (due now)\n",
       "Europe/Berlin"},
      {"after that moved run ran",
       daily_half_past_two,
       "28/03/2027 03:30",
       {"--now", "28/03/2027 03:30"},
       "82800 29/03/2027 02:30:00\n",
       "Europe/Berlin"},
      {"once, start passed",
       {"--start", "01/03/2006 08:00", "--once"},
       std::nullopt,
       {"--now", "01/03/2006 11:30"},
       "task 1 runs once and its start has passed\n"},
  };
  // Unless a case is about a clock change, the program runs in UTC, so
  // that no change comes between the times of a case.
  for (const NextCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own zone, runner and settings root, so the task is always id 1 and no
    // last run carries over from another case.
    ScopedTz zone(c.zone);
    ProgramRunner runner;
    ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
    std::vector<std::string> add = {"task", "add", "--path", "/usr/bin/true"};
    add.insert(add.end(), c.task.begin(), c.task.end());
    ASSERT_EQ(runner.Run(add).status, 0);
    // The recorded last run decides whether a run time at or before --now is still due: compare
    // the first two cases, and the three monthly ones.
    if (c.ran_at) {
      ASSERT_EQ(runner.Run({"task", "ran", "1", "--at", *c.ran_at}).status, 0);
    }
    std::vector<std::string> next = {"next", "1"};
    next.insert(next.end(), c.next.begin(), c.next.end());
    // The output is the whole text, so both the seconds and the formatted time must match exactly.
    ProgramResult result = runner.Run(next);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.expected);
  }
}

// A schedule that leaves no possible run is still stored. Its id goes to standard output and the
// warning to standard error, and disable and enable then switch the active state seen by list and
// show.
TEST(NextRun, ATaskThatCanNeverRunIsStoredWithAWarningAndEnableDisableSwitchIt) {
  ProgramRunner runner;
  ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
  ProgramResult added = runner.Run(
      {"task", "add", "--path", "/usr/bin/true", "--every", "1h", "--exclude-days", "mon,tue,wed,thu,fri,sat,sun"});
  EXPECT_EQ(added.status, 0);
  EXPECT_EQ(added.out, "1\n");
  EXPECT_NE(added.err.find("warning: task 1 will never run: every week day is excluded"), std::string::npos)
      << added.err;
  EXPECT_EQ(runner.Run({"task", "disable", "1"}).out, "task 1 disabled\n");
  EXPECT_NE(runner.Run({"task", "list"}).out.find("inactive"), std::string::npos);
  EXPECT_EQ(runner.Run({"task", "enable", "1"}).out, "task 1 enabled\n");
  // The spaces match the aligned value column of task show.
  EXPECT_NE(runner.Run({"task", "show", "1"}).out.find("active           yes"), std::string::npos);
}

}  // namespace
}  // namespace zrcli_test
