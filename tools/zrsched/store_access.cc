#include "store_access.h"

#include <algorithm>
#include <optional>
#include <string>

#include "access_problem.h"
#include "exit_status.h"
#include "result_text.h"
#include "zrsched/config_store.h"
#include "zrsched/frame.h"

namespace zrcli {
namespace {

bool Contains(const std::vector<unsigned>& ids, unsigned id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string FailureReason(unsigned int result) {
  if (result == 1) {
    if (std::optional<std::string> problem = SettingsFileProblem()) return *problem;
  }
  return StoreResultText(result);
}

}  // namespace

void RequireSetUp() {
  if (GetSchedulerRootDir().IsEmpty()) {
    throw OperationFailed(
        "the scheduler is not set up on this machine (no \"AppDir\"): run 'zrsched setup --root DIR'");
  }
}

void CheckStoreResult(unsigned int result, const std::string& action) {
  if (result != 0) throw OperationFailed(action + " failed: " + FailureReason(result));
}

std::vector<unsigned> TaskIds() {
  RequireSetUp();
  std::vector<unsigned> ids;
  LONG* list = ConfigGetAllTaskIDs();
  // No list means no tasks, or a settings file that could not be read: a
  // read of the scheduler settings, which opens the same file, tells which.
  if (list == nullptr) {
    CSchedConfig probe;
    CheckStoreResult(ConfigReadScheduler(probe), "reading the task list");
  }
  for (LONG* entry = list; entry != nullptr && *entry != 0; ++entry) ids.push_back(static_cast<unsigned>(*entry));
  ConfigRemoveAllIDs(list);
  std::sort(ids.begin(), ids.end());
  return ids;
}

CTaskConfig ReadTask(unsigned id) {
  CTaskConfig task;
  CheckStoreResult(ConfigReadTask(id, task), "reading task " + std::to_string(id));
  return task;
}

void RequireTask(unsigned id) {
  if (!Contains(TaskIds(), id)) throw OperationFailed("there is no task " + std::to_string(id));
}

CTaskConfig ReadExistingTask(unsigned id) {
  RequireTask(id);
  return ReadTask(id);
}

unsigned InsertTask(CTaskConfig& task) {
  // An insert answers 1 both for the first task and for a failure; the
  // first task is the one that makes task 1 appear.
  bool had_task_one = Contains(TaskIds(), 1);
  unsigned result = ConfigInsertTask(task);
  bool failed =
      result == 0 || (result & 0x80000000u) != 0 || (result == 1 && (had_task_one || !Contains(TaskIds(), 1)));
  if (failed) throw OperationFailed("adding the task failed: " + FailureReason(result));
  return result;
}

}  // namespace zrcli
