#include "platform/posix/system/fork_safe_mutex.h"

#include <pthread.h>

#include <algorithm>
#include <vector>

namespace zrsched {
namespace {

// Every live ForkSafeMutex, outer levels first. Never destroyed: mutexes
// of objects that live until the process ends may leave it at exit.
struct Registry {
  std::mutex guard;
  std::vector<ForkSafeMutex*> mutexes;
};

Registry& TheRegistry() {
  static Registry& registry = *new Registry;
  return registry;
}

void BeforeFork() {
  Registry& registry = TheRegistry();
  registry.guard.lock();
  for (ForkSafeMutex* mutex : registry.mutexes) mutex->lock();
}

void AfterFork() {
  Registry& registry = TheRegistry();
  for (auto mutex = registry.mutexes.rbegin(); mutex != registry.mutexes.rend(); ++mutex) (*mutex)->unlock();
  registry.guard.unlock();
}

}  // namespace

ForkSafeMutex::ForkSafeMutex(ForkLockLevel level) : level_(level) {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(BeforeFork, AfterFork, AfterFork); });
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.guard);
  const auto after = std::upper_bound(registry.mutexes.begin(), registry.mutexes.end(), level,
                                      [](ForkLockLevel value, const ForkSafeMutex* other) { return value < other->level(); });
  registry.mutexes.insert(after, this);
}

ForkSafeMutex::~ForkSafeMutex() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.guard);
  registry.mutexes.erase(std::find(registry.mutexes.begin(), registry.mutexes.end(), this));
}

}  // namespace zrsched
