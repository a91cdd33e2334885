#pragma once

// Runs this same program again as a separate process, as the demo does for
// each of its steps, so that every step is a real command in a process that
// loads the library afresh.

#include <sys/types.h>

#include <string>
#include <vector>

namespace zrcli {

// Runs "zrsched args..." and waits for it. Its standard error goes where
// ours goes; its standard output too, and into *captured when given.
// Returns its exit status (-1 when it did not exit normally).
int RunSelf(const std::vector<std::string>& args, std::string* captured = nullptr);

// A running "zrsched args..." whose standard output we read.
class RunningSelf {
 public:
  explicit RunningSelf(const std::vector<std::string>& args);
  ~RunningSelf();
  RunningSelf(const RunningSelf&) = delete;
  RunningSelf& operator=(const RunningSelf&) = delete;

  // The next line it prints, without its line break; false at its end.
  bool ReadLine(std::string& line);
  // Waits for it to end and returns its exit status.
  int Wait();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string pending_;
};

}  // namespace zrcli
