/*
 * Keeps, for the whole process, what was remembered of the last sessions of up to four files,
 * keyed by device and inode under one mutex. KeepSessionMemory puts one at the front, replacing
 * any for the same file and dropping the oldest; TakeSessionMemory removes the file's entry and
 * returns it only if its stat identity and header still match.
 */
#include "platform/cfb_session_memory.h"

#include <sys/stat.h>

#include <cstring>
#include <list>
#include <mutex>

#include "platform/cfb_format.h"

namespace zrsched::cfb {
namespace {

constexpr size_t kFilesRemembered = 4;

std::mutex g_mutex;
std::list<std::unique_ptr<SessionMemory>>& Memories() {
  // Allocated once and never deleted, so it stays usable during static destruction at exit.
  static auto* memories = new std::list<std::unique_ptr<SessionMemory>>;
  return *memories;
}

}  // namespace

FileIdentity IdentityOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) Fail(STG_E_READFAULT);
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<uint64_t>(st.st_size);
  // Modification and change times in nanoseconds; a write updates them, so a changed file no
  // longer compares equal.
  identity.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity.changed_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return identity;
}

std::unique_ptr<SessionMemory> TakeSessionMemory(const FileIdentity& identity, const uint8_t header[512]) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& memories = Memories();
  for (auto it = memories.begin(); it != memories.end(); ++it) {
    if ((*it)->identity.device != identity.device || (*it)->identity.inode != identity.inode) continue;
    std::unique_ptr<SessionMemory> memory = std::move(*it);
    memories.erase(it);
    // The entry is removed even when stale, so a changed file's memory is never offered again.
    bool unchanged = memory->identity == identity && std::memcmp(memory->header, header, kHeaderSize) == 0;
    return unchanged ? std::move(memory) : nullptr;
  }
  return nullptr;
}

void KeepSessionMemory(std::unique_ptr<SessionMemory> memory) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& memories = Memories();
  for (auto it = memories.begin(); it != memories.end();) {
    bool same_file = (*it)->identity.device == memory->identity.device && (*it)->identity.inode == memory->identity.inode;
    it = same_file ? memories.erase(it) : std::next(it);
  }
  memories.push_front(std::move(memory));
  // precondition: memory is non-null, since its identity is read above.
  if (memories.size() > kFilesRemembered) memories.pop_back();
}

}  // namespace zrsched::cfb
