#pragma once

// The words a command takes as values, each listed by the file of its
// command, for the completion script.

#include <string>
#include <vector>

namespace zrcli {

// "ViewIcon", "LogOnlyErrors", ... (settings_commands.cc).
std::vector<std::string> SettingNames();
// "SST_ID", "ConfigID", ... (ids_commands.cc).
std::vector<std::string> SharedIdNames();
// "error", "warning", ... (log_command.cc).
std::vector<std::string> EventTypeNames();
// "mon" ... "sun" (schedule_text.cc).
std::vector<std::string> WeekDayWords();

}  // namespace zrcli
