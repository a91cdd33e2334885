#pragma once

// Forks again and again while another thread of the process makes a call
// in a loop, so that some forks find that thread inside the call, and has
// each child make the call itself under an alarm. A child that hangs on a
// lock it inherited held, or whose call fails, counts.

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

inline int ForkedChildrenThatHungOrFailed(const std::function<bool()>& call, int forks,
                                          std::chrono::microseconds pause_between_calls) {
  constexpr unsigned kChildAlarmSeconds = 10;
  std::atomic<bool> stop{false};
  std::thread busy([&] {
    while (!stop.load()) {
      call();
      std::this_thread::sleep_for(pause_between_calls);
    }
  });
  int hung_or_failed = 0;
  for (int fork_number = 0; fork_number < forks; ++fork_number) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const pid_t child = fork();
    if (child == 0) {
      alarm(kChildAlarmSeconds);
      _exit(call() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++hung_or_failed;
    }
  }
  stop.store(true);
  busy.join();
  return hung_or_failed;
}
