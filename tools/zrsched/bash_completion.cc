/*
 * Writes a bash completion function whose branches come from AllCommands. At position one it
 * offers the groups and the global flags, at position two a group's second words, and at position
 * three an operand's values from a fixed table. Any word starting with a dash gets the options of
 * the command typed. Words after --exclude-days or --on get the week days, whatever their
 * position. Each branch only sets $words; the final compgen line filters them by what is typed so
 * far, and with no words bash falls back to its default completion.
 */
#include "bash_completion.h"

#include <set>
#include <string>
#include <vector>

#include "command.h"
#include "help.h"
#include "value_names.h"

namespace zrcli {
namespace {

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// First words of the commands in table order, each taken once, at the place of its first command.
std::vector<std::string> Groups() {
  std::vector<std::string> groups;
  std::set<std::string> seen;
  for (const Command& command : AllCommands()) {
    if (seen.insert(command.words.front()).second) groups.push_back(command.words.front());
  }
  return groups;
}

// Only commands of two or more words give a second word; a one-word group gives none and gets no
// branch at position two.
std::vector<std::string> Subcommands(const std::string& group) {
  std::vector<std::string> words;
  for (const Command& command : AllCommands()) {
    if (command.words.front() == group && command.words.size() > 1) words.push_back(command.words[1]);
  }
  return words;
}

std::string OptionWords(const Command& command) {
  std::vector<std::string> words;
  for (const OptionSpec& option : CommandOptions(command)) words.push_back(std::string("--") + option.name);
  return Joined(words);
}

// The case pattern that matches "$1 $2" of the command line for command.
std::string Pattern(const Command& command) {
  // A multi-word command matches its own two words exactly, such as "task add"; a one-word command
  // such as demo matches "demo " followed by anything, so "demo --st" still finds demo's options.
  return command.words.size() > 1 ? "\"" + Joined(command.words) + "\"" : "\"" + command.words.front() + " \"*";
}

// The values of the operand that follows a command's words: case patterns
// of "$1 $2" and their words.
struct OperandValues {
  const char* pattern;
  std::vector<std::string> words;
};

std::vector<OperandValues> OperandValueTable() {
  return {
      {"\"service start-mode\"", {"auto", "demand"}},
      {"\"settings get\"|\"settings set\"", SettingNames()},
      {"\"ids set\"|\"ids reset\"", SharedIdNames()},
      {"\"queue \"*", {"0", "1", "2", "3"}},
  };
}

std::vector<std::string> WeekDayValues() {
  std::vector<std::string> words = WeekDayWords();
  words.push_back("none");
  return words;
}

void PrintOperandValues(std::ostream& out) {
  // The third word is taken as an operand only when it does not start with a dash; bash's case
  // stops at the first pattern that matches.
  out << "  elif [[ $COMP_CWORD -eq 3 && $cur != -* ]]; then\n"
      << "    case \"${COMP_WORDS[1]} ${COMP_WORDS[2]}\" in\n";
  for (const OperandValues& values : OperandValueTable()) {
    out << "      " << values.pattern << ") words=\"" << Joined(values.words) << "\" ;;\n";
  }
  out << "    esac\n";
}

}  // namespace

void PrintBashCompletion(std::ostream& out) {
  std::vector<std::string> top = Groups();
  top.insert(top.end(), {"--help", "--version"});
  out << "# bash completion for zrsched, made by 'zrsched --bash-completion'\n"
      << "_zrsched() {\n"
      << "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\" words\n"
      << "  if [[ $COMP_CWORD -eq 1 ]]; then\n"
      << "    words=\"" << Joined(top) << "\"\n"
      << "  elif [[ $prev == --exclude-days || $prev == --on ]]; then\n"
      << "    words=\"" << Joined(WeekDayValues()) << "\"\n"
      << "  elif [[ $COMP_CWORD -eq 2 && $cur != -* ]]; then\n"
      << "    case \"${COMP_WORDS[1]}\" in\n";
  for (const std::string& group : Groups()) {
    std::vector<std::string> subcommands = Subcommands(group);
    if (!subcommands.empty()) out << "      " << group << ") words=\"" << Joined(subcommands) << "\" ;;\n";
  }
  // log gets its event type names at position two, in addition to the groups' second words.
  out << "      log) words=\"" << Joined(EventTypeNames()) << "\" ;;\n"
      << "    esac\n";
  PrintOperandValues(out);
  out << "  elif [[ $cur == -* ]]; then\n"
      << "    case \"${COMP_WORDS[1]} ${COMP_WORDS[2]}\" in\n";
  for (const Command& command : AllCommands()) {
    out << "      " << Pattern(command) << ") words=\"" << OptionWords(command) << "\" ;;\n";
  }
  out << "    esac\n"
      << "  fi\n"
      << "  [[ -n $words ]] && mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
      << "  return 0\n"
      << "}\n"
      << "complete -o default -F _zrsched zrsched\n";
}

}  // namespace zrcli
