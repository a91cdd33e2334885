#pragma once

// How a task is shown: every field in readable form, or as a JSON object.
// The account's password is never shown, only whether one is set.

#include <ostream>

#include "json_output.h"
#include "zrsched/task_config.h"

namespace zrcli {

// id 0 shows a task that has no number yet.
void PrintTask(std::ostream& out, unsigned id, CTaskConfig& task);
// The task's fields as members of the JSON object being written.
void WriteTaskFields(JsonWriter& json, unsigned id, CTaskConfig& task);

}  // namespace zrcli
