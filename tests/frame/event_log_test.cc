/*
 * Checks the syslog-style output of LogEvent. A DatagramListener binds a socket in a temporary
 * state directory, and SetUp points ZRSCHED_SYSLOG_SOCKET at it, so each entry arrives as one
 * datagram. NextEntry splits that datagram into priority and text. The cases cover the text built
 * from an event id and up to three strings, the mapping of type to severity, the only-errors
 * switch, a missing or full socket, and cutting of long entries. The members must stay in their
 * order: socket_path_ is derived from state_, and listener_ binds to socket_path_.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "support/datagram_listener.h"
#include "support/temp_state_dir.h"
#include "zrsched/frame.h"
#include "zrsched/host_settings.h"

namespace {

class EventLogTest : public ::testing::Test {
 protected:
  // If the bind failed, the ASSERT ends the test before any entry is written.
  void SetUp() override {
    ASSERT_TRUE(listener_.bound());
    setenv("ZRSCHED_SYSLOG_SOCKET", socket_path_.c_str(), 1);
  }
  void TearDown() override { unsetenv("ZRSCHED_SYSLOG_SOCKET"); }

  // The part of an entry after "ZIRivurirez[pid]: ", with its priority.
  struct Entry {
    int priority;
    std::string text;
  };
  // Returns nullopt when nothing arrives within the timeout. A datagram that does not match the
  // expected header, or that comes from another process id, is returned whole with priority -1, so
  // the text checks fail while showing the raw datagram.
  std::optional<Entry> NextEntry(int timeout_ms = 2000) {
    std::optional<std::string> datagram = listener_.Receive(timeout_ms);
    if (!datagram) return std::nullopt;
    // Header form: "<priority>", a month abbreviation, a space-padded day, hh:mm:ss, then the
    // program name with its pid in brackets.
    static const std::regex form(R"(<(\d+)>[A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d ZIRivurirez\[(\d+)\]: (.*))");
    std::smatch parts;
    if (!std::regex_match(*datagram, parts, form) || std::stoi(parts[2]) != getpid()) {
      return Entry{-1, *datagram};
    }
    return Entry{std::stoi(parts[1]), parts[3]};
  }

  TempStateDir state_;
  std::string socket_path_ = state_.path() + "/log.sock";
  DatagramListener listener_{socket_path_};
};

TEST_F(EventLogTest, EntriesShowTheMessageWithItsStringsSeverityIdAndType) {
  struct Case {
    unsigned short type;
    DWORD id;
    const char* s1;
    const char* s2;
    const char* s3;
    // For example, error is severity 3, giving 11; warning and audit failure are 4, giving 12;
    // audit success is 5, giving 13; information is 6, giving 14.
    int priority;  // facility user (8) + severity
    const char* text;
  };
  // Null strings are skipped, so "second" fills the first placeholder of 101. With no strings, 109
  // keeps its "%1". Strings beyond the message's placeholders are dropped, as with 100. An unknown
  // id lists its strings after "no message for event". CR and LF each become a space, so a string
  // cannot start a forged line.
  const std::vector<Case> cases = {
      {EVENTLOG_INFORMATION_TYPE, 101, "T7", nullptr, nullptr, 14, "[id=101 type=information] Task T7 is starting."},
      {EVENTLOG_ERROR_TYPE, 112, "5", nullptr, nullptr, 11,
       "[id=112 type=error] Impossible to start the service! (5)"},
      {EVENTLOG_WARNING_TYPE, 113, "T2", "12:00", nullptr, 12,
       "[id=113 type=warning] Task T2 starting immediately because its scheduled time 12:00 has been reached "
       "during an other interactive task"},
      {EVENTLOG_AUDIT_SUCCESS, 114, "T3", "alice", nullptr, 13,
       "[id=114 type=audit-success] Task T3 started manually by user alice"},
      {EVENTLOG_AUDIT_FAILURE, 115, "denied", nullptr, nullptr, 12, "[id=115 type=audit-failure] denied"},
      {EVENTLOG_INFORMATION_TYPE, 107, nullptr, nullptr, nullptr, 14,
       "[id=107 type=information] Starting Vardeko Scheduler Service."},
      {EVENTLOG_INFORMATION_TYPE, 101, nullptr, "second", nullptr, 14,
       "[id=101 type=information] Task second is starting."},
      {EVENTLOG_INFORMATION_TYPE, 109, nullptr, nullptr, nullptr, 14, "[id=109 type=information] Debug: %1"},
      {EVENTLOG_INFORMATION_TYPE, 100, "Done", "extra", "more", 14, "[id=100 type=information] Done."},
      {EVENTLOG_ERROR_TYPE, 200, "a", "b", nullptr, 11, "[id=200 type=error] no message for event 200: a, b"},
      {EVENTLOG_INFORMATION_TYPE, 101, "T\n1\r\nforged", nullptr, nullptr, 14,
       "[id=101 type=information] Task T 1  forged is starting."},
  };
  for (const Case& c : cases) {
    LogEvent(c.type, c.id, c.s1, c.s2, c.s3);
    std::optional<Entry> entry = NextEntry();
    ASSERT_TRUE(entry) << c.id;
    EXPECT_EQ(entry->priority, c.priority) << entry->text;
    EXPECT_EQ(entry->text, c.text);
  }
}

// An information entry is written first, so the first entry received showing "kept" proves it was
// dropped. Setting the switch back to 0 takes effect at the very next call, with no restart.
TEST_F(EventLogTest, LogOnlyErrorsDropsInformationAndIsReadAtEveryCall) {
  Interface_SetOnlyErrors(1);
  LogEvent(EVENTLOG_INFORMATION_TYPE, 101, "dropped", nullptr, nullptr);
  for (unsigned short type : {EVENTLOG_ERROR_TYPE, EVENTLOG_WARNING_TYPE, EVENTLOG_AUDIT_SUCCESS,
                              EVENTLOG_AUDIT_FAILURE}) {
    LogEvent(type, 115, "kept", nullptr, nullptr);
    std::optional<Entry> entry = NextEntry();
    ASSERT_TRUE(entry) << type;
    EXPECT_NE(entry->text.find("kept"), std::string::npos) << "the information entry was dropped";
  }
  Interface_SetOnlyErrors(0);
  LogEvent(EVENTLOG_INFORMATION_TYPE, 101, "back", nullptr, nullptr);
  std::optional<Entry> entry = NextEntry();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->text, "[id=101 type=information] Task back is starting.");
}

TEST_F(EventLogTest, MissingOrFullSocketLosesEntriesSilently) {
  // A path with no listener: LogEvent must return without a report, and the test goes on.
  setenv("ZRSCHED_SYSLOG_SOCKET", (state_.path() + "/nobody-listens.sock").c_str(), 1);
  LogEvent(EVENTLOG_ERROR_TYPE, 106, nullptr, nullptr, nullptr);

  setenv("ZRSCHED_SYSLOG_SOCKET", socket_path_.c_str(), 1);
  int small = 1;
  // Shrinking the receive buffer lets the 200 entries of 4000 characters fill the socket. The loop
  // must still finish rather than block, and at least one entry must still arrive.
  setsockopt(listener_.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  const std::string long_text(4000, 'x');
  for (int i = 0; i < 200; ++i) LogEvent(EVENTLOG_ERROR_TYPE, 115, long_text.c_str(), nullptr, nullptr);
  EXPECT_TRUE(NextEntry()) << "the socket filled up and the writer went on";
}

// A 20000-character string still produces an entry under 8192 characters, with its header and the
// start of the string kept.
TEST_F(EventLogTest, LongEntriesAreCut) {
  const std::string long_text(20000, 'y');
  LogEvent(EVENTLOG_ERROR_TYPE, 115, long_text.c_str(), nullptr, nullptr);
  std::optional<Entry> entry = NextEntry();
  ASSERT_TRUE(entry);
  EXPECT_LT(entry->text.size(), 8192u);
  EXPECT_EQ(entry->text.substr(0, 30), "[id=115 type=error] yyyyyyyyyy");
}

}  // namespace
