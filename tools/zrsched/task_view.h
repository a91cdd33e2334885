#pragma once

// How a task is shown: every field in readable form, or as a JSON object.
// The account's password is never shown, only whether one is set.

#include <ostream>
#include <string>

#include "json_output.h"
#include "zrsched/task_config.h"

namespace zrcli {

// id 0 shows a task that has no number yet.
void PrintTask(std::ostream& out, unsigned id, CTaskConfig& task);
// The task's fields as members of the JSON object being written.
void WriteTaskFields(JsonWriter& json, unsigned id, CTaskConfig& task);

// Whether the task's excluded days, hours and holidays keep it from running:
// they apply to repetitions; a task that runs once runs at its start.
bool ExclusionsApply(CTaskConfig& task);
// "sat,sun; 12:00:00-13:59:59", "none": the exclusions in one cell, led by
// "not applied (runs once): " when they do not apply.
std::string ExclusionsText(CTaskConfig& task);
// The schedule in one line: "every 1h, from 01/03/2006 08:00:00; excluded:
// sat,sun", "once at 01/03/2006 08:00:00; excluded: none".
std::string ScheduleText(CTaskConfig& task);
// "01/03/2006 11:00:00 (0)" with the value recorded, or "never".
std::string LastRunText(const CTaskConfig& task);

}  // namespace zrcli
