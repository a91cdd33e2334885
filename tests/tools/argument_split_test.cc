/*
 * Checks that SplitArgumentLine cuts a line into words as a shell does, honouring single and
 * double quotes, backslashes and backslash-newline continuations, while leaving $, *, ~, ; and
 * redirections as plain text. Every well-formed line must give an empty error, and an unclosed
 * quote must give a nonempty one.
 */
#include "argument_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zrschedd {
namespace {

struct SplitCase {
  const char* line;
  std::vector<std::string> words;
};

TEST(ArgumentSplit, CutsLikeAShellWithoutExpandingAnything) {
  const SplitCase cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"-v  --out\tfile\n2", {"-v", "--out", "file", "2"}},
      {"'two words' \"and more\"", {"two words", "and more"}},
      {"a'b'\"c\"", {"abc"}},
      {"'' \"\"", {"", ""}},
      {"'$HOME \\n \"x\"'", {"$HOME \\n \"x\""}},
      {"\"\\\" \\\\ \\$ \\` \\n\"", {"\" \\ $ ` \\n"}},
      {"one\\ word \\'quote", {"one word", "'quote"}},
      {"line\\\ncontinued", {"linecontinued"}},
      {"$HOME *.log ~ a;b | c > d", {"$HOME", "*.log", "~", "a;b", "|", "c", ">", "d"}},
      {"trailing\\", {"trailing\\"}},
  };
  for (const SplitCase& test : cases) {
    SplitArguments split = SplitArgumentLine(test.line);
    EXPECT_EQ(split.error, "") << test.line;
    EXPECT_EQ(split.words, test.words) << test.line;
  }
}

TEST(ArgumentSplit, AnUnclosedQuoteIsAnError) {
  // In the last line the closing double quote is escaped by the backslash, so the quote is still
  // open at the end.
  for (const char* line : {"'open", "a \"open", "\"escaped end\\\""}) {
    EXPECT_NE(SplitArgumentLine(line).error, "") << line;
  }
}

}  // namespace
}  // namespace zrschedd
