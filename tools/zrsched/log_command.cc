// "zrsched log": writes an entry of the library's message table to the
// event log.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "command.h"
#include "exit_status.h"
#include "numbers.h"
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
    if (text == type.name) return type.type;
  }
  throw UsageError("the event type is error, warning, information, audit-success or audit-failure, not '" + text + "'");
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
  DWORD id = ParseUnsigned(operands[1], "the message id", 100, 116);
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
