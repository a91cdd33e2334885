/*
 * Gives callers the task numbers as an array ended by 0, which they free through
 * ConfigRemoveAllIDs. A list already kept in the operation cache is used as it stands. Otherwise
 * the storages under "Tasks" are scanned, each storage's name is read as a number, and the result
 * is kept in the cache before the read ends.
 */
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "model/decimal_text.h"
#include "store/cache/operation.h"
#include "store/settings_file.h"
#include "store/storage_elements.h"
#include "store/store_frame.h"
#include "store/task_counter.h"
#include "zrsched/config_store.h"

namespace zrsched {
namespace {

// The number a task storage's name gives: its name without the first
// character, read as atoi reads.
LONG TaskNumberOfName(const CString& name) { return ReadDecimal(name.Mid(1)); }

TaskList CollectTaskNumbers() {
  SettingsSession session;
  const ComPtr<IStorage> tasks = OpenStorageTasks(session.root());
  TaskList found;
  ForEachElement(tasks.Get(), [&](const CString& name, DWORD type) {
    if (type != STGTY_STORAGE) return true;
    found.any_storage = true;
    // A name that reads as 0 still counts as a storage but adds no number, so 0 only ever ends the
    // list.
    if (const LONG number = TaskNumberOfName(name); number != 0) found.numbers.push_back(number);
    return true;
  });
  return found;
}

// The caller's copy of the list, ended by 0.
LONG* NewTaskIdList(const std::vector<LONG>& numbers) {
  // The one extra slot is value-initialised to 0 and ends the list; with no numbers the list is
  // just {0}.
  auto list = std::make_unique<LONG[]>(numbers.size() + 1);
  std::copy(numbers.begin(), numbers.end(), list.get());
  return list.release();
}

}  // namespace
}  // namespace zrsched

LONG* ConfigGetAllTaskIDs() {
  LONG* list = nullptr;
  zrsched::RunStoreOperation([&] {
    zrsched::OperationCache cache;
    if (const zrsched::TaskList* kept = cache.FindList()) {
      // When no task storage was seen, the answer stays null rather than {0}.
      if (kept->any_storage) list = zrsched::NewTaskIdList(kept->numbers);
      return zrsched::kStoreSuccess;
    }
    zrsched::TaskList found = zrsched::CollectTaskNumbers();
    if (found.any_storage) list = zrsched::NewTaskIdList(found.numbers);
    cache.KeepList(std::move(found));
    cache.EndRead();
    return zrsched::kStoreSuccess;
  });
  return list;
}

void ConfigRemoveAllIDs(LONG* ids) { delete[] ids; }
