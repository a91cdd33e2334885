/*
 * Starts a second process whose standard output goes into an anonymous pipe that the test reads
 * line by line. The constructor quotes each argument into one command line and hands the child
 * only the pipe's write end. ReadLine peeks at the read end until it sees a newline, reaches the
 * deadline or finds the pipe broken. Kill and Wait end and reap the child, and the destructor
 * calls both while a child is still held.
 */
#pragma once

// ChildProcess with CreateProcess and an anonymous pipe.

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE child_end = nullptr;
    if (!CreatePipe(&out_, &child_end, &inheritable, 0)) {
      out_ = nullptr;
      return;
    }
    // The read end stays with this process; only child_end passes to the child through the
    // inheritance flag given to CreateProcessA.
    SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = child_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string command_line = Quoted(program);
    for (const std::string& argument : arguments) command_line += " " + Quoted(argument);
    PROCESS_INFORMATION started{};
    if (CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &started)) {
      CloseHandle(started.hThread);
      process_ = started.hProcess;
    }
    // This copy of the write end is closed whether or not the child started, so the pipe breaks
    // once the child's copy is gone too.
    CloseHandle(child_end);
  }
  ~ChildProcess() {
    if (process_) {
      Kill();
      Wait();
    }
    if (out_) CloseHandle(out_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return process_ != nullptr; }

  std::string ReadLine(int timeout_ms = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string line;
    for (;;) {
      // The pipe breaks once the child has ended and its end is closed.
      DWORD waiting = 0;
      // Peeking lets the loop keep to the deadline, where a ReadFile on an empty pipe would block.
      if (!PeekNamedPipe(out_, nullptr, 0, nullptr, &waiting, nullptr)) return line;
      if (waiting == 0) {
        if (std::chrono::steady_clock::now() >= deadline) return line;
        Sleep(1);
        continue;
      }
      char ch;
      DWORD read = 0;
      if (!ReadFile(out_, &ch, 1, &read, nullptr) || read != 1 || ch == '\n') return line;
      // Carriage returns are dropped, so a line ended with CR LF reads the same as one ended by a
      // newline alone.
      if (ch != '\r') line += ch;
    }
  }

  void Kill() {
    // The exit code becomes 137, the value that Wait reports on POSIX after SIGKILL.
    if (process_) TerminateProcess(process_, kKilledStatus);
  }

  int Wait() {
    DWORD status = 0;
    if (!process_ || WaitForSingleObject(process_, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_, &status)) {
      return -1;
    }
    // Clearing the handle makes a second Wait return -1 and lets the destructor skip Kill.
    CloseHandle(process_);
    process_ = nullptr;
    return static_cast<int>(status);
  }

 private:
  // What a killed child's status reads as on POSIX: 128 + SIGKILL.
  static constexpr UINT kKilledStatus = 128 + 9;

  // One argument as the child's runtime splits its command line back: in
  // quotes, with each quote escaped and the backslashes before a quote
  // doubled.
  static std::string Quoted(const std::string& argument) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char ch : argument) {
      if (ch == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes matter only before a quote, where they are doubled and one more escapes the
      // quote: a\"b becomes "a\\\"b".
      quoted.append(ch == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      quoted += ch;
      backslashes = 0;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
  }

  HANDLE process_ = nullptr;
  HANDLE out_ = nullptr;
};
