/*
 * Turns a task into the ordered list of streams it is stored as, and writes that list into a task
 * storage. Text fields go through the stored value encoding and record fields go in as raw bytes.
 * WriteTaskElements makes a sub-storage each time the storage name changes from one element to the
 * next.
 */
#include "store/task_elements.h"

#include "platform/com_ptr.h"
#include "store/settings_file.h"
#include "store/task_records.h"
#include "store/value_encoding.h"

namespace zrsched {
namespace {

std::string Value(const CString& text) { return EncodeValue(text); }
// Record bytes are copied as they are, without the value encoding.
std::string Record(const RecordBytes& record) { return std::string(record.begin(), record.end()); }

// GetFeteDate fills an out parameter; this wrapper lets its text sit in the list below.
CString FeteDateText(CTaskConfig& task) {
  CString text;
  task.GetFeteDate(text);
  return text;
}

}  // namespace

std::vector<TaskElement> TaskElements(CTaskConfig& task) {
  // Storage and stream names are views of string literals, so they outlive the vector. The streams
  // of one sub-storage must be adjacent: a second run of "Exclusions" would make it again with
  // WriteStorage, destroying the streams written in the first run.
  return {
      {"", "Name", Value(task.GetName())},
      {"", "IsScript", Value(task.GetStrIsScript())},
      {"", "Path", Value(task.GetPath())},
      {"", "ArgLine", Value(task.GetArgLine())},
      {"", "Dir", Value(task.GetDir())},
      {"", "IsInteractive", Value(task.GetStrIsInter())},
      {"", "IsActive", Value(task.GetStrIsActive())},
      {"", "DateHour", Value(task.GetDateHour())},
      {"", "Freq", Record(FreqRecordBytes(task.GetFreq()))},
      {"Exclusions", "Hours", Record(HoursRecordBytes(*task.GetExclus().GetHourStruct()))},
      {"Exclusions", "Week", Record(WeekRecordBytes(*task.GetExclus().GetWeekStruct()))},
      {"Exclusions", "Fetes", Value(FeteDateText(task))},
      {"Exclusions", "UseGlobalHolidaysFlag", Value(task.GetStrGlobalHolidaysFlag())},
      {"", "CurrSession", Value(task.GetStrCurrSess())},
      {"", "WndMode", Value(task.GetStrWndMode())},
      {"", "Lance", Value(task.GetStrLance())},
      {"", "WaitTime", Value(task.GetStrWaitTime())},
      {"Spec_User", "SpecUserName", Value(task.GetSpecUser())},
      {"Spec_User", "SpecUserDom", Value(task.GetSpecDom())},
      {"Spec_User", "SpecUserPass", Value(task.GetSpecPass())},
      {"Script", "ScriptRap", Value(task.GetScrRap())},
      {"Script", "ScriptTypeRap", Value(task.GetScrTypeRap())},
      {"Script", "ScriptModeRap", Value(task.GetScrModeRap())},
      {"Script", "ScriptName", Value(task.GetScrName())},
      {"", "ScreenSaver", Value(task.GetStrScreenSaver())},
  };
}

void WriteTaskElements(IStorage* task_storage, const std::vector<TaskElement>& elements) {
  ComPtr<IStorage> sub_storage;
  std::string_view sub_storage_name;
  for (const TaskElement& element : elements) {
    // Names are compared by content; the starting empty name sends leading elements straight into
    // the task storage.
    if (element.storage != sub_storage_name) {
      // The previous sub-storage is released before the next one is made.
      sub_storage.Reset();
      if (!element.storage.empty()) sub_storage = WriteStorage(task_storage, CString(element.storage));
      sub_storage_name = element.storage;
    }
    // WriteNewStream replaces any element of that name, so each stream holds exactly these bytes.
    WriteNewStream(sub_storage ? sub_storage.Get() : task_storage, CString(element.name), element.bytes.data(),
                   static_cast<ULONG>(element.bytes.size()));
  }
}

}  // namespace zrsched
