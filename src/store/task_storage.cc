#include "store/task_storage.h"

#include <string_view>
#include <vector>

#include "platform/ansi_text.h"
#include "store/last_run/last_run_file.h"
#include "store/settings_file.h"
#include "store/storage_elements.h"
#include "store/store_frame.h"
#include "store/stored_number.h"
#include "store/task_counter.h"
#include "store/task_elements.h"
#include "store/task_records.h"
#include "store/task_update.h"
#include "zrsched/config_store.h"

namespace zrsched {
namespace {

struct TaskField {
  std::string_view name;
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

// Writes the task storage of nIdTask afresh, every element in its order.
void WriteTaskStorage(IStorage* pStgTasks, unsigned int nIdTask, const std::vector<TaskElement>& elements) {
  WriteTaskElements(WriteStorage(pStgTasks, TaskStorageName(nIdTask)).Get(), elements);
}

// The task storage of nIdTask open for changing in place; none when there
// is no storage of exactly that name (nor for the number 0, which means a
// new task).
ComPtr<IStorage> OpenTaskStorageToUpdate(IStorage* pStgTasks, unsigned int nIdTask) {
  if (nIdTask == 0) return {};
  const CString name = TaskStorageName(nIdTask);
  ComPtr<IStorage> storage = OpenChildStorageIfPresent(pStgTasks, name, kOpenReadWrite);
  if (!storage) return {};
  STATSTG stat{};
  CheckStorageCall(storage->Stat(&stat, STATFLAG_DEFAULT));
  const bool same_name = WideToAnsi(stat.pwcsName) == name;
  CoTaskMemFree(stat.pwcsName);
  if (!same_name) return {};
  return storage;
}

// Whether the task storage of nIdTask was there to be changed in place,
// and was.
bool TaskUpdatedInPlace(IStorage* pStgTasks, unsigned int nIdTask, const std::vector<TaskElement>& elements) {
  const ComPtr<IStorage> existing = OpenTaskStorageToUpdate(pStgTasks, nIdTask);
  return existing && UpdateTaskElements(existing.Get(), elements);
}

// Destroys the task storage of nIdTask; a number without one changes
// nothing.
void DestroyTaskStorage(IStorage* pStgTasks, unsigned int nIdTask) {
  const CString name = TaskStorageName(nIdTask);
  if (!OpenChildStorageIfPresent(pStgTasks, name, kOpenReadOnly)) return;
  CheckStorageCall(pStgTasks->DestroyElement(AnsiToWide(name).c_str()));
}

bool ReadRecordValue(IStream* stream, const CString& name, CTaskConfig& task) {
  if (name == "Freq") {
    FREQUENCE freq = ReadFreqRecord(stream);
    task.SetFreq(&freq);
  } else if (name == "Hours") {
    ne_pas_entre hours = ReadHoursRecord(stream);
    task.SetHours(&hours);
  } else if (name == "Week") {
    semaine week = ReadWeekRecord(stream);
    task.SetWeek(&week);
  } else {
    return false;
  }
  return true;
}

}  // namespace

unsigned int WriteTask(CTaskConfig& task, unsigned int nIdTask) {
  SettingsSession session;
  const ComPtr<IStorage> tasks = OpenOrCreateStorageTasks(session.root());
  if (nIdTask == 0) nIdTask = GetNextFreeTaskId(tasks.Get());
  WriteTaskStorage(tasks.Get(), nIdTask, TaskElements(task));
  session.Commit();
  return nIdTask;
}

void DeleteTask(unsigned int nIdTask) {
  SettingsSession session;
  const ComPtr<IStorage> tasks = OpenStorageTasks(session.root());
  DestroyTaskStorage(tasks.Get(), nIdTask);
  session.Commit();
}

void ModifyTask(unsigned int nIdTask, CTaskConfig& task) {
  SettingsSession session;
  const ComPtr<IStorage> tasks = OpenStorageTasks(session.root());
  const std::vector<TaskElement> elements = TaskElements(task);
  // The task storage ends as a delete and a fresh write would leave it;
  // changing it in place writes only what differs.
  if (!TaskUpdatedInPlace(tasks.Get(), nIdTask, elements)) {
    DestroyTaskStorage(tasks.Get(), nIdTask);
    if (nIdTask == 0) nIdTask = GetNextFreeTaskId(tasks.Get());
    WriteTaskStorage(tasks.Get(), nIdTask, elements);
  }
  session.Commit();
}

void ReadTask(unsigned int nIdTask, CTaskConfig& task) {
  SettingsSession session;
  const ComPtr<IStorage> tasks = OpenStorageTasks(session.root());
  const ComPtr<IStorage> storage = OpenChildStorageIfPresent(tasks.Get(), TaskStorageName(nIdTask), kOpenReadOnly);
  if (!storage) ThrowGeneralFailure();
  ReadTaskStorage(storage.Get(), task);
}

void ReadTaskStorage(IStorage* storage, CTaskConfig& task) {
  ReadValueStreams(storage, [&](IStream* stream, const CString& name) { ReadTaskValue(stream, name, task); });
}

void ReadTaskValue(IStream* stream, const CString& name, CTaskConfig& task) {
  if (ReadRecordValue(stream, name, task)) return;
  const CString value = ReadStream(stream);
  for (const TaskField& field : kTaskFields) {
    if (name.View() != field.name) continue;
    if (!(field.skip_empty && value.IsEmpty())) field.apply(task, value);
    return;
  }
}

}  // namespace zrsched

unsigned int ConfigInsertTask(CTaskConfig& task) {
  return zrsched::RunStoreOperation([&] { return zrsched::WriteTask(task, 0); });
}

unsigned int ConfigModifyTask(unsigned int nIdTask, CTaskConfig& task) {
  return zrsched::RunStoreOperation([&] {
    zrsched::ModifyTask(nIdTask, task);
    return zrsched::kStoreSuccess;
  });
}

unsigned int ConfigDeleteTask(unsigned int nIdTask) {
  return zrsched::RunStoreOperation([&] {
    zrsched::DeleteTask(nIdTask);
    zrsched::DeleteTaskLRI(nIdTask);
    return zrsched::kStoreSuccess;
  });
}

unsigned int ConfigReadTask(unsigned int nIdTask, CTaskConfig& task) {
  return zrsched::RunStoreOperation([&] {
    // Read into a copy: a read that fails halfway leaves the caller's task
    // as it was.
    CTaskConfig read = task;
    zrsched::ReadTask(nIdTask, read);
    zrsched::ReadTaskLRI(nIdTask, read);
    task = read;
    return zrsched::kStoreSuccess;
  });
}
