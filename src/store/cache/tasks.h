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

#include "store/cache/store_changes.h"
#include "store/cache/task_values.h"
#include "zrsched/win_types.h"

namespace zrsched {

// A task as a read gave it: the values of its storage and, when the
// last-run file gave one, its last run.
struct KeptTask {
  TaskValues values;
  struct LastRun {
    CTime time;
    int32_t value;
  };
  std::optional<LastRun> last_run;

  void ApplyTo(CTaskConfig& task) const;
};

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

  const KeptTask* Find(unsigned int task) const;
  void Keep(unsigned int task, KeptTask kept);
  const TaskList* List() const;
  void KeepList(TaskList list);

  void Clear();
  // About what the kept tasks take in memory.
  size_t Bytes() const;

 private:
  void Forget(const StoreChange& change);

  std::unordered_map<unsigned int, KeptTask> tasks_;
  std::optional<TaskList> list_;
  uint64_t instance_ = 0;
  uint64_t seen_ = 0;
};

// The process's own.
TaskCache& ProcessTaskCache();

}  // namespace zrsched
