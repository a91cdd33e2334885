#pragma once

// The service's signals, taken by a thread of their own so that the main
// loop never runs inside a signal handler: SIGTERM and SIGINT ask the
// service to stop, SIGCHLD says that a task ended. Each wakes the main loop
// by a message on the service's queue.

#include <signal.h>

#include <atomic>
#include <thread>

namespace zrschedd {

class SignalWatch {
 public:
  // Blocks the signals in the calling thread (and so in every thread made
  // after it) and starts the watching thread. Make it before any other
  // thread.
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  bool StopAsked() const { return stop_asked_; }

 private:
  void Watch();

  sigset_t signals_{};
  std::atomic<bool> stop_asked_{false};
  std::atomic<bool> quitting_{false};
  std::thread thread_;
};

}  // namespace zrschedd
