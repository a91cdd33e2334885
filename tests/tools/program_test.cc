#include <gtest/gtest.h>

#include "program_runner.h"

namespace zrcli_test {
namespace {

struct UsageCase {
  std::vector<std::string> args;
  int status;
  const char* message;  // expected in standard error, "" to skip
};

TEST(Program, ReportsUsageErrorsWithStatusTwo) {
  const UsageCase cases[] = {
      {{}, 2, "Usage: zrsched"},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
      {{"demo", "--bogus"}, 2, "unknown option '--bogus'"},
      {{"demo", "extra"}, 2, "unexpected operand 'extra'"},
      {{"--version", "extra"}, 2, "unknown command '--version'"},
  };
  ProgramRunner runner;
  for (const UsageCase& c : cases) {
    ProgramResult result = runner.Run(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST(Program, EveryCommandAnswersHelp) {
  ProgramRunner runner;
  ProgramResult all = runner.Run({"--help"});
  ASSERT_EQ(all.status, 0);
  std::istringstream lines(all.out);
  std::string line;
  int commands = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("  zrsched ", 0) != 0) continue;
    std::istringstream words(line.substr(10));
    std::vector<std::string> args;
    std::string word;
    while (words >> word && word[0] >= 'a' && word[0] <= 'z') args.push_back(word);
    args.push_back("--help");
    ProgramResult help = runner.Run(args);
    EXPECT_EQ(help.status, 0) << line;
    EXPECT_NE(help.out.find("Usage: zrsched"), std::string::npos) << line;
    ++commands;
  }
  EXPECT_GT(commands, 0);
}

TEST(Program, TellsItsVersion) {
  ProgramRunner runner;
  ProgramResult result = runner.Run({"--version"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind("zrsched ", 0), 0u) << result.out;
}

TEST(Program, DemoRunsToTheEnd) {
  ProgramRunner runner;
  ProgramResult result = runner.Run({"demo"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Step 1"), std::string::npos);
}

}  // namespace
}  // namespace zrcli_test
