#pragma once

// The help texts: the whole program, one group of commands, one command.

#include <ostream>
#include <string>

#include "command.h"

namespace zrcli {

void PrintProgramHelp(std::ostream& out);
// "zrsched 1.0.0".
void PrintVersion(std::ostream& out);
void PrintGroupHelp(std::ostream& out, const std::string& group);
void PrintCommandHelp(std::ostream& out, const Command& command);

// "zrsched task add", the words of a command after the program's name.
std::string CommandName(const Command& command);
// The options a command takes: its own, --json when it prints data, --help.
std::vector<OptionSpec> CommandOptions(const Command& command);
// "--name TEXT", "--inactive".
std::string OptionLabel(const OptionSpec& option);

}  // namespace zrcli
