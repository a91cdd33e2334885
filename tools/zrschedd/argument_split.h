#pragma once

// A task's argument line cut into words the way a POSIX shell cuts a
// command line, without running a shell: blanks (spaces, tabs, newlines)
// separate words; 'single quotes' keep everything they hold as it is;
// "double quotes" keep everything but a backslash before " \ $ or `, which
// stands for that character; outside quotes a backslash keeps the next
// character as it is (a backslash before a newline joins the lines). Quotes
// may join pieces into one word ('a'b"c" is abc), and '' is an empty word.
// Nothing else is special: $VAR, *, ~, ;, |, > and the like are plain
// characters, so an argument line can never run a second command.

#include <string>
#include <vector>

namespace zrschedd {

struct SplitArguments {
  std::vector<std::string> words;
  std::string error;  // not empty when the line cannot be cut: an unclosed quote
};

SplitArguments SplitArgumentLine(const std::string& line);

}  // namespace zrschedd
