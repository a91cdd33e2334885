/*
 * Turns the program's words into a run of one command and an exit status. RunCommandLine looks for
 * the command whose words are the longest prefix of args. The words after it go to the command's
 * help when --help or -h comes before "--"; otherwise they go to RunCommand, which parses them,
 * runs the command and turns a thrown UsageError, OperationFailed or other exception into status
 * 2, 1 or 1 with a message on standard error. Words that name no command go to RunWithoutCommand:
 * program options, a group name, or an unknown command. Each path that prints to standard output
 * flushes and checks it, so a failed write ends with status 1.
 */
#include "dispatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <utility>

#include "bash_completion.h"
#include "command.h"
#include "exit_status.h"
#include "help.h"
#include "man_page.h"

namespace zrcli {
namespace {

bool StartsWith(const std::vector<std::string>& args, const std::vector<std::string>& words) {
  // The size test comes first so std::equal never reads past the end of args; for example
  // {"ids","set","X"} starts with {"ids","set"}.
  return args.size() >= words.size() && std::equal(words.begin(), words.end(), args.begin());
}

// The command whose words begin args, the one with the most words when
// several do; null when none does.
const Command* FindCommand(const std::vector<std::string>& args) {
  const Command* found = nullptr;
  for (const Command& command : AllCommands()) {
    // The longest match wins, so {"task","add"} beats a {"task"} command for "task add x"; the
    // strict > keeps the earlier command on a tie.
    if (StartsWith(args, command.words) && (found == nullptr || command.words.size() > found->words.size())) {
      found = &command;
    }
  }
  return found;
}

bool IsGroup(const std::string& word) {
  const auto& commands = AllCommands();
  // A word is a group when it is the first word of any command; front() requires every command to
  // have at least one word.
  return std::any_of(commands.begin(), commands.end(), [&](const Command& c) { return c.words.front() == word; });
}

bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // "--" ends the options, so a "--help" after it is an operand, not a request for help.
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

// Everything the program prints goes through standard output's buffer; a
// write that failed (a full disk, a closed pipe) shows when it is flushed.
void CheckOutputWritten() {
  // errno is cleared first so a value left by an earlier call is not reported as the cause of this
  // write's failure.
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    throw OperationFailed(std::string("cannot write the output: ") +
                          (errno != 0 ? std::strerror(errno) : "write error"));
  }
}

int RunCommand(const Command& command, const std::vector<std::string>& rest) {
  try {
    std::vector<OptionSpec> options = command.options;
    // --json is added to a copy, so the Command's own option list stays as it is; its help text is
    // empty because only the parser sees this entry.
    if (command.prints_data) options.push_back({"json", OptionKind::kFlag, "", ""});
    ParsedArgs args(rest, options, command.min_operands, command.max_operands);
    int status = command.run(args);
    // The check sits inside the try so a failed write is caught as OperationFailed below and gives
    // status 1 even when the command itself succeeded.
    CheckOutputWritten();
    return status;
  } catch (const UsageError& e) {
    std::cerr << "zrsched: " << e.what() << "\nTry '" << CommandName(command) << " --help'.\n";
    return kExitUsage;
  } catch (const OperationFailed& e) {
    std::cerr << "zrsched: " << e.what() << "\n";
    return kExitFailed;
  } catch (const std::exception& e) {
    std::cerr << "zrsched: " << CommandName(command) << " failed: " << e.what() << "\n";
    return kExitFailed;
  }
}

// Help texts are printed outside RunCommand's try, so this function catches a failed flush itself.
int PrintChecked(const std::function<void(std::ostream&)>& print) {
  print(std::cout);
  try {
    CheckOutputWritten();
  } catch (const OperationFailed& e) {
    std::cerr << "zrsched: " << e.what() << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

// The options of the program itself, which print one text each.
const std::pair<const char*, void (*)(std::ostream&)> kProgramOptions[] = {
    {"--help", PrintProgramHelp},
    {"-h", PrintProgramHelp},
    {"help", PrintProgramHelp},
    {"--version", PrintVersion},
    {"--man-page", PrintManPage},
    {"--bash-completion", PrintBashCompletion},
};

// "zrsched --version --help" shows the help, as every command does when
// --help follows it; any other word after a program option but the help is
// refused.
int RunProgramOption(const std::vector<std::string>& args, void (*print)(std::ostream&)) {
  // For example "zrsched --help extra" and "zrsched --version -h" print the help with status 0,
  // while "zrsched --version x" is refused with status 2.
  if (print == PrintProgramHelp || AsksForHelp(args)) return PrintChecked(PrintProgramHelp);
  if (args.size() > 1) {
    std::cerr << "zrsched: " << args[0] << " takes nothing after it, not '" << args[1]
              << "'\nTry 'zrsched --help'.\n";
    return kExitUsage;
  }
  return PrintChecked(print);
}

int RunWithoutCommand(const std::vector<std::string>& args) {
  if (args.empty()) {
    // A bare "zrsched" shows the help on standard error and is a usage error.
    PrintProgramHelp(std::cerr);
    return kExitUsage;
  }
  for (const auto& [name, print] : kProgramOptions) {
    if (args[0] == name) return RunProgramOption(args, print);
  }
  if (IsGroup(args[0])) {
    // Only the word right after the group is checked: "zrsched ids -h" prints the group help to
    // standard output with status 0, and "zrsched ids foo" reports the unknown subcommand and
    // prints the group help to standard error with status 2.
    bool help = args.size() > 1 && AsksForHelp({args[1]});
    if (!help)
      std::cerr << "zrsched: " << (args.size() > 1 ? "unknown subcommand '" + args[1] + "'" : "missing subcommand")
                << "\n";
    if (help) return PrintChecked([&](std::ostream& out) { PrintGroupHelp(out, args[0]); });
    PrintGroupHelp(std::cerr, args[0]);
    return kExitUsage;
  }
  std::cerr << "zrsched: unknown command '" << args[0] << "'\nTry 'zrsched --help'.\n";
  return kExitUsage;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
  const Command* command = FindCommand(args);
  if (command == nullptr) return RunWithoutCommand(args);
  // StartsWith guarantees that args holds at least words.size() entries, so this offset stays in
  // range.
  std::vector<std::string> rest(args.begin() + static_cast<long>(command->words.size()), args.end());
  // Help is handled before parsing, so --help works even when operands are missing or the options
  // are wrong.
  if (AsksForHelp(rest)) return PrintChecked([&](std::ostream& out) { PrintCommandHelp(out, *command); });
  return RunCommand(*command, rest);
}

}  // namespace zrcli
