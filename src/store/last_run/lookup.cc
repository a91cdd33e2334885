#include "store/last_run/lookup.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/random_access_file.h"
#include "store/last_run/copy.h"
#include "store/last_run/journal.h"
#include "store/last_run/records.h"
#include "store/last_run/recovery.h"
#include "store/store_frame.h"

namespace zrsched {
namespace {

constexpr size_t kRecordBytes = kLastRunRecordBytes;
constexpr size_t kRecordsPerRead = 4096;

FileOutcome ReadRecords(LastRunRecords* records) {
  std::string bytes;
  const FileOutcome outcome = ReadRecordBytes(&bytes);
  *records = DecodeRecords(bytes);
  return outcome;
}

// Reads the file up to the first record of nIdTask, a block at a time, so
// that finding a task costs what lies before its record.
FileOutcome FindRecordInFile(unsigned int nIdTask, std::optional<LastRunRecord>* found) {
  std::string carried;  // bytes of a record cut by the previous block
  return ScanFile(LastRunPath(), kRecordsPerRead * kRecordBytes, [&](std::string_view block) {
    if (!carried.empty()) block = carried.append(block);
    *found = FirstRecordIn(block, nIdTask);
    if (*found) return false;
    carried = std::string(block.substr(block.size() / kRecordBytes * kRecordBytes));
    return true;
  });
}

// The record at offset of the file at path, read again, when the file is
// still in that state and the record there still belongs to nIdTask.
bool ReadRecordAgain(const std::string& path, const FileState& state, uint64_t offset, unsigned int nIdTask,
                     std::optional<LastRunRecord>* found) {
  RandomAccessFile file;
  FileState now;
  std::string bytes;
  if (file.OpenExisting(path, RandomAccessFile::Access::kReadOnly) != FileOutcome::kDone ||
      file.State(&now) != FileOutcome::kDone || !(now == state) || !TaskRecordAt(file, offset, nIdTask, &bytes)) {
    return false;
  }
  *found = DecodeRecords(bytes).front();
  return true;
}

// The first record of nIdTask among records, or null.
const LastRunRecord* FirstRecordOf(const LastRunRecords& records, unsigned int nIdTask) {
  for (const LastRunRecord& record : records) {
    if (record.nTaskId == nIdTask) return &record;
  }
  return nullptr;
}

// Reads the whole file at path, last seen in that state, for the first
// record of nIdTask, and keeps its records as the process's copy.
FileOutcome ReadAndCopyRecords(const std::string& path, const FileState& state, unsigned int nIdTask,
                               std::optional<LastRunRecord>* found) {
  const bool settled = IsSettled(state);
  LastRunRecords records;
  const FileOutcome outcome = ReadRecords(&records);
  const LastRunRecord* record = FirstRecordOf(records, nIdTask);
  *found = record ? std::optional<LastRunRecord>(*record) : std::nullopt;
  if (outcome == FileOutcome::kDone) KeepLastRunCopy(path, state, settled, std::move(records));
  return outcome;
}

// Finds the first record of nIdTask in the file at path, seen in that
// state: through the process's copy of the file while the file is
// unchanged, else in the file, whose records are copied.
FileOutcome FindRecordIn(const std::string& path, const FileState& state, unsigned int nIdTask,
                         std::optional<LastRunRecord>* found) {
  CopiedRecord copied;
  // A copy taken before the file settled is taken again once it has, to
  // be used without reading the file.
  if (!FindInLastRunCopy(path, state, nIdTask, &copied) || (!copied.settled && IsSettled(state))) {
    return ReadAndCopyRecords(path, state, nIdTask, found);
  }
  if (copied.settled) {
    *found = copied.record;
    return FileOutcome::kDone;
  }
  // Only the whole file tells that the task has no record still.
  if (!copied.offset) return FindRecordInFile(nIdTask, found);
  if (ReadRecordAgain(path, state, *copied.offset, nIdTask, found)) return FileOutcome::kDone;
  return ReadAndCopyRecords(path, state, nIdTask, found);
}

}  // namespace

FileOutcome FindRecordOf(unsigned int nIdTask, std::optional<LastRunRecord>* found) {
  const std::string path = LastRunPath();
  FileState state;
  FileOutcome outcome = StateOfFile(path, &state);
  if (outcome == FileOutcome::kDone && state.size > kLargestLastRunFile) ThrowGeneralFailure();
  if (outcome == FileOutcome::kDone) outcome = FindRecordIn(path, state, nIdTask, found);
  if (outcome == FileOutcome::kFailed) ThrowGeneralFailure();
  return outcome;
}

}  // namespace zrsched
