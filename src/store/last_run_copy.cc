/*
 * Keeps one process-wide copy of the last-run file's records, guarded by g_mutex and keyed by path
 * and file state. KeepLastRunCopy replaces the copy, and FindInLastRunCopy answers from it only
 * when both path and state match exactly.
 */
#include "store/last_run_copy.h"

#include <mutex>

namespace zrsched {
namespace {

// Older than this, a change time cannot be shared by a later change.
constexpr int64_t kSettledNs = 3'000'000'000;

struct LastRunCopy {
  std::string path;
  FileState state;
  std::vector<LastRunRecord> records;
};

std::mutex g_mutex;
std::optional<LastRunCopy> g_copy;

}  // namespace

// Both times must be more than 3,000,000,000 ns old; a file changed 2 s ago is not settled, so no
// copy of it is kept.
bool IsSettled(const FileState& state) {
  const int64_t now = FileClockNow();
  return now - state.changed_ns > kSettledNs && now - state.modified_ns > kSettledNs;
}

bool FindInLastRunCopy(const std::string& path, const FileState& state, unsigned int nIdTask,
                       std::optional<LastRunRecord>* found) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A missing copy, another path or any difference in state answers false, which sends the caller
  // to the file.
  if (!g_copy || g_copy->path != path || !(g_copy->state == state)) return false;
  const LastRunRecord* record = FirstRecordOf(g_copy->records, nIdTask);
  *found = record ? std::optional<LastRunRecord>(*record) : std::nullopt;
  return true;
}

void KeepLastRunCopy(const std::string& path, const FileState& state, std::vector<LastRunRecord> records) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Any earlier copy is dropped, so only one file's records are held at a time.
  g_copy = LastRunCopy{path, state, std::move(records)};
}

}  // namespace zrsched
