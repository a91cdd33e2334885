/*
 * Keeps one due time per task id in a hash map. Set with nothing erases the entry, so absence
 * means never due. Nearest and TakeDue scan the whole map on each call.
 */
#include "due_table.h"

#include <algorithm>

namespace zrschedd {

void DueTable::Set(unsigned id, std::optional<CTime> due) {
  if (due) {
    due_[id] = *due;
  } else {
    due_.erase(id);
  }
}

std::optional<CTime> DueTable::DueOf(unsigned id) const {
  auto found = due_.find(id);
  if (found == due_.end()) return std::nullopt;
  return found->second;
}

void DueTable::KeepOnly(const std::vector<unsigned>& ids) {
  std::unordered_map<unsigned, CTime> kept;
  for (unsigned id : ids) {
    auto found = due_.find(id);
    if (found != due_.end()) kept.insert(*found);
  }
  due_.swap(kept);
}

std::optional<DueTable::Entry> DueTable::Nearest() const {
  std::optional<Entry> nearest;
  for (const auto& [id, due] : due_) {
    // A tie on the due time goes to the lower id, so the choice does not depend on the map's
    // order.
    if (!nearest || due < nearest->due || (due == nearest->due && id < nearest->id)) nearest = Entry{id, due};
  }
  return nearest;
}

std::vector<unsigned> DueTable::TakeDue(CTime now) {
  std::vector<unsigned> ids;
  for (const auto& [id, due] : due_) {
    if (due <= now) ids.push_back(id);
  }
  // Tasks due together start in id order. Erasing only after the scan keeps the loop's iterators
  // valid.
  std::sort(ids.begin(), ids.end());
  for (unsigned id : ids) due_.erase(id);
  return ids;
}

}  // namespace zrschedd
