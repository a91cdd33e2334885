/*
 * Writes zrsched(1) in roff. Fixed header sections come first, then one .SS section per entry of
 * AllCommands with its options, then the exit status and environment sections. Every text taken
 * from the command table goes through Roff first, so its dashes, backslashes and leading dots
 * print as written.
 */
#include "man_page.h"

#include <sstream>
#include <string>

#include "command.h"
#include "help.h"

namespace zrcli {
namespace {

// Text for roff: backslashes and dashes escaped, no line that starts a
// request.
std::string Roff(const std::string& text) {
  std::string out;
  // Starts true so that a dot or apostrophe at the very start of the text is guarded too. After
  // each character it is true only if that character was a newline.
  bool line_start = true;
  for (char ch : text) {
    // \& is a zero-width character, so a line such as ".5 s" prints instead of being read as a
    // request.
    if (line_start && (ch == '.' || ch == '\'')) out += "\\&";
    if (ch == '\\') {
      out += "\\e";
    } else if (ch == '-') {
      out += "\\-";
    } else {
      out += ch;
    }
    line_start = ch == '\n';
  }
  return out;
}

void PrintCommand(std::ostream& out, const Command& command) {
  std::string synopsis = CommandName(command);
  // A command without operands has an empty operands string, so its heading is the name alone.
  if (*command.operands != '\0') synopsis += std::string(" ") + command.operands;
  out << ".SS \"" << Roff(synopsis) << "\"\n" << Roff(command.summary) << ".\n";
  if (*command.description != '\0') out << ".PP\n" << Roff(command.description) << "\n";
  for (const OptionSpec& option : CommandOptions(command)) {
    // Left out because every command takes --help.
    if (std::string(option.name) == "help") continue;
    out << ".TP\n.B " << Roff(OptionLabel(option)) << "\n" << Roff(option.help) << "\n";
  }
}

}  // namespace

void PrintManPage(std::ostream& out) {
  // The .TH date field is left empty; the version comes from ZRSCHED_VERSION.
  out << ".TH ZRSCHED 1 \"\" \"zrsched " << ZRSCHED_VERSION << "\" \"User Commands\"\n"
      << ".SH NAME\nzrsched \\- show and change what the task scheduler library holds\n"
      << ".SH SYNOPSIS\n.B zrsched\n.I COMMAND\n[\\fISUBCOMMAND\\fR] [\\fIOPERANDS\\fR] [\\fIOPTIONS\\fR]\n"
      << ".SH DESCRIPTION\n"
      << Roff(
             "zrsched shows and changes the tasks and scheduler-wide settings of the settings file, the host "
             "settings of the registry, the service's account and start mode, the message queues and shared "
             "identifiers of the shared block, and the event log. Options are long options only; -- ends "
             "them. Every command takes --help; commands that print data take --json.")
      << "\n.SH COMMANDS\n";
  for (const Command& command : AllCommands()) PrintCommand(out, command);
  out << ".SH EXIT STATUS\n.TP\n0\nsuccess\n.TP\n1\nthe operation failed (a one-line reason on standard error)\n"
      << ".TP\n2\na usage error; nothing was changed\n"
      << ".SH ENVIRONMENT\n.TP\n.B ZRSCHED_STATE_DIR\nwhere the registry and the kernel objects live "
      << "(default /var/lib/zrsched)\n.TP\n.B ZRSCHED_SYSLOG_SOCKET\nthe event log's socket (default /dev/log)\n"
      << ".TP\n.B TZ\nthe time zone of every date shown or read\n";
}

}  // namespace zrcli
