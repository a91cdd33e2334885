/*
 * Turns parsed command-line options into changes to a task configuration. It also supplies the
 * option specs that describe those changes. ApplyTaskOptions first rejects each pair of
 * contradictory options. It then copies the task and runs the copy through the text, flag, number,
 * start, frequency, exclusion, holiday and account steps in that order. The copy is written back
 * only if no step throws. Each private helper changes a field only when its option was given.
 * TaskFieldOptions appends the holiday options to the field options.
 */
#include "task_options.h"

#include <string>

#include "account_name.h"
#include "exit_status.h"
#include "numbers.h"
#include "schedule_text.h"
#include "secret_file.h"
#include "stored_text.h"
#include "time_parsing.h"

namespace zrcli {
namespace {

// Each entry holds the option name without its leading dashes, whether it takes a value, the
// value's placeholder and the help text. These names are the same strings that the helpers below
// pass to Has and Value.
std::vector<OptionSpec> FieldSpecs() {
  return {
      {"name", OptionKind::kValue, "TEXT", "name of the task"},
      {"path", OptionKind::kValue, "PATH", "program or script to start"},
      {"args", OptionKind::kValue, "TEXT", "command-line arguments"},
      {"dir", OptionKind::kValue, "DIR", "working directory"},
      {"script", OptionKind::kFlag, "", "the path is a script"},
      {"program", OptionKind::kFlag, "", "the path is a program"},
      {"start", OptionKind::kValue, "TIME", "start, \"dd/mm/yyyy hh:mm[:ss]\" or \"yyyy-mm-dd hh:mm[:ss]\""},
      {"once", OptionKind::kFlag, "", "run once, at the start"},
      {"every", OptionKind::kValue, "PERIOD", "repeat every PERIOD from the start, e.g. 1w, 1d2h30m"},
      {"every-months", OptionKind::kValue, "N", "repeat every N months from the start"},
      {"at-startup", OptionKind::kFlag, "", "run at each start-up (alone, or with --every...)"},
      {"exclude-days", OptionKind::kValue, "DAYS", "week days not to run on, e.g. sat,sun, or none"},
      {"on", OptionKind::kValue, "DAYS", "the only week days to run on, e.g. mon,fri (excludes the others)"},
      {"exclude-hours", OptionKind::kValue, "SPAN", "span of the day not to run in, e.g. 22:00-06:00, or none"},
      {"global-holidays", OptionKind::kFlag, "", "use the scheduler-wide holidays instead of the task's own"},
      {"own-holidays", OptionKind::kFlag, "", "use the task's own holidays"},
      {"active", OptionKind::kFlag, "", "enable the task"},
      {"inactive", OptionKind::kFlag, "", "disable the task"},
      {"interactive", OptionKind::kFlag, "", "run interactively"},
      {"no-interactive", OptionKind::kFlag, "", "run without interaction"},
      {"user", OptionKind::kValue, "DOMAIN\\USER", "account to run as (\"\" for none)"},
      {"password-file", OptionKind::kValue, "FILE", "file holding that account's password (- for stdin)"},
      {"clear-password", OptionKind::kFlag, "", "forget that account's password"},
      {"session", OptionKind::kValue, "N", "current-session option"},
      {"window-mode", OptionKind::kValue, "N", "window mode of the started program"},
      {"launch", OptionKind::kValue, "N", "launch option"},
      {"wait", OptionKind::kValue, "N", "wait option"},
      {"report", OptionKind::kValue, "N", "script report setting"},
      {"report-type", OptionKind::kValue, "N", "type of the script report"},
      {"report-mode", OptionKind::kValue, "N", "mode of the script report"},
      {"script-name", OptionKind::kValue, "TEXT", "name of the script"},
      {"screen-saver", OptionKind::kValue, "N", "screen-saver option"},
  };
}

// Throws when both options of a pair are present. For example, --script with --program gives
// "--script and --program cannot be given together".
void RefuseBoth(const ParsedArgs& args, const char* first, const char* second) {
  if (args.Has(first) && args.Has(second)) {
    throw UsageError(std::string("--") + first + " and --" + second + " cannot be given together");
  }
}

// Each given text goes through StoredText together with the option's name. A field whose option is
// absent keeps its current text.
void ApplyTexts(const ParsedArgs& args, CTaskConfig& task) {
  if (auto v = args.Value("name")) task.SetName(StoredText(*v, "--name"));
  if (auto v = args.Value("path")) task.SetPath(StoredText(*v, "--path"));
  if (auto v = args.Value("args")) task.SetArgLine(StoredText(*v, "--args"));
  if (auto v = args.Value("dir")) task.SetDir(StoredText(*v, "--dir"));
  if (auto v = args.Value("script-name")) task.SetScriptName(StoredText(*v, "--script-name"));
}

// Each pair of flags sets the same field to 1 or 0. ApplyTaskOptions has already refused both
// members of a pair, so at most one line of each pair takes effect.
void ApplyFlags(const ParsedArgs& args, CTaskConfig& task) {
  if (args.Has("script")) task.SetIsScript(1);
  if (args.Has("program")) task.SetIsScript(0);
  if (args.Has("active")) task.SetIsActive(1);
  if (args.Has("inactive")) task.SetIsActive(0);
  if (args.Has("interactive")) task.SetIsInteractive(1);
  if (args.Has("no-interactive")) task.SetIsInteractive(0);
  if (args.Has("global-holidays")) task.SetGlobalHolidaysFlag(1);
  if (args.Has("own-holidays")) task.SetGlobalHolidaysFlag(0);
}

// Pairs each numeric option with its CTaskConfig setter through a pointer to member, so one loop
// handles all eight options alike.
void ApplyNumbers(const ParsedArgs& args, CTaskConfig& task) {
  struct NumberField {
    const char* option;
    void (CTaskConfig::*set)(unsigned);
  };
  static const NumberField kFields[] = {
      {"session", &CTaskConfig::SetCurrSession},
      {"window-mode", &CTaskConfig::SetWndMode},
      {"launch", &CTaskConfig::SetLance},
      {"wait", &CTaskConfig::SetWaitTime},
      {"report", &CTaskConfig::SetScriptRap},
      {"report-type", &CTaskConfig::SetScriptTypeRap},
      {"report-mode", &CTaskConfig::SetScriptModeRap},
      {"screen-saver", &CTaskConfig::SetScreenSaver},
  };
  for (const NumberField& field : kFields) {
    // The value is parsed as unsigned, with the option name (for example "--wait") passed for use
    // in any error. The setter is then called on task through the member pointer.
    if (auto v = args.Value(field.option)) (task.*field.set)(ParseUnsigned(*v, std::string("--") + field.option));
  }
}

// The bool results of Has add up as 0 or 1 each, so --once together with --every 1d counts 2 and
// is refused. With no repetition option and no --at-startup, the existing frequency is kept.
void ApplyFrequency(const ParsedArgs& args, CTaskConfig& task) {
  int repetitions = args.Has("once") + args.Has("every") + args.Has("every-months");
  if (repetitions > 1) throw UsageError("give only one of --once, --every and --every-months");
  if (repetitions == 0 && !args.Has("at-startup")) return;
  // The frequency is built fresh from default day and month repeats rather than edited, so
  // --at-startup alone replaces any earlier repetition with start-up only.
  FREQUENCE frequency(0, args.Has("at-startup") ? 1 : 0, repeter_jour(), repeter_mois());
  if (args.Has("once")) frequency.onceFlag = 1;
  if (auto v = args.Value("every")) frequency.dayRepeat = ParsePeriod(*v);
  // The month count is held to the range 1 to INT32_MAX, so "--every-months 0" is refused.
  if (auto v = args.Value("every-months"))
    frequency.monthRepeat = repeter_mois(ParseUnsigned(*v, "--every-months", 1, INT32_MAX));
  task.SetFreq(&frequency);
}

// --exclude-days stores the given days as the excluded ones. --on stores their complement, so --on
// mon,fri excludes tue, wed, thu, sat and sun. ApplyTaskOptions refuses the two options together,
// so only one of them sets the week.
void ApplyExclusions(const ParsedArgs& args, CTaskConfig& task) {
  if (auto v = args.Value("exclude-days")) {
    semaine week = ParseWeekDays(*v);
    task.SetWeek(&week);
  }
  if (auto v = args.Value("on")) {
    semaine others = OtherWeekDays(ParseWeekDays(*v));
    // A complement naming all seven days means the given days were none, which would exclude the
    // whole week.
    if (WeekDayNames(others).size() == 7) throw UsageError("--on needs at least one week day, not 'none'");
    task.SetWeek(&others);
  }
  if (auto v = args.Value("exclude-hours")) {
    ne_pas_entre span = ParseHourSpan(*v);
    task.SetHours(&span);
  }
}

// ParseAccount splits --user into a domain and a user, and the two are stored separately.
// --clear-password empties the password and --password-file replaces it. ApplyTaskOptions has
// already refused these two options together.
void ApplyAccount(const ParsedArgs& args, CTaskConfig& task) {
  if (auto v = args.Value("user")) {
    AccountName account = ParseAccount(*v);
    task.SetSpecUserDom(StoredText(account.domain, "the domain of --user"));
    task.SetSpecUserName(StoredText(account.user, "the user of --user"));
  }
  if (args.Has("clear-password")) task.SetSpecUserPass("");
  if (auto v = args.Value("password-file")) task.SetSpecUserPass(ReadSecretFile(*v));
}

}  // namespace

// The field options come first, followed by the holiday options.
std::vector<OptionSpec> TaskFieldOptions() {
  std::vector<OptionSpec> options = FieldSpecs();
  std::vector<OptionSpec> holidays = HolidayOptions();
  options.insert(options.end(), holidays.begin(), holidays.end());
  return options;
}

// All pair conflicts are checked before the copy is made. Every later step works only on the copy.
void ApplyTaskOptions(const ParsedArgs& args, CTaskConfig& task) {
  RefuseBoth(args, "script", "program");
  RefuseBoth(args, "active", "inactive");
  RefuseBoth(args, "interactive", "no-interactive");
  RefuseBoth(args, "global-holidays", "own-holidays");
  RefuseBoth(args, "password-file", "clear-password");
  RefuseBoth(args, "exclude-days", "on");
  // Work on a copy so that a refused value leaves the task as it was.
  CTaskConfig changed(task);
  ApplyTexts(args, changed);
  ApplyFlags(args, changed);
  ApplyNumbers(args, changed);
  // The start is parsed into calendar fields and written back through StartDateText. So
  // "2006-03-01 08:00" and "01/03/2006 08:00" are both stored as "01/03/2006 08:00:00".
  if (auto v = args.Value("start")) changed.SetDateHour(StartDateText(ParseDateTime(*v, "the start")));
  ApplyFrequency(args, changed);
  ApplyExclusions(args, changed);
  // The holiday options edit the copy's holiday list in place through the reference that GetExclus
  // returns.
  EditHolidays(args, changed.GetExclus().Fetes);
  ApplyAccount(args, changed);
  // This line is reached only when no earlier step threw, so a partly applied set of options never
  // reaches task.
  task = changed;
}

}  // namespace zrcli
