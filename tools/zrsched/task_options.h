#pragma once

// The options that describe a task ("--name", "--every 1h", ...), shared by
// "task add" and "task edit", and their effect on a CTaskConfig.

#include <vector>

#include "parsed_args.h"
#include "zrsched/task_config.h"

namespace zrcli {

std::vector<OptionSpec> TaskFieldOptions();

// Changes the fields of task that the options name and leaves the others
// as they are. Frequency options replace the whole frequency. Throws
// UsageError, before anything is changed, for a value that is not valid.
void ApplyTaskOptions(const ParsedArgs& args, CTaskConfig& task);

}  // namespace zrcli
