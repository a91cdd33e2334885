// "zrsched settings ...": the host settings kept in the registry.

#include <strings.h>

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>

#include "access_problem.h"
#include "command.h"
#include "display_text.h"
#include "exit_status.h"
#include "json_output.h"
#include "numbers.h"
#include "secret_file.h"
#include "value_names.h"
#include "zrsched/host_settings.h"

namespace zrcli {
namespace {

// A kHotKey setting is a number shown in hexadecimal. A kSecret setting is text that is masked
// when printed, reported in JSON only as set or not, and changed only from a file.
enum class Kind { kNumber, kHotKey, kText, kSecret };

// A setting fills either the number pair or the text pair of accessors and leaves the other pair
// null. Kind alone does not tell the two apart, since kHotKey is a number and kSecret is text.
struct Setting {
  const char* name;
  Kind kind;
  DWORD (*get_number)();
  void (*set_number)(DWORD);
  CString (*get_text)();
  void (*set_text)(const CString&);
};

// Number and Text fill the matching pair of accessors and leave the other pair null, which is what
// IsNumber relies on.
Setting Number(const char* name, DWORD (*get)(), void (*set)(DWORD), Kind kind = Kind::kNumber) {
  return {name, kind, get, set, nullptr, nullptr};
}

Setting Text(const char* name, CString (*get)(), void (*set)(const CString&), Kind kind = Kind::kText) {
  return {name, kind, nullptr, nullptr, get, set};
}

const std::vector<Setting>& Settings() {
  // The table is built once, on the first call. Its order is the order of "settings list" and of
  // SettingNames, and its names are the registry value names.
  static const std::vector<Setting> settings = {
      Number("ViewIcon", Interface_GetViewIcon, Interface_SetViewIcon),
      Number("LogOnlyErrors", Interface_GetOnlyErrors, Interface_SetOnlyErrors),
      Text("MailFrom", Interface_GetMailFrom, Interface_SetMailFrom),
      Text("MailTo", Interface_GetMailTo, Interface_SetMailTo),
      Text("MailCC", Interface_GetMailCC, Interface_SetMailCC),
      Text("MailSubject", Interface_GetMailSubject, Interface_SetMailSubject),
      Number("MailIncludeTaskName", Interface_GetMailIncludeTaskName, Interface_SetMailIncludeTaskName),
      Text("MailBody", Interface_GetMailBody, Interface_SetMailBody),
      Number("MailIncludeEventLog", Interface_GetMailIncludeEventLog, Interface_SetMailIncludeEventLog),
      Number("HKDomain", Interface_GetHKDomain, Interface_SetHKDomain, Kind::kHotKey),
      Number("HKUser", Interface_GetHKUser, Interface_SetHKUser, Kind::kHotKey),
      Number("HKPass", Interface_GetHKPass, Interface_SetHKPass, Kind::kHotKey),
      Number("MailIncludeScriptLog", Interface_GetMailIncludeScriptLog, Interface_SetMailIncludeScriptLog),
      Text("MailSMTP", Interface_GetMailSMTPServer, Interface_SetMailSMTPServer),
      Number("MailPort", Interface_GetMailPort, Interface_SetMailPort),
      Number("MailAuth", Interface_GetMailAuth, Interface_SetMailAuth),
      Text("MailUser", Interface_GetMailUsername, Interface_SetMailUsername),
      Text("MailPass", Interface_GetMailPassword, Interface_SetMailPassword, Kind::kSecret),
  };
  return settings;
}

// Registry value names compare without regard to case.
const Setting& Find(const std::string& name) {
  // A linear scan that returns the first name matching without regard to case; for example
  // "mailport" finds MailPort.
  for (const Setting& setting : Settings()) {
    if (strcasecmp(name.c_str(), setting.name) == 0) return setting;
  }
  throw UsageError("unknown setting '" + name + "' (see 'zrsched settings list')");
}

// Testing the getter rather than Kind keeps hot keys among the numbers.
bool IsNumber(const Setting& setting) { return setting.get_number != nullptr; }

// ViewIcon belongs to each user; the others are the machine's.
bool IsPerUser(const Setting& setting) { return std::string(setting.name) == "ViewIcon"; }

// The library's getters give the default of a setting they cannot read: an
// account that may not read the machine's settings must not take those
// defaults for what the machine holds.
void RequireReadable(const Setting& setting) {
  // A per-user value belongs to the current account, so no check of the machine registry applies
  // to it.
  if (IsPerUser(setting)) return;
  if (std::optional<std::string> problem = MachineRegistryProblem()) {
    throw OperationFailed("cannot read " + std::string(setting.name) + ": " + *problem);
  }
}

std::string Shown(const Setting& setting) {
  // The secret is masked and other text goes through ReadableText. A number is formatted into 16
  // bytes: at most 10 characters either way, plus the NUL. A hot key shows as "0x" and eight
  // uppercase hex digits, so key code 0x41 with modifiers 2 (2 << 16) shows as 0x00020041.
  if (setting.kind == Kind::kSecret) return MaskedSecret(setting.get_text().Str());
  if (!IsNumber(setting)) return ReadableText(setting.get_text().View());
  char text[16];
  std::snprintf(text, sizeof text, setting.kind == Kind::kHotKey ? "0x%08X" : "%u", setting.get_number());
  return text;
}

void WriteValue(JsonWriter& json, const Setting& setting) {
  json.Key(setting.name);
  if (setting.kind == Kind::kSecret) {
    // The secret never reaches the output: "set" is true only when the stored text is not empty.
    json.BeginObject().Field("set", !setting.get_text().IsEmpty()).EndObject();
  } else if (IsNumber(setting)) {
    json.Number(setting.get_number());
  } else {
    json.String(setting.get_text().View());
  }
}

int List(const ParsedArgs& args) {
  // Every setting is checked before anything is printed, so an account that may not read the
  // machine settings gets only the error and no partial listing.
  for (const Setting& setting : Settings()) RequireReadable(setting);
  JsonWriter json(std::cout);
  if (args.Json()) json.BeginObject();
  for (const Setting& setting : Settings()) {
    if (args.Json()) {
      WriteValue(json, setting);
    } else {
      // The longest name, MailIncludeScriptLog, has 20 characters, so a value always starts at
      // least two columns after its name.
      std::cout << std::left << std::setw(22) << setting.name << Shown(setting) << "\n";
    }
  }
  if (args.Json()) json.EndObject().Finish();
  return kExitOk;
}

int Get(const ParsedArgs& args) {
  const Setting& setting = Find(args.Operands()[0]);
  RequireReadable(setting);
  if (args.Json()) {
    JsonWriter json(std::cout);
    json.BeginObject();
    WriteValue(json, setting);
    json.EndObject().Finish();
  } else {
    std::cout << Shown(setting) << "\n";
  }
  return kExitOk;
}

std::string NewText(const ParsedArgs& args, const Setting& setting) {
  const auto& operands = args.Operands();
  if (setting.kind == Kind::kSecret) {
    // A value operand is refused for the secret, so the password never appears on the command
    // line. It is read from the required --password-file, where "-" means standard input.
    if (operands.size() > 1) throw UsageError("never give a password on the command line: use --password-file FILE");
    return ReadSecretFile(args.Required("password-file"));
  }
  // Every other setting refuses --password-file and needs the VALUE operand.
  if (args.Has("password-file")) throw UsageError("--password-file is only for MailPass");
  if (operands.size() < 2) throw UsageError("missing value for " + std::string(setting.name));
  return operands[1];
}

// The library's setters report nothing: a value that the registry refused
// (an account that may not change the machine settings) or that cannot be
// scrambled reads back otherwise. The old value is then put back.
int Set(const ParsedArgs& args) {
  const Setting& setting = Find(args.Operands()[0]);
  std::string text = NewText(args, setting);
  bool stored;
  if (IsNumber(setting)) {
    // Write, read back, compare. For example, setting MailPort to 25 when the registry refuses
    // reads back the old value, so stored is false and the old value is written again.
    DWORD value = ParseUnsigned(text, setting.name);
    DWORD old = setting.get_number();
    setting.set_number(value);
    stored = setting.get_number() == value;
    if (!stored) setting.set_number(old);
  } else {
    CString old = setting.get_text();
    setting.set_text(CString(text));
    // A text counts as stored only when it reads back equal to what was written.
    stored = setting.get_text() == CString(text);
    if (!stored) setting.set_text(old);
  }
  // For a machine setting, a known registry problem gives the exact reason; otherwise the message
  // names both possible causes.
  if (!stored && !IsPerUser(setting)) {
    if (std::optional<std::string> problem = MachineRegistryProblem())
      throw OperationFailed(std::string(setting.name) + " was not changed: " + *problem);
  }
  if (!stored) {
    throw OperationFailed(std::string(setting.name) +
                          " was not changed: this account may not change the machine's settings, or the text "
                          "cannot be kept in scrambled form (at most 255 characters)");
  }
  // The value printed is the one read back through Shown, so MailPass appears masked.
  std::cout << setting.name << " = " << Shown(setting) << "\n";
  return kExitOk;
}

}  // namespace

// The names in table order, with their registry spelling.
std::vector<std::string> SettingNames() {
  std::vector<std::string> names;
  for (const Setting& setting : Settings()) names.push_back(setting.name);
  return names;
}

std::vector<Command> SettingsCommands() {
  const char* help =
      "Settings: ViewIcon (per user), LogOnlyErrors, MailFrom, MailTo, MailCC, MailSubject,\n"
      "MailBody, MailIncludeTaskName, MailIncludeEventLog, MailIncludeScriptLog, HKDomain,\n"
      "HKUser, HKPass (hot keys: key code + modifiers << 16), MailSMTP, MailPort, MailAuth,\n"
      "MailUser, MailPass. Names are not case-sensitive. MailPass is never shown, and is\n"
      "set only from a file.";
  // All three commands share one help text. "set" takes one or two operands because MailPass takes
  // its value from --password-file instead of VALUE.
  return {
      {{"settings", "list"}, "", 0, 0, "show every host setting", help, {}, true, List},
      {{"settings", "get"}, "NAME", 1, 1, "show one host setting", help, {}, true, Get},
      {{"settings", "set"},
       "NAME [VALUE]",
       1,
       2,
       "change one host setting",
       help,
       {{"password-file", OptionKind::kValue, "FILE", "file holding the new MailPass (- for stdin)"}},
       false,
       Set},
  };
}

}  // namespace zrcli
