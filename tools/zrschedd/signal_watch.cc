/*
 * Takes SIGTERM, SIGINT and SIGCHLD on one thread by sigwait and posts a wake-up to the service
 * queue for each; stop_asked_ records only the first two.
 */
#include "signal_watch.h"

#include <pthread.h>

#include "service_messages.h"
#include "zrsched/queues.h"

namespace zrschedd {

SignalWatch::SignalWatch() {
  sigemptyset(&signals_);
  for (int signal : {SIGTERM, SIGINT, SIGCHLD}) sigaddset(&signals_, signal);
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  thread_ = std::thread([this] { Watch(); });
}

SignalWatch::~SignalWatch() {
  quitting_ = true;
  // quitting_ is set before the signal, so the loop ends on this wake without posting.
  pthread_kill(thread_.native_handle(), SIGCHLD);
  thread_.join();
}

void SignalWatch::Watch() {
  int signal = 0;
  while (sigwait(&signals_, &signal) == 0 && !quitting_) {
    if (signal != SIGCHLD) stop_asked_ = true;
    // A full queue wakes the loop anyway: it holds messages to read.
    PostMessageToQueue(zrtools::kServiceQueue, zrtools::kWakeUp, 0, 0);
  }
}

}  // namespace zrschedd
