#include "store/cache/tasks.h"

#include <utility>

namespace zrsched {

// The kept values are applied first, then the last run. Without a last run, the task's last-run
// fields stay as they were.
void KeptTask::ApplyTo(CTaskConfig& task) const {
  values.ApplyTo(task);
  if (!last_run) return;
  task.LastRunTime = last_run->time;
  task.LastRunValue = last_run->value;
}

void TaskCache::Follow(const BoardView& view) {
  // A different instance means seen_ counts another board's publications, so no changes are asked
  // for and everything is dropped.
  const std::optional<std::vector<StoreChange>> changes =
      view.instance == instance_ ? StoreChangesSince(view, seen_) : std::nullopt;
  if (!view.settled || !changes) {
    Clear();
  } else {
    // Drops only what each change touches. Tasks and the list that no change mentions stay.
    for (const StoreChange& change : *changes) Forget(change);
  }
  // Runs in both branches, so the next Follow asks only for changes after this view.
  Adopt(view);
}

void TaskCache::Adopt(const BoardView& view) {
  instance_ = view.instance;
  seen_ = view.published;
}

const KeptTask* TaskCache::Find(unsigned int task) const {
  const auto found = tasks_.find(task);
  return found == tasks_.end() ? nullptr : &found->second;
}

void TaskCache::Keep(unsigned int task, KeptTask kept) {
  // Any kept task makes room: the bound is far above the tasks a scheduler
  // has, so which one matters little.
  if (tasks_.size() >= kMostTasks && !tasks_.contains(task)) tasks_.erase(tasks_.begin());
  tasks_.insert_or_assign(task, std::move(kept));
}

const TaskList* TaskCache::List() const { return list_ ? &*list_ : nullptr; }

void TaskCache::KeepList(TaskList list) { list_ = std::move(list); }

void TaskCache::Clear() {
  tasks_.clear();
  list_.reset();
}

size_t TaskCache::Bytes() const {
  size_t bytes = 0;
  for (const auto& [number, kept] : tasks_) bytes += sizeof number + sizeof kept + kept.values.Bytes();
  return bytes;
}

void TaskCache::Forget(const StoreChange& change) {
  switch (change.kind) {
    case ChangeKind::kTaskValues:
      tasks_.erase(change.task);
      return;
    case ChangeKind::kTaskSet:
      tasks_.erase(change.task);
      // A change to the set of tasks can add or remove numbers, so the list goes too.
      list_.reset();
      return;
    case ChangeKind::kSchedulerSettings:
      return;
    case ChangeKind::kEverything:
      Clear();
      return;
  }
  // A kind outside the switch is treated as kEverything.
  Clear();
}

TaskCache& ProcessTaskCache() {
  // Never destroyed: store calls may come from code that runs at exit.
  static TaskCache& cache = *new TaskCache;
  return cache;
}

}  // namespace zrsched
