#pragma once

// The time at which each task is next due, as the service planned it. A
// task with no entry is not due at any time.

#include <optional>
#include <unordered_map>
#include <vector>

#include "zrsched/ctime.h"

namespace zrschedd {

class DueTable {
 public:
  void Set(unsigned id, std::optional<CTime> due);
  std::optional<CTime> DueOf(unsigned id) const;
  // Forgets every task not in ids (tasks that were removed).
  void KeepOnly(const std::vector<unsigned>& ids);

  // The entry due first, or nothing when no task is due at any time.
  struct Entry {
    unsigned id;
    CTime due;
  };
  std::optional<Entry> Nearest() const;

  // The tasks due at or before now, taken out of the table.
  std::vector<unsigned> TakeDue(CTime now);

 private:
  std::unordered_map<unsigned, CTime> due_;
};

}  // namespace zrschedd
