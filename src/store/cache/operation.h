#pragma once

// One store operation's use of what the process keeps: at its start the
// process's task cache follows the store's board; a read answers from the
// cache when the board is settled and the settings file is free to open (a
// read of the file itself would meet any other opener); a write tells the
// board what it changed, and a read that found the files changed behind
// the board tells that, once it has read them afresh.

#include <optional>

#include "store/cache/store_changes.h"
#include "store/cache/tasks.h"

namespace zrsched {

class OperationCache {
 public:
  OperationCache();
  OperationCache(const OperationCache&) = delete;
  OperationCache& operator=(const OperationCache&) = delete;

  // What the process keeps, when it may answer; none otherwise.
  const KeptTask* FindTask(unsigned int task);
  const TaskList* FindList();
  void Keep(unsigned int task, KeptTask kept);
  void KeepList(TaskList list);

  // Ends a read that succeeded.
  void EndRead();
  // Before a write touches the files, and once it succeeded.
  void BeginChange();
  void EndChange(StoreChange change);

 private:
  bool MayAnswer();

  TaskCache& cache_;
  BoardView view_;
  std::optional<bool> settings_free_;
};

}  // namespace zrsched
