#include "platform/fork_safe_mutex.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>

namespace zrsched {
namespace {

// Every live ForkSafeMutex, in slots taken without a lock: a thread that
// holds one of these mutexes may make another while a fork waits for it.
constexpr size_t kMostMutexes = 64;
std::atomic<ForkSafeMutex*> g_mutexes[kMostMutexes];

// What the forking thread took, to be let go in the same order reversed.
ForkSafeMutex* g_taken[kMostMutexes];
size_t g_taken_count = 0;

constexpr ForkLockLevel kLevels[] = {ForkLockLevel::kHiveConnection, ForkLockLevel::kObjectNamespace,
                                     ForkLockLevel::kTable, ForkLockLevel::kLeaf};

void BeforeFork() {
  g_taken_count = 0;
  for (ForkLockLevel level : kLevels) {
    for (auto& slot : g_mutexes) {
      ForkSafeMutex* mutex = slot.load();
      if (!mutex || mutex->level() != level) continue;
      mutex->lock();
      g_taken[g_taken_count++] = mutex;
    }
  }
}

void AfterFork() {
  while (g_taken_count > 0) g_taken[--g_taken_count]->unlock();
}

}  // namespace

ForkSafeMutex::ForkSafeMutex(ForkLockLevel level) : level_(level) {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(BeforeFork, AfterFork, AfterFork); });
  // With every slot taken (never so far), the mutex still works; only a
  // fork may then find it held.
  for (auto& slot : g_mutexes) {
    ForkSafeMutex* expected = nullptr;
    if (slot.compare_exchange_strong(expected, this)) return;
  }
}

ForkSafeMutex::~ForkSafeMutex() {
  for (auto& slot : g_mutexes) {
    ForkSafeMutex* expected = this;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

}  // namespace zrsched
