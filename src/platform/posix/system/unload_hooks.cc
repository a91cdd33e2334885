/*
 * Keeps one process-wide list of release functions, each recorded once, and runs them last-first
 * when asked at unload. ReleaseAtUnload and RunUnloadReleases share that lock-guarded list, which
 * is never freed.
 */
#include "platform/posix/system/unload_hooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/fork_safe_mutex.h"

namespace zrsched {
namespace {

struct Releases {
  ForkSafeMutex guard{ForkLockLevel::kLeaf};
  std::vector<void (*)()> functions;
};

// Never destroyed: releases are asked for by code that may run at exit.
Releases& TheReleases() {
  static Releases& releases = *new Releases;
  return releases;
}

}  // namespace

void ReleaseAtUnload(void (*release)()) {
  Releases& releases = TheReleases();
  std::lock_guard<ForkSafeMutex> lock(releases.guard);
  // A release already on the list is not added again, so it keeps its first place in the order.
  if (std::find(releases.functions.begin(), releases.functions.end(), release) == releases.functions.end()) {
    releases.functions.push_back(release);
  }
}

void RunUnloadReleases() {
  Releases& releases = TheReleases();
  std::vector<void (*)()> functions;
  {
    std::lock_guard<ForkSafeMutex> lock(releases.guard);
    functions.swap(releases.functions);
  }
  for (auto release = functions.rbegin(); release != functions.rend(); ++release) (*release)();
}

}  // namespace zrsched
