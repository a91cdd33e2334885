#include "store/task_counter.h"

#include <cstdint>
#include <limits>

#include "model/decimal_text.h"
#include "platform/ansi_text.h"
#include "store/settings_file.h"
#include "store/storage_elements.h"
#include "store/store_frame.h"

namespace zrsched {
namespace {

const CString kTasksStorage = "Tasks";
const CString kCounterStream = "NoCurrentTask";
constexpr ULONG kCounterReadLimit = 32;

bool HasElement(IStorage* storage, const CString& wanted) {
  bool found = false;
  ForEachElement(storage, [&](const CString& name, DWORD) {
    found = name == wanted;
    return !found;
  });
  return found;
}

ComPtr<IStream> OpenCounter(IStorage* pStgTasks) {
  ComPtr<IStream> counter;
  const HRESULT hr =
      pStgTasks->OpenStream(AnsiToWide(kCounterStream).c_str(), nullptr, kOpenReadWrite, 0, counter.Receive());
  if (hr == STG_E_FILENOTFOUND) ThrowGeneralFailure();
  CheckStorageCall(hr);
  return counter;
}

int32_t ReadCounter(IStream* counter) {
  char digits[kCounterReadLimit + 1];
  const ULONG read = ReadStreamBytes(counter, digits, kCounterReadLimit);
  digits[read] = '\0';
  return ReadDecimal(digits);
}

void WriteCounter(IStream* counter, unsigned int value) {
  // The counter only grows, so its new digits always cover the old ones.
  const CString digits = DecimalText(static_cast<uint32_t>(value));
  WriteStreamAtStart(counter, digits.GetString(), static_cast<ULONG>(digits.GetLength()));
}

bool TaskStorageExists(IStorage* pStgTasks, unsigned int nIdTask) {
  return static_cast<bool>(OpenChildStorageIfPresent(pStgTasks, TaskStorageName(nIdTask), kOpenReadOnly));
}

}  // namespace

CString TaskStorageName(unsigned int nIdTask) { return "T" + DecimalText(static_cast<uint32_t>(nIdTask)); }

ComPtr<IStorage> ExistStorageTasks(IStorage* pStgRoot) {
  ComPtr<IStorage> tasks;
  const HRESULT hr =
      pStgRoot->OpenStorage(AnsiToWide(kTasksStorage).c_str(), nullptr, kOpenReadWrite, nullptr, 0, tasks.Receive());
  if (hr != S_OK) tasks.Reset();
  return tasks;
}

ComPtr<IStorage> OpenStorageTasks(IStorage* pStgRoot) {
  // Only a missing "Tasks" means there are no tasks: damage met on the way
  // fails the operation with what was met.
  ComPtr<IStorage> tasks = OpenChildStorageIfPresent(pStgRoot, kTasksStorage, kOpenReadWrite);
  if (!tasks) ThrowGeneralFailure();
  return tasks;
}

ComPtr<IStorage> CreateStorageTasks(IStorage* pStgRoot) {
  ComPtr<IStorage> tasks = WriteStorage(pStgRoot, kTasksStorage);
  constexpr char kFirstCounter[] = "0";
  WriteStreamBytes(tasks.Get(), kCounterStream, kFirstCounter, 1);
  return tasks;
}

ComPtr<IStorage> OpenOrCreateStorageTasks(IStorage* pStgRoot) {
  ComPtr<IStorage> tasks = ExistStorageTasks(pStgRoot);
  if (tasks) return tasks;
  if (HasElement(pStgRoot, kTasksStorage)) ThrowGeneralFailure();
  return CreateStorageTasks(pStgRoot);
}

unsigned int GetNextTaskId(IStorage* pStgTasks) {
  const ComPtr<IStream> counter = OpenCounter(pStgTasks);
  const int32_t current = ReadCounter(counter.Get());
  // Task numbers are positive signed 32-bit numbers: a negative counter is
  // damaged, and past the last number the counter cannot grow.
  if (current < 0 || current == std::numeric_limits<int32_t>::max()) ThrowGeneralFailure();
  const unsigned int next = static_cast<unsigned int>(current) + 1;
  WriteCounter(counter.Get(), next);
  return next;
}

unsigned int GetNextFreeTaskId(IStorage* pStgTasks) {
  unsigned int nIdTask = 0;
  for (;;) {
    const unsigned int previous = nIdTask;
    nIdTask = GetNextTaskId(pStgTasks);
    // A counter that does not move on would be searched forever.
    if (nIdTask <= previous) ThrowGeneralFailure();
    if (!TaskStorageExists(pStgTasks, nIdTask)) return nIdTask;
  }
}

}  // namespace zrsched
