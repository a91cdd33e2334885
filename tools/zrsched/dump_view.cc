#include "dump_view.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "display_text.h"
#include "exit_status.h"
#include "schedule_text.h"
#include "store_access.h"

namespace zrcli {
namespace {

struct DumpLine {
  size_t depth;
  std::string text;
};

DumpLine ParseLine(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return {0, ""};
  size_t text_start = line.find_first_not_of('\t', start);
  if (text_start == std::string::npos) text_start = line.size();
  return {text_start - start, line.substr(text_start)};
}

// The separator of stored lists, a lone byte in a text that is otherwise
// ASCII, as an escape.
std::string ShownText(const std::string& text) {
  std::string marked;
  for (char ch : text) {
    if (ch == '\xA0') {
      marked += "\\xa0";
    } else {
      marked += ch;
    }
  }
  return ReadableText(marked);
}

// The task number of "T12", if the name is one.
std::optional<unsigned> TaskNumber(const std::string& name) {
  if (name.size() < 2 || name[0] != 'T' || name.find_first_not_of("0123456789", 1) != std::string::npos) {
    return std::nullopt;
  }
  return static_cast<unsigned>(std::strtoul(name.c_str() + 1, nullptr, 10));
}

// The decoded record that a value line of the task stands for, if it is one.
std::optional<std::string> RecordText(const std::vector<std::string>& path) {
  if (path.empty()) return std::nullopt;
  std::optional<unsigned> id;
  for (const std::string& name : path) {
    if (!id) id = TaskNumber(name);
  }
  const std::string& record = path.back();
  if (!id || (record != "Freq" && record != "Week" && record != "Hours")) return std::nullopt;
  try {
    CTaskConfig task = ReadTask(*id);
    if (record == "Freq") return "(record) " + FrequencyText(task.GetFreq());
    if (record == "Week") return "(record) excluded days: " + WeekDaysText(task.GetExclus().Week);
    return "(record) excluded hours: " + HourSpanText(task.GetExclus().Hours);
  } catch (const OperationFailed&) {
    return std::nullopt;
  }
}

}  // namespace

std::string ReadableDump(const std::string& dump) {
  std::istringstream lines(dump);
  std::string raw;
  std::vector<std::string> path;  // the names above the current line
  std::string out;
  while (std::getline(lines, raw)) {
    DumpLine line = ParseLine(raw);
    path.resize(line.depth > 0 ? line.depth - 1 : 0);
    std::optional<std::string> record = RecordText(path);
    out += std::string(2 * line.depth, ' ') + (record ? *record : ShownText(line.text)) + "\n";
    path.push_back(line.text);
  }
  return out;
}

}  // namespace zrcli
