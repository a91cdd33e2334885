/*
 * Checks the command line as a user meets it, running the built program as a separate process
 * through ProgramRunner. Usage errors must end with status 2 and a message on standard error, and
 * every command's help must fit 80 columns. When --version or --bash-completion is combined with
 * help, help wins. The printed bash completion must offer the expected words when bash runs it,
 * and the demo must finish. Each test builds its own runner, and none of them runs setup first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "program_runner.h"

namespace zrcli_test {
namespace {

// An empty message always passes, since find("") returns 0.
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
      {{"--version", "extra"}, 2, "--version takes nothing after it, not 'extra'"},
      {{"--man-page", "--json"}, 2, "--man-page takes nothing after it"},
  };
  // One runner serves every case in turn; its run counter keeps each run's output files apart.
  ProgramRunner runner;
  for (const UsageCase& c : cases) {
    ProgramResult result = runner.Run(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

// Every line of help fits a terminal of 80 columns.
void ExpectNarrow(const std::string& text, const std::string& where) {
  std::istringstream lines(text);
  // Width is counted in bytes, so a line with non-ASCII text is held to fewer than 80 characters.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << where << ": " << line;
}

TEST(Program, EveryCommandAnswersHelpInEightyColumns) {
  ProgramRunner runner;
  ProgramResult all = runner.Run({"--help"});
  ASSERT_EQ(all.status, 0);
  ExpectNarrow(all.out, "zrsched --help");
  std::istringstream lines(all.out);
  std::string line;
  int commands = 0;
  while (std::getline(lines, line)) {
    // Command lines of the main help start with "  zrsched ", and substr(10) drops that prefix.
    // Words are then taken up to the first that does not begin with a lowercase letter, so "
    // zrsched task add --name N" yields task add --help.
    if (line.rfind("  zrsched ", 0) != 0) continue;
    std::istringstream words(line.substr(10));
    std::vector<std::string> args;
    std::string word;
    while (words >> word && word[0] >= 'a' && word[0] <= 'z') args.push_back(word);
    args.push_back("--help");
    ProgramResult help = runner.Run(args);
    EXPECT_EQ(help.status, 0) << line;
    EXPECT_NE(help.out.find("Usage: zrsched"), std::string::npos) << line;
    ExpectNarrow(help.out, line);
    // The first word alone with --help, such as "task --help", must fit as well; its status is not
    // checked.
    ExpectNarrow(runner.Run({args.front(), "--help"}).out, args.front());
    ++commands;
  }
  // Without this, a help layout that matched no line would let the test pass having checked
  // nothing.
  EXPECT_GT(commands, 0);
}

TEST(Program, TellsItsVersionAndHelpWinsOverIt) {
  ProgramRunner runner;
  ProgramResult result = runner.Run({"--version"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind("zrsched ", 0), 0u) << result.out;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version", "--help"}, {"--bash-completion", "-h"}}) {
    ProgramResult help = runner.Run(args);
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: zrsched", 0), 0u) << help.out;
  }
}

// What bash offers after the words typed so far, from the script the
// program prints.
std::string Completions(const std::string& script, const std::vector<std::string>& words) {
  std::string array;
  for (const std::string& word : words) array += " '" + word + "'";
  // The script path becomes bash's $0 and each word a quoted positional argument, so an empty last
  // word still counts. COMP_CWORD points at the last word (3 for zrsched service start-mode ""),
  // and COMPREPLY is echoed space-separated with a trailing newline.
  const std::string command = "bash -c 'source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _zrsched; "
                              "echo \"${COMPREPLY[*]}\"' " +
                              script + array;
  std::string out;
  // If popen fails the result is empty, and the comparison in CompletionOffersValues then fails.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

TEST(Program, CompletionOffersValues) {
  ProgramRunner runner;
  const std::string script = runner.Dir() + "/completion.bash";
  std::ofstream(script) << runner.Run({"--bash-completion"}).out;
  const struct {
    std::vector<std::string> words;  // the last one is being completed
    const char* offered;
  } cases[] = {
      {{"zrsched", "service", "start-mode", ""}, "auto demand\n"},
      {{"zrsched", "settings", "get", "Mail"}, "MailFrom MailTo MailCC MailSubject MailIncludeTaskName MailBody "
                                               "MailIncludeEventLog MailIncludeScriptLog MailSMTP MailPort MailAuth "
                                               "MailUser MailPass\n"},
      {{"zrsched", "ids", "set", "Ind"}, "Ind_ID_Process IndHWND IndicatorPID\n"},
      {{"zrsched", "log", "a"}, "audit-success audit-failure\n"},
      {{"zrsched", "task", "add", "--exclude-days", "s"}, "sat sun\n"},
      {{"zrsched", "task", "edit", "1", "--on", "t"}, "tue thu\n"},
      {{"zrsched", "queue", "post", ""}, "0 1 2 3\n"},
      {{"zrsched", "task", "li"}, "list\n"},
  };
  // The whole reply must match, order and trailing newline included.
  for (const auto& c : cases) EXPECT_EQ(Completions(script, c.words), c.offered) << c.words[1];
}

TEST(Program, DemoRunsToTheEnd) {
  ProgramRunner runner;
  ProgramResult result = runner.Run({"demo"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Step 1"), std::string::npos);
}

}  // namespace
}  // namespace zrcli_test
