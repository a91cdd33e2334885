#include "help.h"

#include <algorithm>
#include <iomanip>

namespace zrcli {
namespace {

void PrintCommandLine(std::ostream& out, const Command& command) {
  std::string synopsis = CommandName(command);
  if (*command.operands != '\0') synopsis += std::string(" ") + command.operands;
  out << "  " << std::left << std::setw(44) << synopsis << " " << command.summary << "\n";
}

}  // namespace

std::string OptionLabel(const OptionSpec& option) {
  std::string label = std::string("--") + option.name;
  if (option.kind != OptionKind::kFlag) label += std::string(" ") + option.value_name;
  return label;
}

std::vector<OptionSpec> CommandOptions(const Command& command) {
  std::vector<OptionSpec> options = command.options;
  if (command.prints_data) options.push_back({"json", OptionKind::kFlag, "", "print the result as JSON"});
  options.push_back({"help", OptionKind::kFlag, "", "show this help"});
  return options;
}

void PrintVersion(std::ostream& out) { out << "zrsched " << ZRSCHED_VERSION << "\n"; }

std::string CommandName(const Command& command) {
  std::string name = "zrsched";
  for (const std::string& word : command.words) name += " " + word;
  return name;
}

void PrintProgramHelp(std::ostream& out) {
  out << "Usage: zrsched COMMAND [OPTIONS]\n"
         "Shows and changes what the scheduler library holds: tasks, scheduler settings,\n"
         "host settings, the service, message queues, shared identifiers, the event log.\n\n"
         "Commands:\n";
  for (const Command& command : AllCommands()) PrintCommandLine(out, command);
  out << "\nEvery command takes --help. Commands that list data take --json (their --help says so).\n"
         "zrsched --version shows the version; --man-page and --bash-completion print the\n"
         "manual page and the bash completion script.\n"
         "Exit status: 0 success, 1 the operation failed, 2 usage error.\n";
}

void PrintGroupHelp(std::ostream& out, const std::string& group) {
  out << "Usage: zrsched " << group << " SUBCOMMAND [OPTIONS]\n\nSubcommands:\n";
  for (const Command& command : AllCommands()) {
    if (command.words.front() == group) PrintCommandLine(out, command);
  }
  out << "\nRun 'zrsched " << group << " SUBCOMMAND --help' for the options of one.\n";
}

void PrintCommandHelp(std::ostream& out, const Command& command) {
  out << "Usage: " << CommandName(command);
  if (*command.operands != '\0') out << " " << command.operands;
  out << " [OPTIONS]\n" << command.summary << "\n";
  if (*command.description != '\0') out << "\n" << command.description << "\n";
  out << "\nOptions:\n";
  for (const OptionSpec& option : CommandOptions(command)) {
    out << "  " << std::left << std::setw(30) << OptionLabel(option) << " " << option.help << "\n";
  }
}

}  // namespace zrcli
