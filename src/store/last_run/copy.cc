#include "store/last_run/copy.h"

#include <bit>
#include <mutex>

#include "platform/fork_safe_mutex.h"
#include "store/last_run/journal.h"

namespace zrsched {
namespace {

// Older than this, a change time cannot be shared by a later change.
constexpr int64_t kSettledNs = 3'000'000'000;

// The first record of each task, found through a table placed by a hash of
// the task number (open addressing, at most half full): places hold a
// record's index + 1, or 0.
class FirstRecordIndex {
 public:
  explicit FirstRecordIndex(const std::vector<LastRunRecord>& records)
      : places_(std::bit_ceil(2 * records.size() + 2)) {
    for (size_t i = 0; i < records.size(); ++i) Place(records, i);
  }

  // Takes in the last of records, just added.
  void Add(const std::vector<LastRunRecord>& records) {
    if (2 * records.size() + 2 > places_.size()) {
      *this = FirstRecordIndex(records);
    } else {
      Place(records, records.size() - 1);
    }
  }

  // The index of the first record of nIdTask, or none.
  std::optional<size_t> Find(const std::vector<LastRunRecord>& records, uint32_t nIdTask) const {
    const uint32_t place = places_[PlaceOf(records, nIdTask)];
    return place != 0 ? std::optional<size_t>(place - 1) : std::nullopt;
  }

 private:
  // Indexes records[i] unless an earlier record of its task is.
  void Place(const std::vector<LastRunRecord>& records, size_t i) {
    uint32_t& place = places_[PlaceOf(records, records[i].nTaskId)];
    if (place == 0) place = static_cast<uint32_t>(i + 1);
  }

  size_t PlaceOf(const std::vector<LastRunRecord>& records, uint32_t nIdTask) const {
    const size_t mask = places_.size() - 1;
    size_t at = (nIdTask * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(places_.size()));
    while (places_[at] != 0 && records[places_[at] - 1].nTaskId != nIdTask) at = (at + 1) & mask;
    return at;
  }

  std::vector<uint32_t> places_;  // a power of two of them, at least two
};

struct LastRunCopy {
  std::string path;
  FileState state;
  bool settled;
  std::vector<LastRunRecord> records;
  // Made at the copy's second use: a process that reads one task never
  // needs it.
  std::optional<FirstRecordIndex> index;
};

ForkSafeMutex g_mutex{ForkLockLevel::kLeaf};
std::optional<LastRunCopy> g_copy;

}  // namespace

bool IsSettled(const FileState& state) {
  const int64_t now = FileClockNow();
  return now - state.changed_ns > kSettledNs && now - state.modified_ns > kSettledNs;
}

bool FindInLastRunCopy(const std::string& path, const FileState& state, unsigned int nIdTask, CopiedRecord* found) {
  std::lock_guard<ForkSafeMutex> lock(g_mutex);
  if (!g_copy || g_copy->path != path || !(g_copy->state == state)) return false;
  found->settled = g_copy->settled;
  found->offset.reset();
  found->record.reset();
  if (!g_copy->index) g_copy->index.emplace(g_copy->records);
  if (const std::optional<size_t> at = g_copy->index->Find(g_copy->records, nIdTask)) {
    found->offset = *at * kLastRunRecordBytes;
    found->record = g_copy->records[*at];
  }
  return true;
}

bool FollowLastRunChange(const std::string& path, const FileState& before, const FileState& after, size_t index,
                         const LastRunRecord& record) {
  std::lock_guard<ForkSafeMutex> lock(g_mutex);
  if (!g_copy || g_copy->path != path || !(g_copy->state == before)) return false;
  std::vector<LastRunRecord>& records = g_copy->records;
  if (index == records.size()) {
    records.push_back(record);
    if (g_copy->index) g_copy->index->Add(records);
  } else if (index < records.size() && records[index].nTaskId == record.nTaskId) {
    records[index] = record;
  } else {
    return false;
  }
  g_copy->state = after;
  g_copy->settled = false;
  return true;
}

void KeepLastRunCopy(const std::string& path, const FileState& state, bool settled,
                     std::vector<LastRunRecord> records) {
  LastRunCopy copy{path, state, settled, std::move(records), std::nullopt};
  std::lock_guard<ForkSafeMutex> lock(g_mutex);
  g_copy = std::move(copy);
}

}  // namespace zrsched
