#include "store/last_run/last_run_file.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/boot_identity.h"
#include "platform/group_access.h"
#include "platform/random_access_file.h"
#include "platform/whole_file.h"
#include "store/cache/operation.h"
#include "store/last_run/copy.h"
#include "store/last_run/journal.h"
#include "store/last_run/little_endian.h"
#include "store/last_run/lookup.h"
#include "store/last_run/records.h"
#include "store/last_run/recovery.h"
#include "store/store_frame.h"
#include "zrsched/config_store.h"

namespace zrsched {
namespace {

constexpr size_t kRecordBytes = kLastRunRecordBytes;
constexpr int32_t kNoLastRunValue = -1;

// The change that takes every record of nIdTask out of the file in state
// holding bytes, the records after the first of them moved up in their
// order, and a cut record at the end dropped; none when the task has no
// record.
std::optional<JournalEntry> RemovalOf(const std::string& bytes, const FileState& state, unsigned int nIdTask) {
  const size_t first = FirstRecordAt(bytes, nIdTask);
  if (first == std::string_view::npos) return std::nullopt;
  std::string kept;
  for (size_t at = first; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    if (LoadLittleEndian<uint32_t>(reinterpret_cast<const unsigned char*>(bytes.data() + at)) != nIdTask) {
      kept.append(bytes, at, kRecordBytes);
    }
  }
  return EntryFor(state, EntryKind::kRemoval, first, bytes.substr(first), std::move(kept));
}

// The file's bytes once change is made.
std::string Changed(std::string bytes, const JournalEntry& change) {
  if (change.kind == EntryKind::kRemoval) {
    bytes.resize(change.offset);
    return bytes + change.new_bytes;
  }
  bytes.resize(std::max<size_t>(bytes.size(), change.offset + kRecordBytes));
  bytes.replace(change.offset, kRecordBytes, change.new_bytes);
  return bytes;
}

// Replaces the file by the records' bytes. A rewrite that fails leaves the
// file as it was.
void RewriteRecords(std::string_view bytes) {
  if (ReplaceWholeFile(LastRunPath(), bytes, kSchedulerReadWrite) != FileOutcome::kDone) ThrowGeneralFailure();
}

// The change that puts record, nIdTask's, into the file holding bytes: the
// first record of the task is replaced, else the record is appended after
// the last whole one (over a cut one).
JournalEntry ChangeOf(const std::string& bytes, const FileState& state, unsigned int nIdTask,
                      const std::string& record) {
  const size_t at = FirstRecordAt(bytes, nIdTask);
  if (at == std::string_view::npos) {
    return EntryFor(state, EntryKind::kAppend, bytes.size() / kRecordBytes * kRecordBytes, "", record);
  }
  return EntryFor(state, EntryKind::kUpdate, at, bytes.substr(at, kRecordBytes), record);
}

// The change that puts record, nIdTask's, into the file in place of the
// record the process's copy of the file gives as the task's first, when
// the file still holds it there.
std::optional<JournalEntry> ChangeThroughCopy(const std::string& path, const LastRunContents& contents,
                                              unsigned int nIdTask, const std::string& record) {
  CopiedRecord copied;
  std::string held;
  if (!FindInLastRunCopy(path, contents.state, nIdTask, &copied) || !copied.offset ||
      !TaskRecordAt(contents.file, *copied.offset, nIdTask, &held)) {
    return std::nullopt;
  }
  return EntryFor(contents.state, EntryKind::kUpdate, *copied.offset, held, record);
}

// The change that puts record, nIdTask's, into the file: through the
// process's copy, else found in the file's bytes.
JournalEntry ChangeFor(const std::string& path, LastRunContents& contents, unsigned int nIdTask,
                       const std::string& record) {
  if (std::optional<JournalEntry> change = ChangeThroughCopy(path, contents, nIdTask, record)) return *change;
  CheckFileCall(ReadLastRunBytes(&contents));
  return ChangeOf(contents.bytes, contents.state, nIdTask, record);
}

// Brings the process's copy of the file along with the change just made,
// the file now being in state after; a copy that cannot follow is taken
// again from the file's bytes, when they were read. The change is made
// whatever becomes of the copy: one left behind for want of memory no
// longer matches the file and is not used.
void FollowChange(const std::string& path, const LastRunContents& contents, const JournalEntry& change,
                  const FileState& after) {
  try {
    const LastRunRecord record = DecodeRecords(change.new_bytes).front();
    if (FollowLastRunChange(path, contents.state, after, change.offset / kRecordBytes, record) || !contents.read) {
      return;
    }
    KeepLastRunCopy(path, after, false, DecodeRecords(Changed(contents.bytes, change)));
  } catch (const std::bad_alloc&) {
  }
}

// Makes change in the file, whose journal holds it.
FileOutcome MakeChange(const RandomAccessFile& file, const JournalEntry& change) {
  FileOutcome outcome = file.WriteAt(change.offset, change.new_bytes);
  if (outcome == FileOutcome::kDone && change.kind == EntryKind::kRemoval) {
    outcome = file.SetSize(change.offset + change.new_bytes.size());
  }
  return outcome;
}

// Makes the change once the journal holds it durably: in the file, in
// place (a removal moves the records after it up and cuts the file), then
// stamping the journal with the file's state, also answered (none when it
// could not be told or nothing was written). From the journal's sync on,
// the change is made whatever becomes of the file: the next access writes
// into the file what it lacks. A journal behind the file takes the change
// alone, after the entries the file lacks. A full journal starts again
// once the file is synced.
std::optional<FileState> WriteInPlace(const RandomAccessFile& file, JournalState journal_state,
                                      LastRunJournal& journal, const JournalEntry& change) {
  if (change.old_bytes == change.new_bytes) return std::nullopt;
  switch (journal_state) {
    case JournalState::kNone:
      CheckFileCall(journal.Create(LastRunPath()));
      break;
    case JournalState::kUnusable:
      ThrowGeneralFailure();
    case JournalState::kOpen:
      if (journal.full()) {
        CheckFileCall(file.SyncData());
        journal.StartAgain();
      }
      break;
    case JournalState::kBehind:
      if (journal.full()) ThrowGeneralFailure();
      break;
  }
  CheckFileCall(journal.Append(change));
  if (journal_state == JournalState::kBehind || MakeChange(file, change) != FileOutcome::kDone) {
    return std::nullopt;
  }
  FileState written;
  if (file.State(&written) != FileOutcome::kDone) return std::nullopt;
  journal.Stamp(written);
  return written;
}

// The last-run time of a task that has never run, as a new task holds it.
CTime NeverRunTime() { return CTaskConfig().LastRunTime; }

}  // namespace

void WriteTaskLRI(const CTaskConfig& task, unsigned int nIdTask) {
  const std::string path = LastRunPath();
  LastRunContents contents;
  const FileOutcome opened = OpenLastRunContents(path, &contents);
  if (opened != FileOutcome::kMissing) CheckFileCall(opened);
  LastRunJournal journal;
  const JournalState journal_state = CompleteLastRunJournal(path, &journal, &contents, JournalUse::kChange);
  const std::string written = EncodeRecords({{nIdTask, task.LastRunTime.GetTime(), task.LastRunValue}});
  if (opened == FileOutcome::kMissing) return RewriteRecords(written);
  // The file lacks what the journal holds: the records are as the entries
  // make them.
  const JournalEntry change = journal_state == JournalState::kBehind
                                  ? ChangeOf(contents.bytes, contents.state, nIdTask, written)
                                  : ChangeFor(path, contents, nIdTask, written);
  if (const std::optional<FileState> after = WriteInPlace(contents.file, journal_state, journal, change)) {
    FollowChange(path, contents, change, *after);
  }
}

bool ReadTaskLRI(unsigned int nIdTask, CTaskConfig& task) {
  const std::string path = LastRunPath();
  LastRunJournal journal;
  LastRunContents contents;
  std::optional<LastRunRecord> record;
  if (CompleteLastRunJournal(path, &journal, &contents, JournalUse::kRead) == JournalState::kBehind) {
    record = FirstRecordIn(contents.bytes, nIdTask);
  } else if (FindRecordOf(nIdTask, &record) != FileOutcome::kDone) {
    // A file that may not be opened is, to a reader, no file at all.
    return false;
  }
  if (record) {
    task.LastRunTime = record->LastRunTime;
    task.LastRunValue = record->LastRunValue;
  } else {
    task.LastRunTime = NeverRunTime();
    task.LastRunValue = kNoLastRunValue;
  }
  return true;
}

void DeleteTaskLRI(unsigned int nIdTask) {
  const std::string path = LastRunPath();
  LastRunContents contents;
  // A file that may only be read is replaced all the same.
  const FileOutcome opened = OpenLastRunContents(path, &contents, true);
  if (opened != FileOutcome::kMissing) CheckFileCall(opened);
  LastRunJournal journal;
  const JournalState journal_state = CompleteLastRunJournal(path, &journal, &contents, JournalUse::kChange);
  if (journal_state == JournalState::kUnusable) ThrowGeneralFailure();
  if (opened == FileOutcome::kMissing) return;
  CheckFileCall(ReadLastRunBytes(&contents));
  const std::optional<JournalEntry> removal = RemovalOf(contents.bytes, contents.state, nIdTask);
  if (!removal) return;
  // The process's copy of the file, no longer in the state it was taken
  // in, is left to be taken again by the next reader that needs it.
  if (contents.writable) {
    // Where the system tells no boot identity, no stamp spares later
    // accesses checking every byte the removal moved: the file, once it
    // holds the removal, is synced and the journal dropped (either may
    // fail: the journal then stays, and holds).
    if (WriteInPlace(contents.file, journal_state, journal, *removal) && !ThisBoot() &&
        contents.file.SyncData() == FileOutcome::kDone) {
      journal.Remove();
    }
    return;
  }
  // Windows replaces no file that is still open.
  CheckFileCall(contents.file.Close());
  RewriteRecords(Changed(contents.bytes, *removal));
  // The new file holds, durably, every change the journal protected, and
  // is no longer the file its entries name: a journal left behind is
  // dropped by the next access.
  if (journal_state != JournalState::kNone) journal.Remove();
}

}  // namespace zrsched

unsigned int ConfigWriteTaskLRI(unsigned int nIdTask, CTaskConfig& task) {
  return zrsched::RunStoreOperation([&] {
    zrsched::OperationCache cache;
    cache.BeginChange();
    zrsched::WriteTaskLRI(task, nIdTask);
    cache.EndChange({zrsched::ChangeKind::kTaskValues, nIdTask});
    return zrsched::kStoreSuccess;
  });
}
