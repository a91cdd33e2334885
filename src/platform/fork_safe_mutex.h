#pragma once

// A mutex that a child made by fork finds unlocked, with whatever it guards
// consistent. A scheduler forks to start its tasks while other threads may
// be inside a library call; the child has only the forking thread, so a
// mutex that another thread held at the fork would stay locked in the
// child forever. Before each fork the forking thread takes every such
// mutex (waiting for the calls inside them to finish), and both parent and
// child let them go after it.
//
// Mutexes are taken in the order of their level, outer levels first, so a
// thread that holds an outer one while it takes an inner one never meets
// the fork halfway; mutexes of one level are never held together. A fork
// therefore waits for every call inside such a mutex to leave it.
//
// Windows makes no process by copying another, so there it is a plain
// mutex.

#include <mutex>

namespace zrsched {

enum class ForkLockLevel {
  kHiveConnection,   // held through a whole registry call
  kObjectNamespace,  // held while a namespace is opened
  kTable,            // a table of handles, views or guarded mappings, held for a lookup
  kLeaf,             // held while nothing else is taken
};

class ForkSafeMutex {
 public:
  explicit ForkSafeMutex(ForkLockLevel level);
  ~ForkSafeMutex();
  ForkSafeMutex(const ForkSafeMutex&) = delete;
  ForkSafeMutex& operator=(const ForkSafeMutex&) = delete;

  void lock() { mutex_.lock(); }
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }
  ForkLockLevel level() const { return level_; }

 private:
  std::mutex mutex_;
  ForkLockLevel level_;
};

}  // namespace zrsched
