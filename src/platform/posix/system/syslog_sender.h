#pragma once

// Sending one message to the system log's Unix datagram socket.

#include <string>
#include <string_view>

#include "zrsched/win_types.h"

namespace zrsched {

// $ZRSCHED_SYSLOG_SOCKET when set and not empty, else /dev/log.
std::string SyslogSocketPath();

// A syslog message as the C library's syslog() sends it:
// "<priority>Mmm dd hh:mm:ss ident[pid]: text", the time local.
std::string SyslogMessage(int priority, std::string_view ident, std::string_view text);

// Sends the message without waiting: ERROR_SUCCESS, or the error of a
// missing, refusing or full socket.
DWORD SendToSyslog(const std::string& socket_path, std::string_view message);

}  // namespace zrsched
