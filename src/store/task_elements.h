#pragma once

// A task as the streams of its task storage: each with the storage it lies
// in (the task storage itself or one of the sub-storages "Exclusions",
// "Spec_User" and "Script") and the bytes it holds, in the order a task
// storage is written.

#include <string>
#include <string_view>
#include <vector>

#include "platform/structured_storage.h"
#include "zrsched/task_config.h"

namespace zrsched {

struct TaskElement {
  std::string_view storage;  // empty for the task storage itself
  std::string_view name;
  std::string bytes;  // value streams in the stored value encoding
};

// The streams of task in writing order; those of one sub-storage follow
// one another.
std::vector<TaskElement> TaskElements(CTaskConfig& task);

// Writes the elements into an empty task storage, making each sub-storage
// before its streams and releasing it after them.
void WriteTaskElements(IStorage* task_storage, const std::vector<TaskElement>& elements);

}  // namespace zrsched
