#pragma once

// The bash completion script for zrsched, made from the command table that
// --help shows: command words, then the options of the command typed.

#include <ostream>

namespace zrcli {

void PrintBashCompletion(std::ostream& out);

}  // namespace zrcli
