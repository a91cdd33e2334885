/*
 * Drives the command-line program through ProgramRunner, whose Run gives back the exit status,
 * standard output and standard error of one call, and checks the settings, service, log and host
 * commands by that text alone. Most tests run setup with the runner's root first, since service
 * show fails before it with a message asking for setup. The tests expect status 2 where arguments
 * are rejected and status 1 where a call is refused or fails. Listings taken before and after a
 * failing call are compared as whole text, so any partial change shows as a difference.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "program_runner.h"
#include "support/as_other_user.h"

namespace zrcli_test {
namespace {

// With no setup run first, the JSON listing still carries every setting, and the mail password
// appears only as whether it is set.
TEST(SettingsCommands, ListShowsTheDefaults) {
  ProgramRunner runner;
  ProgramResult result = runner.Run({"settings", "list", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const char* expected : {"\"ViewIcon\":1", "\"MailPort\":25", "\"HKDomain\":262212", "\"MailFrom\":\"\"",
                               "\"MailPass\":{\"set\":false}"}) {
    EXPECT_NE(result.out.find(expected), std::string::npos) << expected << " in " << result.out;
  }
}

TEST(SettingsCommands, SetThenGetGivesTheValueBack) {
  ProgramRunner runner;
  ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
  // The name is set in lower case and read back in mixed case, so setting names match whatever
  // their case.
  EXPECT_EQ(runner.Run({"settings", "set", "mailsmtp", "smtp.example.org"}).status, 0);
  EXPECT_EQ(runner.Run({"settings", "get", "MailSMTP"}).out, "smtp.example.org\n");
  // The hexadecimal value is read back exactly as it was typed.
  EXPECT_EQ(runner.Run({"settings", "set", "HKUser", "0x00020055"}).status, 0);
  EXPECT_EQ(runner.Run({"settings", "get", "HKUser"}).out, "0x00020055\n");
  std::string file = runner.Dir() + "/mail-password";
  // The password reaches the program only through a file; list and get output are joined so that
  // the secret in either one fails the check, while "(set)" must still appear.
  std::ofstream(file) << "mail-Secret";
  EXPECT_EQ(runner.Run({"settings", "set", "MailPass", "--password-file", file}).status, 0);
  std::string shown = runner.Run({"settings", "list"}).out + runner.Run({"settings", "get", "MailPass"}).out;
  EXPECT_EQ(shown.find("mail-Secret"), std::string::npos);
  EXPECT_NE(shown.find("(set)"), std::string::npos) << shown;
}

TEST(SettingsCommands, BadInputChangesNothing) {
  ProgramRunner runner;
  ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
  const std::string before = runner.Run({"settings", "list", "--json"}).out;
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Each case expects status 2 except the 300-character server name, which passes the argument
  // checks but is expected to fail with 1.
  const Case cases[] = {
      {{"settings", "set", "NoSuchSetting", "1"}, 2},
      {{"settings", "set", "MailPort", "-1"}, 2},
      {{"settings", "set", "MailPort", "25x"}, 2},
      {{"settings", "set", "MailPass", "secret"}, 2},
      {{"settings", "set", "MailTo"}, 2},
      {{"settings", "set", "MailSMTP", std::string(300, 'a')}, 1},
  };
  for (const Case& c : cases) {
    ProgramResult result = runner.Run(c.args);
    EXPECT_EQ(result.status, c.status) << c.args[2] << ": " << result.err;
    // Each rejection must also say why on standard error.
    EXPECT_FALSE(result.err.empty());
  }
  // The listing must match the one taken before the bad cases.
  EXPECT_EQ(runner.Run({"settings", "list", "--json"}).out, before);
}

TEST(ServiceCommands, SetupRegistersTheServiceOnDemandWithTheBuiltInAccount) {
  ProgramRunner runner;
  ProgramResult before_setup = runner.Run({"service", "show"});
  EXPECT_EQ(before_setup.status, 1);
  EXPECT_NE(before_setup.err.find("is not registered: run 'zrsched setup'"), std::string::npos) << before_setup.err;
  ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
  // After setup the service is registered for demand start under the account LocalSystem, shown as
  // exactly these three lines.
  EXPECT_EQ(runner.Run({"service", "show"}).out, "service    ZIRivurirez\naccount    LocalSystem\nstart mode demand\n");
  EXPECT_EQ(runner.Run({"service", "start-mode", "auto"}).status, 0);
  EXPECT_NE(runner.Run({"service", "show", "--json"}).out.find("\"start_mode\":\"auto\""), std::string::npos);
  EXPECT_EQ(runner.Run({"service", "start-mode", "demand"}).status, 0);
  // Setup runs again without error, and the start mode is still demand.
  ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
  EXPECT_NE(runner.Run({"service", "show"}).out.find("demand"), std::string::npos);
}

TEST(ServiceCommands, AccountChangesAreCheckedAndNeverTakeAPasswordOnTheCommandLine) {
  ProgramRunner runner;
  ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
  std::string file = runner.Dir() + "/password";
  std::ofstream(file) << "pw";
  EXPECT_EQ(runner.Run({"service", "account", "--system"}).status, 0);
  // A password file with an unknown local account fails with 1, while "nobody" without the ".\\"
  // prefix, a name with no password file, and --system together with a name are rejected with 2.
  EXPECT_EQ(runner.Run({"service", "account", ".\\no-such-user-zr", "--password-file", file}).status, 1);
  EXPECT_EQ(runner.Run({"service", "account", "nobody", "--password-file", file}).status, 2);
  EXPECT_EQ(runner.Run({"service", "account", ".\\nobody"}).status, 2);
  EXPECT_EQ(runner.Run({"service", "account", "--system", ".\\nobody"}).status, 2);
  EXPECT_EQ(runner.Run({"service", "start-mode", "sometimes"}).status, 2);
  // The account is still LocalSystem, so none of the failed calls changed it.
  EXPECT_NE(runner.Run({"service", "show"}).out.find("LocalSystem"), std::string::npos);
}

TEST(LogCommand, ChecksTypeIdAndTheNumberOfStrings) {
  ProgramRunner runner;
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"log", "info", "101", "x"}, "the event type is"},
      {{"log", "error", "99"}, "the message id"},
      {{"log", "error", "117"}, "the message id"},
      {{"log", "warning", "100"}, "entry 100 takes 1 string, not 0"},
      {{"log", "error", "105", "x"}, "entry 105 takes 0 strings, not 1"},
      {{"log", "error", "113", "x"}, "entry 113 takes 2 strings, not 1"},
  };
  for (const auto& c : cases) {
    ProgramResult result = runner.Run(c.args);
    // Each case is rejected with 2, and args[2], the id, tells which case failed.
    EXPECT_EQ(result.status, 2) << c.args[2];
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace zrcli_test

namespace zrcli_test {
namespace {

// Run as nobody, each command that changes the host fails with 1, and the settings and the start
// mode must match what they were before.
TEST(HostCommandsUnprivileged, FailWithStatusOneAndChangeNothing) {
  if (!CanSwitchUser()) GTEST_SKIP() << "needs root and the account nobody";
  ProgramRunner runner;
  ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
  const std::string settings = runner.Run({"settings", "list", "--json"}).out;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"settings", "set", "MailTo", "someone@example.org"},
                                             {"service", "start-mode", "auto"},
                                             {"service", "account", "--system"}}) {
    ProgramResult result = runner.RunAsNobody(args);
    EXPECT_EQ(result.status, 1) << args[0] << " " << args[1] << ": " << result.err;
    EXPECT_FALSE(result.err.empty());
  }
  EXPECT_EQ(runner.Run({"settings", "list", "--json"}).out, settings);
  EXPECT_NE(runner.Run({"service", "show"}).out.find("demand"), std::string::npos);
}

}  // namespace
}  // namespace zrcli_test
