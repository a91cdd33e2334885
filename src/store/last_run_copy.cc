#include "store/last_run_copy.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "store/store_frame.h"

namespace zrsched {
namespace {

// Older than this, a change time cannot be shared by a later change.
constexpr int64_t kSettledNs = 3'000'000'000;

struct LastRunCopy {
  std::string path;
  LastRunFileState state;
  std::vector<LastRunRecord> records;
};

std::mutex g_mutex;
std::optional<LastRunCopy> g_copy;

int64_t Nanoseconds(const struct timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec; }

}  // namespace

bool IsSettled(const LastRunFileState& state) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now) - state.changed_ns > kSettledNs && Nanoseconds(now) - state.modified_ns > kSettledNs;
}

std::optional<LastRunFileState> StateOfLastRunFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowGeneralFailure();
  }
  return LastRunFileState{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                          static_cast<uint64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

bool FindInLastRunCopy(const std::string& path, const LastRunFileState& state, unsigned int nIdTask,
                       std::optional<LastRunRecord>* found) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_copy || g_copy->path != path || !(g_copy->state == state)) return false;
  const LastRunRecord* record = FirstRecordOf(g_copy->records, nIdTask);
  *found = record ? std::optional<LastRunRecord>(*record) : std::nullopt;
  return true;
}

void KeepLastRunCopy(const std::string& path, const LastRunFileState& state, std::vector<LastRunRecord> records) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_copy = LastRunCopy{path, state, std::move(records)};
}

}  // namespace zrsched
