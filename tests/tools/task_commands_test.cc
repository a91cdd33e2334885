/*
 * Tests the task, next and scheduler commands end to end: each test runs the program through
 * ProgramRunner and compares its exit status, standard output and standard error with expected
 * text. The TaskCommands fixture runs setup into the runner's root before each test, and Ok fails
 * the test on any non-zero status. The other suites build their own runner and run setup
 * themselves, once per case where each case must start from an empty task list. Usage errors are
 * expected to exit with 2, and a missing task or a missing root with 1. ScopedTz pins Europe/Paris
 * wherever printed local times or offsets are compared.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "program_runner.h"
#include "support/scoped_tz.h"

namespace zrcli_test {
namespace {

class TaskCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every later command needs the root that setup makes, so ASSERT ends the test here rather
    // than letting each step fail separately.
    ProgramResult setup = runner_.Run({"setup", "--root", runner_.RootDir()});
    ASSERT_EQ(setup.status, 0) << setup.err;
  }

  // Runs a command that must succeed and returns what it printed.
  std::string Ok(const std::vector<std::string>& args) {
    ProgramResult result = runner_.Run(args);
    // EXPECT rather than ASSERT lets the test go on and still returns the output, with the error
    // stream printed when the status is wrong.
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }

  // gtest builds a fresh fixture for each test, so each test gets its own runner and its first
  // task is numbered 1.
  ProgramRunner runner_;
};

TEST_F(TaskCommands, AddPrintsTheNewNumberAloneAndShowGivesEveryField) {
  // add prints only the new number on standard output. An ISO start such as "2006-03-01 08:00" is
  // shown back as 01/03/2006 08:00:00.
  EXPECT_EQ(Ok({"task",           "add",      "--name",          "Backup",           "--path",    "/usr/bin/backup",
                "--args",         "--full",   "--start",         "2006-03-01 08:00", "--every",   "1d2h30m",
                "--exclude-days", "sat,sun",  "--exclude-hours", "22:00-06:00",      "--holiday", "25/12/2006",
                "--holiday",      "1/1/2007", "--inactive",      "--script"}),
            "1\n");
  EXPECT_EQ(Ok({"task", "add", "--name", "Second", "--path", "/bin/second", "--every", "1d"}), "2\n");
  std::string shown = Ok({"task", "show", "1"});
  // Each stored field must appear somewhere in show's text. Times gain seconds (22:00 becomes
  // 22:00:00), and holidays are joined with ", " in the order given.
  for (const char* expected : {"Backup", "/usr/bin/backup", "--full", "01/03/2006 08:00:00", "every 1d2h30m", "sat,sun",
                               "22:00:00-06:00:00", "25/12/2006, 01/01/2007", "script"}) {
    EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in\n" << shown;
  }
  std::string json = Ok({"task", "show", "1", "--json"});
  // --inactive is stored as "active":false, and the JSON form gives the holidays as ISO dates.
  EXPECT_NE(json.find("\"active\":false"), std::string::npos) << json;
  EXPECT_NE(json.find("\"holidays\":[\"2006-12-25\",\"2007-01-01\"]"), std::string::npos) << json;
}

TEST_F(TaskCommands, EditChangesOnlyTheGivenFields) {
  Ok({"task", "add", "--name", "Report", "--path", "/bin/report", "--start", "01/03/2006 08:00", "--every", "1h"});
  // edit prints a one-line summary of the schedule it stored. The end 13:59:59 is kept to the
  // second, while the start is padded to 12:00:00.
  EXPECT_EQ(Ok({"task", "edit", "1", "--name", "Renamed", "--exclude-hours", "12:00-13:59:59"}),
            "task 1 changed: every 1h, from 01/03/2006 08:00:00; excluded: 12:00:00-13:59:59\n");
  std::string shown = Ok({"task", "show", "1"});
  EXPECT_NE(shown.find("Renamed"), std::string::npos);
  // The path and the period were not named in the edit, so they must be unchanged.
  EXPECT_NE(shown.find("/bin/report"), std::string::npos);
  EXPECT_NE(shown.find("every 1h"), std::string::npos);
  EXPECT_NE(shown.find("12:00:00-13:59:59"), std::string::npos);
}

TEST_F(TaskCommands, NextGivesTheFirstAllowedRun) {
  // Every hour from 08:00, never between 12:00 and 13:59:59: at 11:30 the
  // next allowed run is 14:00.
  Ok({"task", "add", "--path", "/bin/report", "--start", "01/03/2006 08:00", "--every", "1h", "--exclude-hours",
      "12:00-13:59:59", "--exclude-days", "none"});
  // The 12:00 and 13:00 runs fall in the excluded hours, so the next run is at 14:00. From 11:30
  // that is 2 h 30 min, or 9000 seconds. "none" clears any day exclusion, so the week day plays no
  // part.
  EXPECT_EQ(Ok({"next", "1", "--now", "01/03/2006 11:30"}), "9000 01/03/2006 14:00:00\n");
  std::string json = Ok({"next", "1", "--now", "01/03/2006 11:30", "--json"});
  EXPECT_NE(json.find("\"seconds\":9000"), std::string::npos) << json;
  std::string list = Ok({"task", "list", "--now", "01/03/2006 11:30"});
  // list shows the same next run, with the delay written for people.
  EXPECT_NE(list.find("01/03/2006 14:00:00 (in 2 h 30 min)"), std::string::npos) << list;
}

TEST_F(TaskCommands, RanRecordsTheLastRunAndRmRemovesTheTask) {
  Ok({"task", "add", "--name", "Once", "--path", "/bin/once", "--start", "01/03/2006 08:00"});
  // --value records the result of the run. A negative value is accepted.
  Ok({"task", "ran", "1", "--at", "02/03/2006 10:00:00", "--value", "-7"});
  std::string shown = Ok({"task", "show", "1"});
  EXPECT_NE(shown.find("02/03/2006 10:00:00, value -7"), std::string::npos) << shown;
  EXPECT_EQ(Ok({"task", "rm", "1"}), "task 1 removed\n");
  // A removed task counts as missing (status 1), not as bad input (status 2).
  EXPECT_EQ(runner_.Run({"task", "show", "1"}).status, 1);
  // The number freed by rm is not given again: the next task gets 2.
  EXPECT_EQ(Ok({"task", "add", "--name", "Next", "--path", "/bin/next", "--every", "1d"}), "2\n");
}

TEST_F(TaskCommands, PasswordsComeFromAFileAndAreNeverShown) {
  std::string file = runner_.Dir() + "/password";
  // The password is written to a file so that it never appears among the program's arguments.
  std::ofstream(file) << "s3cret-Word\n";
  // ".\\backup" is one backslash in C++, so the program receives .\backup.
  Ok({"task", "add", "--path", "/bin/backup", "--every", "1d", "--user", ".\\backup", "--password-file", file});
  // Joining the text, JSON and dump outputs lets one search check that the password appears in
  // none of them.
  std::string shown = Ok({"task", "show", "1"}) + Ok({"task", "show", "1", "--json"}) + Ok({"dump"});
  EXPECT_EQ(shown.find("s3cret-Word"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\"password_set\":true"), std::string::npos);
  // A password given directly on the command line is refused as a usage error.
  EXPECT_EQ(runner_.Run({"task", "add", "--password", "x"}).status, 2);
}

TEST_F(TaskCommands, BadInputGetsAClearMessageAndChangesNothing) {
  Ok({"task", "add", "--name", "Kept", "--path", "/bin/kept", "--start", "01/03/2006 08:00", "--every", "1h",
      "--holiday", "25/12/2006"});
  // state reads show and list as JSON at a fixed --now, so the next-run times are the same each
  // time unless a stored task changed.
  auto state = [&] {
    return Ok({"task", "show", "1", "--json", "--now", "01/03/2006 09:30"}) +
           Ok({"task", "list", "--json", "--now", "01/03/2006 09:30"});
  };
  const std::string before = state();
  // One bad command, the exit status it must give, and a fragment its error stream must contain.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // April has 30 days and 2026 is not a leap year, so both dates are refused. The 5001-character
  // name is one over the limit. "1d1w" breaks the largest-to-smallest unit order. "0x1" and "1e0"
  // are not plain decimal. Only missing tasks give status 1.
  const Case cases[] = {
      {{"task", "add", "--path", "/bin/x", "--start", "31/04/2026 10:00"}, 2, "not a day of the calendar"},
      {{"task", "add", "--path", "/bin/x", "--start", "29/02/2026 10:00"}, 2, "not a day of the calendar"},
      {{"task", "edit", "1", "--start", "2026-02-30 10:00"}, 2, "not a day of the calendar"},
      {{"task", "edit", "1", "--every", "1x"}, 2, "the period"},
      {{"task", "edit", "1", "--exclude-days", "sat,sam"}, 2, "not a week day"},
      {{"task", "edit", "1", "--exclude-hours", "25:00-06:00"}, 2, "time of day"},
      {{"task", "edit", "1", "--once", "--every", "1h"}, 2, "only one of"},
      {{"task", "edit", "1", "--bogus"}, 2, "unknown option '--bogus'"},
      {{"task", "edit", "1", "--name", std::string(5001, 'n')}, 2, "longer than 5000"},
      {{"task", "edit", "7", "--name", "x"}, 1, "there is no task 7"},
      {{"task", "show", "0"}, 2, "task number"},
      {{"task", "rm", "abc"}, 2, "task number"},
      {{"task", "rm", "9"}, 1, "there is no task 9"},
      {{"task", "ran", "9"}, 1, "there is no task 9"},
      {{"task", "ran", "1", "--at", "32/01/2026 10:00"}, 2, "not a day of the calendar"},
      {{"next", "9"}, 1, "there is no task 9"},
      {{"next", "1", "--now", "yesterday"}, 2, "--now"},
      {{"task", "edit", "1", "--password-file", "/nonexistent/file"}, 2, "cannot read the password file"},
      {{"task", "add", "--name", "No path"}, 2, "'--path' is required"},
      {{"task", "add", "--name", "--path", "/bin/x"}, 2, "not the option '--path'"},
      {{"task", "add", "--path", "/bin/x", "--every", "1d", "--name", "caf\xe9"}, 2, "not valid UTF-8"},
      {{"task", "add", "--path", "/bin/x"}, 2, "give the task a schedule"},
      {{"task", "add", "--path", "/bin/x", "--once"}, 2, "give the task a schedule"},
      {{"task", "edit", "1", "--exclude-days", ""}, 2, "no week days given"},
      {{"task", "edit", "1", "--exclude-days", "sat,"}, 2, "an empty name in 'sat,'"},
      {{"task", "edit", "1", "--on", "none"}, 2, "at least one week day"},
      {{"task", "edit", "1", "--on", "mon", "--exclude-days", "sun"}, 2, "cannot be given together"},
      {{"task", "edit", "1", "--every", "1d1w"}, 2, "w, d, h, m, s in that order"},
      {{"next", "1", "--now", "2027-01-04T10:00:00+25:00"}, 2, "offset from UTC"},
      {{"task", "edit", "1"}, 2, "nothing to change"},
      {{"task", "edit", "1", "--remove-holiday", "01/01/2007"}, 2, "01/01/2007 is not in the list"},
      {{"task", "show", "0x1"}, 2, "decimal"},
      {{"task", "rm", "1e0"}, 2, "task number"},
      {{"next", "1", "--count", "0"}, 2, "--count"},
      {{"scheduler", "set"}, 2, "nothing to change"},
      {{"scheduler", "set", "--remove-holiday", "01/01/2007"}, 2, "not in the list"},
  };
  for (const Case& c : cases) {
    ProgramResult result = runner_.Run(c.args);
    // args[1] names the subcommand (or the task number, for next) in the failure message.
    EXPECT_EQ(result.status, c.status) << c.args[1] << " " << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // None of the refused commands may have changed what show and list report.
  EXPECT_EQ(state(), before);
}

// A new task keeps every run it was asked for (no week-end exclusion unless
// asked), and add and edit say in one line what they stored.
TEST(TaskSchedules, NewTasksKeepEveryRunAndAddSaysWhatItStored) {
  // Each case adds task 1 to a fresh root with the given options and checks the summary that add
  // writes to standard error.
  struct Case {
    std::vector<std::string> options;  // of "task add", after --path
    const char* schedule;              // on standard error after "task 1: "
    const char* warning;               // "" for none
  };
  // "1w" is stored and shown as 7d. "--on mon,fri" is stored as the exclusion of the other five
  // days. A start with no period makes the task run once, so its exclusions are listed as not
  // applied. The last start lies in 2006, already past, hence the warning.
  const Case cases[] = {
      {{"--start", "15/03/2006 06:00", "--every-months", "1"},
       "every 1 month, from 15/03/2006 06:00:00; excluded: none",
       ""},
      {{"--start", "01/03/2006 08:00", "--every", "1w"}, "every 7d, from 01/03/2006 08:00:00; excluded: none", ""},
      {{"--start", "01/03/2006 08:00", "--every", "1d", "--on", "mon,fri"},
       "every 1d, from 01/03/2006 08:00:00; excluded: tue,wed,thu,sat,sun",
       ""},
      {{"--start", "2027-01-02T10:00:00+01:00", "--exclude-days", "sat,sun", "--exclude-hours", "09:00-11:00",
        "--holiday", "02/01/2027"},
       "once at 02/01/2027 10:00:00; excluded: not applied (runs once): sat,sun; 09:00:00-11:00:00; 1 holiday",
       ""},
      {{"--start", "01/03/2006 08:00"},
       "once at 01/03/2006 08:00:00; excluded: none",
       "task 1 will never run: it runs once and its start has passed"},
  };
  // The +01:00 start in 2027 reads as 10:00 local only under the Paris winter offset.
  ScopedTz paris("Europe/Paris");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schedule);
    // A new runner per case, so each add must print 1.
    ProgramRunner runner;
    ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
    std::vector<std::string> add = {"task", "add", "--path", "/bin/x"};
    add.insert(add.end(), c.options.begin(), c.options.end());
    ProgramResult added = runner.Run(add);
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "1\n");
    EXPECT_NE(added.err.find(std::string("task 1: ") + c.schedule + "\n"), std::string::npos) << added.err;
    // A warning must appear exactly when the case names one. An empty warning is found at position
    // 0 by the next check, so only this check bites for it.
    EXPECT_EQ(added.err.find("warning") != std::string::npos, *c.warning != '\0') << added.err;
    EXPECT_NE(added.err.find(c.warning), std::string::npos) << added.err;
  }
}

TEST(TaskSchedules, AMonthlyTaskRunsEveryMonthOfTheYear) {
  ProgramRunner runner;
  ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
  ASSERT_EQ(runner.Run({"task", "add", "--path", "/bin/x", "--start", "15/03/2026 06:00", "--every-months", "1"})
                .status,
            0);
  // From 01/01/2027 the runs fall on the 15th at 06:00. Thirteen runs are 15/01 to 15/12/2027
  // (twelve) plus 15/01/2028, so exactly 12 lines must be in 2027.
  ProgramResult runs = runner.Run({"next", "1", "--now", "01/01/2027 00:00", "--count", "13"});
  ASSERT_EQ(runs.status, 0) << runs.err;
  std::istringstream lines(runs.out);
  int in_2027 = 0;
  // The bool is added as 0 or 1.
  for (std::string line; std::getline(lines, line);) in_2027 += line.find("/2027 06:00:00") != std::string::npos;
  EXPECT_EQ(in_2027, 12) << runs.out;
}

TEST(TaskSchedules, ExclusionsOfATaskThatRunsOnceAreShownAsNotApplied) {
  ScopedTz paris("Europe/Paris");
  ProgramRunner runner;
  ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
  // Saturday 2 January 2027, a holiday, inside the excluded hours: it runs.
  ASSERT_EQ(runner
                .Run({"task", "add", "--path", "/bin/x", "--start", "02/01/2027 10:00", "--exclude-days", "sat,sun",
                      "--exclude-hours", "09:00-11:00", "--holiday", "02/01/2027"})
                .status,
            0);
  const std::string now = "02/01/2027 09:00";
  // The one-off run at 10:00 is kept despite the Saturday, the holiday and the excluded hours.
  // From 09:00 that is 3600 seconds away.
  EXPECT_EQ(runner.Run({"next", "1", "--now", now}).out, "3600 02/01/2027 10:00:00\n");
  EXPECT_NE(runner.Run({"task", "list", "--now", now}).out.find("not applied (runs once): sat,sun"),
            std::string::npos);
  // The spacing matches show's column layout, so a change of padding breaks this check.
  EXPECT_NE(runner.Run({"task", "show", "1", "--now", now}).out.find("exclusions       not applied"),
            std::string::npos);
  EXPECT_NE(runner.Run({"task", "show", "1", "--json"}).out.find("\"exclusions_apply\":false"), std::string::npos);
  // Made to repeat, the same exclusions apply, and edit says so.
  ProgramResult edited = runner.Run({"task", "edit", "1", "--every", "1h"});
  // edit reports on standard output, and the same exclusions now apply to the repeating task.
  EXPECT_EQ(edited.out,
            "task 1 changed: every 1h, from 02/01/2027 10:00:00; excluded: sat,sun; 09:00:00-11:00:00; 1 holiday\n");
  EXPECT_NE(runner.Run({"task", "show", "1", "--json"}).out.find("\"exclusions_apply\":true"), std::string::npos);
}

// What the program prints as a moment, it reads back.
TEST(TaskSchedules, NowAcceptsTheIsoTimeTheProgramPrints) {
  ScopedTz paris("Europe/Paris");
  ProgramRunner runner;
  ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
  ASSERT_EQ(runner.Run({"task", "add", "--path", "/bin/x", "--start", "01/03/2006 08:00", "--every", "1h"}).status,
            0);
  // The reference output for 10:00 local time in Paris winter, which the program prints as +01:00.
  const std::string first = runner.Run({"next", "1", "--json", "--now", "04/01/2027 10:00"}).out;
  const std::string iso = "2027-01-04T10:00:00+01:00";
  ASSERT_NE(first.find(iso), std::string::npos) << first;
  // 09:00Z and 04:00-0500 are both 09:00 UTC, that is 10:00 in Paris, so each must give byte for
  // byte the same output.
  for (const std::string& typed : {iso, std::string("2027-01-04T09:00:00Z"), std::string("2027-01-04 04:00-0500")}) {
    ProgramResult again = runner.Run({"next", "1", "--json", "--now", typed});
    EXPECT_EQ(again.status, 0) << typed << ": " << again.err;
    EXPECT_EQ(again.out, first) << typed;
  }
  // The hour the clock repeats when it goes back: each pass reads back as itself.
  for (const char* typed : {"2027-10-31T02:30:00+02:00", "2027-10-31T02:30:00+01:00"}) {
    // On 31/10/2027 Paris leaves summer time and 02:30 occurs twice. The JSON "now" must echo each
    // offset unchanged rather than fold both passes into one.
    const std::string shown = runner.Run({"next", "1", "--json", "--now", typed}).out;
    EXPECT_NE(shown.find("\"now\":{\"time\":\"" + std::string(typed) + "\""), std::string::npos) << shown;
  }
}

TEST(TaskCommandsBeforeSetup, RefuseToWorkWithoutARootDirectory) {
  ProgramRunner runner;
  ProgramResult result = runner.Run({"task", "list"});
  // Without setup the command exits 1 and its message points to running setup.
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("zrsched setup"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace zrcli_test

namespace zrcli_test {
namespace {

TEST(SchedulerCommands, SetKeepsWhatIsNotGivenAndRefusesBadInput) {
  ProgramRunner runner;
  ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
  std::string file = runner.Dir() + "/mail-password";
  std::ofstream(file) << "mail-Secret\n";
  // The first set stores a holiday, the mail settings and a default user in DOMAIN\name form.
  ASSERT_EQ(runner
                .Run({"scheduler", "set", "--holiday", "25/12/2026", "--mail-task", "T1", "--mail-port", "2525",
                      "--mail-password-file", file, "--default-user", "CORP\\sched"})
                .status,
            0);
  ASSERT_EQ(runner.Run({"scheduler", "set", "--holiday", "2027-01-01", "--timeout", "30"}).status, 0);
  const std::string shown = runner.Run({"scheduler", "show", "--json"}).out;
  // Both sets must be merged: the timeout from the second, the mail port from the first, and
  // holidays accumulated in order. The domain is the part before the backslash.
  for (const char* expected :
       {"\"timeout\":30", "\"mail_port\":2525", "\"holidays\":[\"2026-12-25\",\"2027-01-01\"]",
        "\"mail_tasks\":[\"T1\"]", "\"mail_password_set\":true", "\"default_domain\":\"CORP\""}) {
    EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in " << shown;
  }
  EXPECT_EQ(shown.find("mail-Secret"), std::string::npos);
  // Each call must exit 2. The last one pairs a valid timeout with month 13, so nothing from it
  // may be stored.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"scheduler", "set", "--holiday", "30/02/2027"},
                                             {"scheduler", "set", "--mail-port", "-1"},
                                             {"scheduler", "set", "--mail-password", "x"},
                                             {"scheduler", "set", "--timeout", "5", "--holiday", "2027-13-01"}}) {
    EXPECT_EQ(runner.Run(args).status, 2) << args[2];
  }
  // The refused calls left the scheduler settings exactly as before.
  EXPECT_EQ(runner.Run({"scheduler", "show", "--json"}).out, shown);
}

}  // namespace
}  // namespace zrcli_test
