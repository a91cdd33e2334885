// "zrsched log": writes an entry of the library's message table to the
// event log.

#include <iostream>
#include <string>

#include "command.h"
#include "exit_status.h"
#include "numbers.h"
#include "zrsched/frame.h"

namespace zrcli {
namespace {

struct EventType {
  const char* name;
  unsigned short type;
};

const EventType kTypes[] = {
    {"error", EVENTLOG_ERROR_TYPE},
    {"warning", EVENTLOG_WARNING_TYPE},
    {"information", EVENTLOG_INFORMATION_TYPE},
    {"audit-success", EVENTLOG_AUDIT_SUCCESS},
    {"audit-failure", EVENTLOG_AUDIT_FAILURE},
};

unsigned short ParseType(const std::string& text) {
  for (const EventType& type : kTypes) {
    if (text == type.name) return type.type;
  }
  throw UsageError("the event type is error, warning, information, audit-success or audit-failure, not '" + text + "'");
}

int Log(const ParsedArgs& args) {
  const auto& operands = args.Operands();
  unsigned short type = ParseType(operands[0]);
  DWORD id = ParseUnsigned(operands[1], "the message id", 100, 116);
  auto text = [&](size_t i) { return operands.size() > i ? operands[i].c_str() : nullptr; };
  LogEvent(type, id, text(2), text(3), text(4));
  std::cout << "event " << id << " handed to the event log under \"ZIRivurirez\"";
  if (type == EVENTLOG_INFORMATION_TYPE) std::cout << " (dropped while LogOnlyErrors is set)";
  std::cout << "\n";
  return kExitOk;
}

}  // namespace

std::vector<Command> LogCommands() {
  return {{{"log"},
           "TYPE ID [S1 [S2 [S3]]]",
           2,
           5,
           "write an entry of the library's message table to the event log",
           "TYPE: error, warning, information, audit-success, audit-failure. ID: 100 to 116,\n"
           "for example 101 \"Task %1 is starting.\". S1 to S3 are put in for %1 to %3.",
           {},
           false,
           Log}};
}

}  // namespace zrcli
