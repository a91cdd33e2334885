#pragma once

// One command of the program ("task add", "queue get"...): its words, its
// operands, its options and the function that runs it.

#include <cstddef>
#include <string>
#include <vector>

#include "parsed_args.h"

namespace zrcli {

struct Command {
  std::vector<std::string> words;  // {"task", "add"}
  const char* operands;            // shown in the synopsis, "" when none
  size_t min_operands;
  size_t max_operands;
  const char* summary;      // one line, shown in the lists
  const char* description;  // shown by --help, may be ""
  std::vector<OptionSpec> options;
  bool prints_data;  // accepts --json
  int (*run)(const ParsedArgs& args);
};

// Every command of the program, group by group.
const std::vector<Command>& AllCommands();

// The command groups; each lives in the file of its group.
std::vector<Command> SetupCommands();
std::vector<Command> TaskCommands();
std::vector<Command> NextCommands();
std::vector<Command> SchedulerCommands();
std::vector<Command> SettingsCommands();
std::vector<Command> ServiceCommands();
std::vector<Command> QueueCommands();
std::vector<Command> IdsCommands();
std::vector<Command> LogCommands();
std::vector<Command> DumpCommands();
std::vector<Command> DemoCommands();
std::vector<Command> ServiceRequestCommands();

}  // namespace zrcli
