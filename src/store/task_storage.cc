#include "store/task_storage.h"

#include <string_view>
#include <utility>
#include <vector>

#include "platform/ansi_text.h"
#include "store/cache/operation.h"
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

StoreChange ModifyTask(unsigned int nIdTask, CTaskConfig& task) {
  SettingsSession session;
  const ComPtr<IStorage> tasks = OpenStorageTasks(session.root());
  const std::vector<TaskElement> elements = TaskElements(task);
  // The task storage ends as a delete and a fresh write would leave it;
  // changing it in place writes only what differs.
  StoreChange change{ChangeKind::kTaskValues, nIdTask};
  if (!TaskUpdatedInPlace(tasks.Get(), nIdTask, elements)) {
    DestroyTaskStorage(tasks.Get(), nIdTask);
    if (nIdTask == 0) nIdTask = GetNextFreeTaskId(tasks.Get());
    WriteTaskStorage(tasks.Get(), nIdTask, elements);
    change = StoreChange{ChangeKind::kTaskSet, nIdTask};
  }
  session.Commit();
  return change;
}

TaskValues ReadTask(unsigned int nIdTask) {
  SettingsSession session;
  const ComPtr<IStorage> tasks = OpenStorageTasks(session.root());
  const ComPtr<IStorage> storage = OpenChildStorageIfPresent(tasks.Get(), TaskStorageName(nIdTask), kOpenReadOnly);
  if (!storage) ThrowGeneralFailure();
  return ReadTaskValues(storage.Get());
}

}  // namespace zrsched

unsigned int ConfigInsertTask(CTaskConfig& task) {
  return zrsched::RunStoreOperation([&] {
    zrsched::OperationCache cache;
    cache.BeginChange();
    const unsigned int nIdTask = zrsched::WriteTask(task, 0);
    cache.EndChange({zrsched::ChangeKind::kTaskSet, nIdTask});
    return nIdTask;
  });
}

unsigned int ConfigModifyTask(unsigned int nIdTask, CTaskConfig& task) {
  return zrsched::RunStoreOperation([&] {
    zrsched::OperationCache cache;
    cache.BeginChange();
    cache.EndChange(zrsched::ModifyTask(nIdTask, task));
    return zrsched::kStoreSuccess;
  });
}

unsigned int ConfigDeleteTask(unsigned int nIdTask) {
  return zrsched::RunStoreOperation([&] {
    zrsched::OperationCache cache;
    cache.BeginChange();
    zrsched::DeleteTask(nIdTask);
    zrsched::DeleteTaskLRI(nIdTask);
    cache.EndChange({zrsched::ChangeKind::kTaskSet, nIdTask});
    return zrsched::kStoreSuccess;
  });
}

unsigned int ConfigReadTask(unsigned int nIdTask, CTaskConfig& task) {
  return zrsched::RunStoreOperation([&] {
    zrsched::OperationCache cache;
    // Read into a copy: a read that fails halfway leaves the caller's task
    // as it was.
    CTaskConfig read = task;
    if (const zrsched::KeptTask* kept = cache.FindTask(nIdTask)) {
      kept->ApplyTo(read);
    } else {
      zrsched::KeptTask fresh{zrsched::ReadTask(nIdTask), std::nullopt};
      fresh.values.ApplyTo(read);
      if (zrsched::ReadTaskLRI(nIdTask, read)) fresh.last_run = {read.LastRunTime, read.LastRunValue};
      cache.Keep(nIdTask, std::move(fresh));
      cache.EndRead();
    }
    task = std::move(read);
    return zrsched::kStoreSuccess;
  });
}
