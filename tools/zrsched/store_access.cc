#include "store_access.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "access_problem.h"
#include "damaged_copies.h"
#include "exit_status.h"
#include "result_text.h"
#include "zrsched/config_store.h"
#include "zrsched/frame.h"

namespace zrcli {
namespace {

bool Contains(const std::vector<unsigned>& ids, unsigned id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The structured-storage answers that mean the file's own bytes are wrong.
constexpr unsigned kInvalidHeader = 0x800300FB;
constexpr unsigned kDocfileCorrupt = 0x80030109;
constexpr unsigned kLockViolation = 0x80030021;

std::string FailureReason(unsigned int result) {
  // A store that could not take its read/write mutex tried nothing: the
  // account may not use the settings file, or the scheduler's objects.
  if (result == 1 || result == kLockViolation) {
    if (std::optional<std::string> problem = SettingsFileProblem()) return *problem;
  }
  if (result == kLockViolation) {
    if (std::optional<std::string> problem = SharedBlockProblem()) return *problem;
  }
  if (result == kInvalidHeader || result == kDocfileCorrupt) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", result);
    return "the settings file " + SettingsFilePath() + " is damaged (store result " + code + ")";
  }
  return StoreResultText(result);
}

// The damaged copies that were there before this process first used the
// store; unset until RequireSetUp.
std::optional<std::set<std::string>>& CopiesBefore() {
  static std::optional<std::set<std::string>> copies;
  return copies;
}

void ThrowIfSetAside() {
  if (!CopiesBefore()) return;
  for (const std::string& copy : DamagedCopies(SettingsFilePath())) {
    if (CopiesBefore()->count(copy) == 0) {
      throw OperationFailed("the settings file was damaged: the library set it aside as " + copy +
                            " and made a new empty one; the tasks and settings it held are in that copy");
    }
  }
}

}  // namespace

void RequireSetUp() {
  if (GetSchedulerRootDir().IsEmpty()) {
    throw OperationFailed(
        "the scheduler is not set up on this machine (no \"AppDir\"): run 'zrsched setup --root DIR'");
  }
  if (!CopiesBefore()) CopiesBefore() = DamagedCopies(SettingsFilePath());
}

void CheckStoreResult(unsigned int result, const std::string& action) {
  ThrowIfSetAside();
  if (result != 0) throw OperationFailed(action + " failed: " + FailureReason(result));
}

void ProbeSettingsFile(const std::string& action) {
  CSchedConfig probe;
  CheckStoreResult(ConfigReadScheduler(probe), action);
  // The scheduler settings may read while the tasks' part is damaged; a read
  // of a task meets that part too, and answers 1 only for a missing task.
  CTaskConfig task;
  const unsigned int result = ConfigReadTask(1, task);
  if (result != 1) CheckStoreResult(result, action);
}

std::vector<unsigned> TaskIds() {
  RequireSetUp();
  std::vector<unsigned> ids;
  LONG* list = ConfigGetAllTaskIDs();
  const bool listed = list != nullptr;
  for (LONG* entry = list; entry != nullptr && *entry != 0; ++entry) ids.push_back(static_cast<unsigned>(*entry));
  ConfigRemoveAllIDs(list);
  // No list means no tasks, or a settings file that could not be read: a
  // read of the scheduler settings, which opens the same file, tells which.
  if (!listed) ProbeSettingsFile("reading the task list");
  ThrowIfSetAside();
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
  ThrowIfSetAside();
  bool failed =
      result == 0 || (result & 0x80000000u) != 0 || (result == 1 && (had_task_one || !Contains(TaskIds(), 1)));
  if (failed) throw OperationFailed("adding the task failed: " + FailureReason(result));
  return result;
}

}  // namespace zrcli
