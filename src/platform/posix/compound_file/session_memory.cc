#include "platform/posix/compound_file/session_memory.h"

#include <cstring>
#include <list>
#include <mutex>

#include "platform/fork_safe_mutex.h"
#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb {
namespace {

constexpr size_t kFilesRemembered = 4;

// A child forked while another thread keeps or takes a memory finds the
// list whole and the mutex free.
ForkSafeMutex g_mutex{ForkLockLevel::kLeaf};
std::list<std::unique_ptr<SessionMemory>>& Memories() {
  static auto* memories = new std::list<std::unique_ptr<SessionMemory>>;
  return *memories;
}

}  // namespace

std::unique_ptr<SessionMemory> TakeSessionMemory(const FileStatus& file) {
  std::lock_guard<ForkSafeMutex> lock(g_mutex);
  auto& memories = Memories();
  for (auto it = memories.begin(); it != memories.end(); ++it) {
    if (!(*it)->status.SameFile(file)) continue;
    std::unique_ptr<SessionMemory> memory = std::move(*it);
    memories.erase(it);
    return memory;
  }
  return nullptr;
}

bool IsCurrent(const SessionMemory& memory, const FileStatus& status, const uint8_t header[512]) {
  return memory.status == status && std::memcmp(memory.header, header, kHeaderSize) == 0;
}

void KeepSessionMemory(std::unique_ptr<SessionMemory> memory) {
  // The memories let go (their caches, their logs' descriptors) are freed
  // after the mutex, which a fork waits for.
  std::list<std::unique_ptr<SessionMemory>> dropped;
  std::lock_guard<ForkSafeMutex> lock(g_mutex);
  auto& memories = Memories();
  for (auto it = memories.begin(); it != memories.end();) {
    auto next = std::next(it);
    if ((*it)->status.SameFile(memory->status)) dropped.splice(dropped.end(), memories, it);
    it = next;
  }
  memories.push_front(std::move(memory));
  if (memories.size() > kFilesRemembered) dropped.splice(dropped.end(), memories, std::prev(memories.end()));
}

}  // namespace zrsched::cfb
