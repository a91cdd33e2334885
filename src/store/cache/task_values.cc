/*
 * Decodes the value streams of one task storage into a TaskValues list, then replays that list
 * onto a CTaskConfig. ReadTaskValues hands each stream found under the storage to Read. Read first
 * tries the three record names and otherwise reads the stream as text, looks its name up in
 * kTaskFields and keeps the row's index with the text. ApplyTo replays the kept values in the
 * order they were read: text goes through the row's setter, and records go to SetFreq, SetHours or
 * SetWeek. Bytes gives the cache a size estimate.
 */
#include "store/cache/task_values.h"

#include <string_view>

#include "store/settings_file.h"
#include "store/storage_elements.h"
#include "store/stored_number.h"
#include "store/task_records.h"

namespace zrsched {
namespace {

// A row's position in kTaskFields is what a kept text stores as Field::field. The table must
// therefore fit the uint8_t cast in Read, and must be the same table at read and at apply.
struct TaskField {
  std::string_view name;
  // The lambdas in the table capture nothing, so they convert to plain function pointers and the
  // table can be constexpr.
  void (*apply)(CTaskConfig& task, const CString& value);
  // When set, an empty value leaves the field as it was.
  bool skip_empty = false;
};

// Which value stream sets which field; numbers are read as atoi reads them.
constexpr TaskField kTaskFields[] = {
    {"Name", [](CTaskConfig& t, const CString& v) { t.SetName(v); }},
    {"IsScript", [](CTaskConfig& t, const CString& v) { t.SetIsScript(ReadStoredNumber(v)); }},
    {"Path", [](CTaskConfig& t, const CString& v) { t.SetPath(v); }},
    {"ArgLine", [](CTaskConfig& t, const CString& v) { t.SetArgLine(v); }},
    {"Dir", [](CTaskConfig& t, const CString& v) { t.SetDir(v); }},
    {"IsInteractive", [](CTaskConfig& t, const CString& v) { t.SetIsInteractive(ReadStoredNumber(v)); }},
    {"IsActive", [](CTaskConfig& t, const CString& v) { t.SetIsActive(ReadStoredNumber(v)); }},
    {"DateHour", [](CTaskConfig& t, const CString& v) { t.SetDateHour(v); }},
    {"Fetes", [](CTaskConfig& t, const CString& v) { t.SetFeteDate(v); }, true},
    {"UseGlobalHolidaysFlag", [](CTaskConfig& t, const CString& v) { t.SetGlobalHolidaysFlagFromString(v); },
     true},
    {"CurrSession", [](CTaskConfig& t, const CString& v) { t.SetCurrSession(ReadStoredNumber(v)); }},
    {"WndMode", [](CTaskConfig& t, const CString& v) { t.SetWndMode(ReadStoredNumber(v)); }},
    {"Lance", [](CTaskConfig& t, const CString& v) { t.SetLance(ReadStoredNumber(v)); }},
    {"WaitTime", [](CTaskConfig& t, const CString& v) { t.SetWaitTime(ReadStoredNumber(v)); }},
    {"SpecUserName", [](CTaskConfig& t, const CString& v) { t.SetSpecUserName(v); }},
    {"SpecUserDom", [](CTaskConfig& t, const CString& v) { t.SetSpecUserDom(v); }},
    {"SpecUserPass", [](CTaskConfig& t, const CString& v) { t.SetSpecUserPass(v); }},
    {"ScriptRap", [](CTaskConfig& t, const CString& v) { t.SetScriptRap(ReadStoredNumber(v)); }},
    {"ScriptTypeRap", [](CTaskConfig& t, const CString& v) { t.SetScriptTypeRap(ReadStoredNumber(v)); }},
    {"ScriptModeRap", [](CTaskConfig& t, const CString& v) { t.SetScriptModeRap(ReadStoredNumber(v)); }},
    {"ScriptName", [](CTaskConfig& t, const CString& v) { t.SetScriptName(v); }},
    {"ScreenSaver", [](CTaskConfig& t, const CString& v) { t.SetScreenSaver(ReadStoredNumber(v)); }},
};

// The record a record stream's name stands for, read; none for another name.
bool ReadRecord(IStream* stream, const CString& name, TaskValues::Value* value) {
  // Names are matched exactly.
  if (name == "Freq") {
    *value = ReadFreqRecord(stream);
  } else if (name == "Hours") {
    *value = ReadHoursRecord(stream);
  } else if (name == "Week") {
    *value = ReadWeekRecord(stream);
  } else {
    // An unknown name leaves *value untouched and the stream unread, so Read can still read the
    // stream as text.
    return false;
  }
  return true;
}

// Sets the field a value stands for. The record setters copy what they are
// given.
struct ApplyValue {
  // Used only for the duration of one std::visit call inside ApplyTo.
  CTaskConfig& task;
  // Only meaningful for a text value; records carry a placeholder index of 0.
  uint8_t field;
  // The index was set by Read from a matching row, so it is always within the table.
  void operator()(const CString& text) const { kTaskFields[field].apply(task, text); }
  // freq is a by-value copy, so the pointer lives only for this call, which is enough because the
  // setter copies.
  void operator()(FREQUENCE freq) const { task.SetFreq(&freq); }
  void operator()(ne_pas_entre hours) const { task.SetHours(&hours); }
  void operator()(semaine week) const { task.SetWeek(&week); }
};

}  // namespace

void TaskValues::Read(IStream* stream, const CString& name) {
  Value record;
  if (ReadRecord(stream, name, &record)) {
    // The 0 is a placeholder, because ApplyValue never looks at the index for a record.
    fields_.push_back(Field{0, std::move(record)});
    return;
  }
  // Read before it is known whether the name stands for a field: a stream
  // that cannot be read fails the read either way.
  CString text = ReadStream(stream);
  // A linear search over the table, in which the first row whose name matches wins.
  for (size_t field = 0; field < std::size(kTaskFields); ++field) {
    if (name.View() != kTaskFields[field].name) continue;
    // Only "Fetes" and "UseGlobalHolidaysFlag" drop empty text. For example, an empty "Fetes"
    // stream adds nothing, while an empty "Name" stream still clears the name.
    if (!(kTaskFields[field].skip_empty && text.IsEmpty())) {
      fields_.push_back(Field{static_cast<uint8_t>(field), std::move(text)});
    }
    // A name that matches no row falls out of the loop, and its text is dropped.
    return;
  }
}

// If a field appears twice, both entries are applied in stream order, so the later one wins.
void TaskValues::ApplyTo(CTaskConfig& task) const {
  for (const Field& field : fields_) std::visit(ApplyValue{task, field.field}, field.value);
}

size_t TaskValues::Bytes() const {
  // Uses capacity rather than size, because the vector's whole allocation is held. CString
  // overhead beyond the characters is not counted.
  size_t bytes = sizeof *this + fields_.capacity() * sizeof(Field);
  for (const Field& field : fields_) {
    // Counts characters only. For example, two texts of 5 and 12 characters add 17.
    if (const auto* text = std::get_if<CString>(&field.value)) bytes += static_cast<size_t>(text->GetLength());
  }
  return bytes;
}

TaskValues ReadTaskValues(IStorage* storage) {
  TaskValues values;
  ReadValueStreams(storage, [&](IStream* stream, const CString& name) { values.Read(stream, name); });
  return values;
}

}  // namespace zrsched
