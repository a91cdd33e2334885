#pragma once

// What the program tells its caller, and the two kinds of failure that end a
// command early. Commands throw these; only the dispatcher catches them.

#include <stdexcept>
#include <string>

namespace zrcli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// What the user typed is wrong (unknown option, impossible date, a queue
// number out of range...): exit status 2, nothing changed.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The operation was refused or failed (a store result code, a missing task,
// a timeout...): exit status 1 with a one-line reason.
struct OperationFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace zrcli
