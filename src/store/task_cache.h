#pragma once

// The tasks this process has read, decoded, and the list of tasks, kept
// from one store operation to the next for as long as the store's board
// shows they still hold. Used only under the read/write mutex, which also
// keeps the threads of the process apart.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "store/store_changes.h"
#include "store/task_values.h"
#include "zrsched/win_types.h"

namespace zrsched {

struct TaskList {
  bool any_storage = false;  // whether "Tasks" holds any storage at all
  std::vector<LONG> numbers;
};

class TaskCache {
 public:
  // Past this many tasks, keeping one more drops another.
  static constexpr size_t kMostTasks = 16384;

  // Brings what is kept up to date with the board: drops what changed since
  // the last look, everything when that cannot be told, and keeps nothing
  // while the board is unsettled.
  void Follow(const BoardView& view);
  // Takes the board's view as the one what is kept was read under, dropping
  // nothing: the view of a change this process published after reading the
  // files afresh.
  void Adopt(const BoardView& view);

  const TaskValues* Find(unsigned int task) const;
  void Keep(unsigned int task, TaskValues values);
  const TaskList* List() const;
  void KeepList(TaskList list);

  void Clear();

 private:
  void Forget(const StoreChange& change);

  std::unordered_map<unsigned int, TaskValues> tasks_;
  std::optional<TaskList> list_;
  uint64_t instance_ = 0;
  uint64_t seen_ = 0;
};

// The process's own.
TaskCache& ProcessTaskCache();

}  // namespace zrsched
