// "zrsched scheduler show|set": the scheduler-wide settings of the settings
// file: service numbers, default account, holidays, mail notification.

#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "account_name.h"
#include "command.h"
#include "display_text.h"
#include "exit_status.h"
#include "json_output.h"
#include "numbers.h"
#include "result_text.h"
#include "secret_file.h"
#include "service_notice.h"
#include "store_access.h"
#include "stored_text.h"
#include "time_text.h"
#include "zrsched/config_store.h"

namespace zrcli {
namespace {

// Compared with the raw bytes of each --mail-task value in ApplyLists.
constexpr char kListSeparator = '\xA0';

// Walks the holiday list with a POSITION. GetNext returns the current entry and advances the
// position until it becomes nullptr. Dates stay in their stored text form, and the JSON output
// converts them with IsoDateText.
std::vector<std::string> Holidays(CSchedConfig& config) {
  std::vector<std::string> dates;
  strListDate list = config.GetHolidayList();
  for (POSITION at = list.GetHeadPosition(); at != nullptr;) dates.push_back(list.GetNext(at).GetString());
  return dates;
}

std::vector<std::string> MailTasks(CSchedConfig& config) {
  std::vector<std::string> tasks;
  const CStringArray& list = config.GetMailTaskList();
  for (int i = 0; i < list.GetSize(); ++i) tasks.push_back(list[i].GetString());
  return tasks;
}

// Each item passes through ReadableText, and items are separated by ", ". An empty list reads
// "none".
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + ReadableText(item);
  return text.empty() ? "none" : text;
}

// RequireSetUp runs before the settings file is read. CheckStoreResult is given the action so that
// its message can name it.
void ReadScheduler(CSchedConfig& config) {
  RequireSetUp();
  CheckStoreResult(ConfigReadScheduler(config), "reading the scheduler settings");
}

// The label is left-aligned in 19 columns after a two-space indent, which is wide enough for the
// longest label, "mail notification". std::left stays set on std::cout after this call.
void Line(const char* label, const std::string& value) {
  std::cout << "  " << std::left << std::setw(19) << label << value << "\n";
}

// Shows the stored text forms of icon, delay and timeout and masks both passwords. Text that users
// entered goes through ReadableText.
void PrintScheduler(CSchedConfig& config) {
  std::cout << "Scheduler\n";
  Line("icon", config.GetStrIcone().GetString());
  Line("delay", config.GetStrDelai().GetString());
  Line("timeout", config.GetStrTimeout().GetString());
  Line("default account", ReadableText(AccountText(config.GetDefDom().Str(), config.GetDefUser().Str())));
  Line("default password", MaskedSecret(config.GetDefPass().Str()));
  Line("holidays", Joined(Holidays(config)));
  Line("mail server", ReadableText(config.GetMailServer().View()));
  Line("mail port", std::to_string(config.GetMailPort()));
  Line("mail auth", std::to_string(config.GetMailAuth()));
  Line("mail user", ReadableText(config.GetMailUser().View()));
  Line("mail password", MaskedSecret(config.GetMailPass().Str()));
  Line("mail notification", std::to_string(config.GetMailNotificationType()));
  Line("mail tasks", Joined(MailTasks(config)));
}

// Unlike PrintScheduler, numbers go out as numbers, text fields unchanged and holidays as ISO
// dates. Each password appears only as a boolean that tells whether it is set.
void WriteSchedulerJson(CSchedConfig& config) {
  JsonWriter json(std::cout);
  json.BeginObject().Field("icon", config.GetIcone()).Field("delay", config.GetDelai());
  json.Field("timeout", config.GetTimeout()).Field("default_user", config.GetDefUser().View());
  json.Field("default_domain", config.GetDefDom().View()).Field("default_password_set", !config.GetDefPass().IsEmpty());
  json.Key("holidays").BeginArray();
  for (const std::string& date : Holidays(config)) json.String(IsoDateText(date));
  json.EndArray().Field("mail_server", config.GetMailServer().View()).Field("mail_port", config.GetMailPort());
  json.Field("mail_auth", config.GetMailAuth()).Field("mail_user", config.GetMailUser().View());
  json.Field("mail_password_set", !config.GetMailPass().IsEmpty());
  json.Field("mail_notification", config.GetMailNotificationType()).Key("mail_tasks").BeginArray();
  for (const std::string& task : MailTasks(config)) json.String(task);
  json.EndArray().EndObject().Finish();
}

int ShowScheduler(const ParsedArgs& args) {
  CSchedConfig config;
  ReadScheduler(config);
  if (args.Json()) {
    WriteSchedulerJson(config);
  } else {
    PrintScheduler(config);
  }
  return kExitOk;
}

// Each table row pairs an option with the CSchedConfig setter it feeds, through a pointer to
// member. Only the options given are parsed and applied. --mail-auth is handled apart because its
// setter takes a signed value.
void ApplyNumbers(const ParsedArgs& args, CSchedConfig& config) {
  struct NumberField {
    const char* option;
    void (CSchedConfig::*set)(unsigned);
  };
  static const NumberField kFields[] = {
      {"icon", &CSchedConfig::SetIcone},
      {"delay", &CSchedConfig::SetDelai},
      {"timeout", &CSchedConfig::SetTimeout},
      {"mail-port", &CSchedConfig::SetMailPort},
      {"mail-notification", &CSchedConfig::SetMailNotificationType},
  };
  for (const NumberField& field : kFields) {
    if (auto v = args.Value(field.option)) (config.*field.set)(ParseUnsigned(*v, std::string("--") + field.option));
  }
  if (auto v = args.Value("mail-auth")) config.SetMailAuth(ParseSigned(*v, "--mail-auth"));
}

// --default-user sets the domain and the user together from one DOMAIN\USER text. SetScheduler
// refuses a clear flag together with its password file before this runs, so the order of the two
// password steps does not matter.
void ApplyTexts(const ParsedArgs& args, CSchedConfig& config) {
  if (auto v = args.Value("default-user")) {
    AccountName account = ParseAccount(*v);
    config.SetDefDom(StoredText(account.domain, "the domain of --default-user"));
    config.SetDefUser(StoredText(account.user, "the user of --default-user"));
  }
  if (args.Has("clear-default-password")) config.SetDefPass("");
  if (auto v = args.Value("default-password-file")) config.SetDefPass(ReadSecretFile(*v));
  if (auto v = args.Value("mail-server")) config.SetMailServer(StoredText(*v, "--mail-server"));
  if (auto v = args.Value("mail-user")) config.SetMailUser(StoredText(*v, "--mail-user"));
  if (args.Has("clear-mail-password")) config.SetMailPass("");
  if (auto v = args.Value("mail-password-file")) config.SetMailPass(ReadSecretFile(*v));
}

void ApplyLists(const ParsedArgs& args, CSchedConfig& config) {
  strListDate holidays = config.GetHolidayList();
  // The holiday list is edited in a local list and stored back whole. The mail task list is
  // changed in place through the reference below.
  EditHolidays(args, holidays);
  config.SetHolidayList(holidays);
  CStringArray& tasks = config.GetMailTaskList();
  // Clearing happens before the additions, so --clear-mail-tasks with --mail-task x leaves exactly
  // x.
  if (args.Has("clear-mail-tasks")) tasks.RemoveAll();
  size_t length = 0;
  for (const std::string& task : args.Values("mail-task")) {
    CString entry = StoredText(task, "a --mail-task entry");
    // The list is stored as one text whose entries end with the byte 0xA0,
    // which some UTF-8 characters (such as U+00E0 and U+2020) hold too.
    if (task.find(kListSeparator) != std::string::npos) {
      throw UsageError("a --mail-task entry cannot hold a character with the byte 0xA0, the list's separator");
    }
    tasks.Add(entry);
  }
  // Counts every entry, old and new, plus one separator byte each; for example, entries "a" and
  // "bc" need 2 + 3 = 5 bytes. The check comes after the additions, but only the copy made in
  // SetScheduler has been changed by then.
  for (int i = 0; i < tasks.GetSize(); ++i) length += tasks[i].GetLength() + 1;
  if (length > kLongestStoredText) throw UsageError("the mail task list is too long to store");
}

int SetScheduler(const ParsedArgs& args) {
  // All option conflicts are checked before the settings file is read.
  if (!args.HasOptions()) throw UsageError("nothing to change: give the settings to change as options");
  if (args.Has("default-password-file") && args.Has("clear-default-password")) {
    throw UsageError("--default-password-file and --clear-default-password cannot be given together");
  }
  if (args.Has("mail-password-file") && args.Has("clear-mail-password")) {
    throw UsageError("--mail-password-file and --clear-mail-password cannot be given together");
  }
  CSchedConfig config;
  ReadScheduler(config);
  // Changes go to a copy (assignment keeps the lists) so that a refused
  // value leaves the stored settings as they were.
  CSchedConfig changed;
  changed = config;
  ApplyNumbers(args, changed);
  ApplyTexts(args, changed);
  ApplyLists(args, changed);
  // Nothing is written unless every Apply step succeeded. A UsageError from any of them leaves the
  // stored settings unchanged.
  CheckStoreResult(ConfigWriteScheduler(changed), "writing the scheduler settings");
  // The scheduler-wide holidays may change when every task runs.
  NotifyService(0);
  std::cout << "scheduler settings written\n";
  return kExitOk;
}

// The holiday options are appended after the command's own, so "scheduler set" accepts both kinds.
std::vector<OptionSpec> SetOptions() {
  std::vector<OptionSpec> options = {
      {"icon", OptionKind::kValue, "N", "the service's icon setting"},
      {"delay", OptionKind::kValue, "N", "the service's delay setting"},
      {"timeout", OptionKind::kValue, "N", "the service's timeout setting"},
      {"default-user", OptionKind::kValue, "DOMAIN\\USER", "default account of the tasks"},
      {"default-password-file", OptionKind::kValue, "FILE", "file holding its password (- for stdin)"},
      {"clear-default-password", OptionKind::kFlag, "", "forget its password"},
      {"mail-server", OptionKind::kValue, "HOST", "mail server"},
      {"mail-port", OptionKind::kValue, "N", "mail server port"},
      {"mail-auth", OptionKind::kValue, "N", "mail authentication setting"},
      {"mail-user", OptionKind::kValue, "USER", "mail user"},
      {"mail-password-file", OptionKind::kValue, "FILE", "file holding the mail password (- for stdin)"},
      {"clear-mail-password", OptionKind::kFlag, "", "forget the mail password"},
      {"mail-notification", OptionKind::kValue, "N", "mail notification type"},
      {"mail-task", OptionKind::kRepeated, "TEXT", "add an entry to the mail task list (repeatable)"},
      {"clear-mail-tasks", OptionKind::kFlag, "", "empty the mail task list first"},
  };
  std::vector<OptionSpec> holidays = HolidayOptions();
  options.insert(options.end(), holidays.begin(), holidays.end());
  return options;
}

}  // namespace

// In each entry the two numbers bound the number of operands. The flag before the handler is set
// only for show, the handler here that reads args.Json().
std::vector<Command> SchedulerCommands() {
  return {
      {{"scheduler", "show"},
       "",
       0,
       0,
       "show the scheduler-wide settings, holidays and mail task list",
       "Passwords are never shown, only whether one is set.",
       {},
       true,
       ShowScheduler},
      {{"scheduler", "set"},
       "",
       0,
       0,
       "change scheduler-wide settings",
       "Fields not given keep their values. Passwords are read from a file, never\n"
       "from the command line.",
       SetOptions(),
       false,
       SetScheduler},
  };
}

}  // namespace zrcli
