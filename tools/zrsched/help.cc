#include "help.h"

#include <sstream>

namespace zrcli {
namespace {

// Every line of help fits a terminal of 80 columns.
constexpr size_t kWidth = 80;

// Writes prefix, then text wrapped at spaces so that no line is wider than
// kWidth (a single word wider than that stays whole); the lines after the
// first start under the text.
void PrintWrapped(std::ostream& out, const std::string& prefix, const std::string& text) {
  std::string line = prefix;
  bool first = true;
  std::istringstream words(text);
  for (std::string word; words >> word; first = false) {
    if (!first && line.size() + 1 + word.size() > kWidth) {
      out << line << "\n";
      line = std::string(prefix.size(), ' ') + word;
    } else {
      line += (first ? "" : " ") + word;
    }
  }
  out << line << "\n";
}

// The label padded to its column, and the space that follows it.
std::string Column(const std::string& label, size_t width) {
  return label.size() < width ? label + std::string(width - label.size() + 1, ' ') : label + " ";
}

// The column of the commands' synopses in the lists; a longer synopsis has
// its summary on the lines below it.
constexpr size_t kSynopsisWidth = 34;

void PrintCommandLine(std::ostream& out, const Command& command) {
  std::string synopsis = CommandName(command);
  if (*command.operands != '\0') synopsis += std::string(" ") + command.operands;
  if (synopsis.size() > kSynopsisWidth) {
    out << "  " << synopsis << "\n";
    synopsis.clear();
  }
  PrintWrapped(out, "  " + Column(synopsis, kSynopsisWidth), command.summary);
}

// A description keeps its own lines; one wider than kWidth is wrapped.
void PrintDescription(std::ostream& out, const std::string& description) {
  std::istringstream lines(description);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() <= kWidth) {
      out << line << "\n";
    } else {
      PrintWrapped(out, "", line);
    }
  }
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
  out << "\nEvery command takes --help. Commands that list data take --json (their --help\n"
         "says so).\n"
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
  if (*command.description != '\0') {
    out << "\n";
    PrintDescription(out, command.description);
  }
  out << "\nOptions:\n";
  for (const OptionSpec& option : CommandOptions(command)) {
    PrintWrapped(out, "  " + Column(OptionLabel(option), 30), option.help);
  }
}

}  // namespace zrcli
