// "zrsched log": writes an entry of the library's message table to the
// event log.

#include <sys/socket.h>
#include <sys/un.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "access_problem.h"
#include "command.h"
#include "exit_status.h"
#include "numbers.h"
#include "value_names.h"
#include "zrsched/frame.h"
#include "zrsched/host_settings.h"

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
    if (strcasecmp(text.c_str(), type.name) == 0) return type.type;
  }
  throw UsageError("the event type is error, warning, information, audit-success or audit-failure, not '" + text + "'");
}

// How many strings entries 100 to 116 of the library's message table put in
// for %1, %2...: an entry given fewer would show the bare "%1" in the log.
constexpr unsigned kFirstId = 100;
constexpr unsigned kInsertCounts[] = {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1, 2, 2, 1, 1};

void CheckStringCount(DWORD id, size_t given) {
  const unsigned needed = kInsertCounts[id - kFirstId];
  if (given != needed) {
    throw UsageError("entry " + std::to_string(id) + " takes " + std::to_string(needed) +
                     (needed == 1 ? " string" : " strings") + ", not " + std::to_string(given));
  }
}

// The library sends its entries to the system log's socket and reports
// nothing; the program finds out itself whether anyone receives them there.
void RequireLogSocket() {
  const char* set = std::getenv("ZRSCHED_SYSLOG_SOCKET");
  const std::string path = set != nullptr && *set != '\0' ? set : "/dev/log";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) throw OperationFailed("the event log socket path is too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  bool reached = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  int error = errno;
  if (fd >= 0) close(fd);
  if (!reached) throw OperationFailed("the event log cannot be reached at " + path + ": " + std::strerror(error));
}

int Log(const ParsedArgs& args) {
  const auto& operands = args.Operands();
  unsigned short type = ParseType(operands[0]);
  DWORD id = ParseUnsigned(operands[1], "the message id", kFirstId, kFirstId + std::size(kInsertCounts) - 1);
  CheckStringCount(id, operands.size() - 2);
  // An account that may not read the machine's settings would read
  // "LogOnlyErrors" as its default, and write what the machine drops.
  if (std::optional<std::string> problem = MachineRegistryProblem(); problem && type == EVENTLOG_INFORMATION_TYPE) {
    throw OperationFailed("cannot tell whether LogOnlyErrors keeps information entries out: " + *problem);
  }
  if (type == EVENTLOG_INFORMATION_TYPE && Interface_GetOnlyErrors() != 0) {
    std::cout << "event " << id << " not written: LogOnlyErrors is set, which keeps information entries out\n";
    return kExitOk;
  }
  RequireLogSocket();
  auto text = [&](size_t i) { return operands.size() > i ? operands[i].c_str() : nullptr; };
  LogEvent(type, id, text(2), text(3), text(4));
  std::cout << "event " << id << " written to the event log under \"ZIRivurirez\"\n";
  return kExitOk;
}

}  // namespace

std::vector<std::string> EventTypeNames() {
  std::vector<std::string> names;
  for (const EventType& type : kTypes) names.push_back(type.name);
  return names;
}

std::vector<Command> LogCommands() {
  return {{{"log"},
           "TYPE ID [S1 [S2 [S3]]]",
           2,
           5,
           "write an entry of the library's message table to the event log",
           "TYPE: error, warning, information, audit-success, audit-failure. ID: 100 to 116,\n"
           "for example 101 \"Task %1 is starting.\". S1 to S3 are put in for %1 to %3: give\n"
           "as many as the entry has (none for 105-108 and 110, two for 113 and 114, else one).",
           {},
           false,
           Log}};
}

}  // namespace zrcli
