#include "store/last_run/recovery.h"

#include <algorithm>
#include <map>
#include <vector>

#include "store/store_frame.h"

namespace zrsched {
namespace {

// What the journal says of one record.
struct RecordHistory {
  bool appended = false;
  std::vector<std::string> known;  // every value the journal gives it
  std::string last;                // the value it ends with
};

using Histories = std::map<uint64_t, RecordHistory>;  // by offset, in file order

// The histories of the records of the file in state. False, with no
// history, when an entry belongs to another file, such as one that
// replaced it. The inode names the file: its device number may have
// changed since, with a restart, and the records' bytes are checked
// against what the journal knows of them all the same.
bool HistoriesOf(const std::vector<JournalEntry>& entries, const FileState& state, Histories* histories) {
  for (const JournalEntry& entry : entries) {
    if (entry.inode != state.inode) {
      histories->clear();
      return false;
    }
    RecordHistory& history = (*histories)[entry.offset];
    history.appended |= entry.appends;
    if (!entry.appends) history.known.push_back(entry.old_bytes);
    history.known.push_back(entry.new_bytes);
    history.last = entry.new_bytes;
  }
  return true;
}

// Whether each byte of held is the same byte of a value history knows.
bool IsKnown(const std::string& held, const RecordHistory& history) {
  for (size_t i = 0; i < held.size(); ++i) {
    const auto same_byte = [&](const std::string& value) { return value[i] == held[i]; };
    if (std::none_of(history.known.begin(), history.known.end(), same_byte)) return false;
  }
  return true;
}

// How the records the journal changes were found.
struct Completion {
  bool held = true;     // each held its last value already
  bool behind = false;  // one could not be written into the file
};

// Brings the record at offset to its last value when it holds one the
// journal knows: in the file, and in the contents whatever the file takes.
void CompleteRecord(LastRunContents& contents, uint64_t offset, const RecordHistory& history,
                    Completion* completion) {
  const std::string held = offset < contents.bytes.size() ? contents.bytes.substr(offset, kLastRunRecordBytes) : "";
  if (held == history.last) return;
  completion->held = false;
  const bool cut = held.size() < kLastRunRecordBytes;
  if (cut ? !history.appended || offset > contents.bytes.size() : !IsKnown(held, history)) return;
  if (!contents.writable || contents.file.WriteAt(offset, history.last) != FileOutcome::kDone) {
    completion->behind = true;
  }
  contents.bytes.replace(offset, held.size(), history.last);
}

Completion CompleteRecords(const LastRunJournal& journal, LastRunContents& contents) {
  Histories histories;
  Completion completion;
  completion.held = HistoriesOf(journal.entries(), contents.state, &histories);
  for (const auto& [offset, history] : histories) CompleteRecord(contents, offset, history, &completion);
  return completion;
}

// Removes the journal, whose entries the file no longer needs. A reader
// passes over a journal it could not remove: the file holds its entries.
JournalState Dropped(LastRunJournal* journal, JournalUse use) {
  const FileOutcome removed = journal->Remove();
  if (use == JournalUse::kChange) CheckFileCall(removed);
  return JournalState::kNone;
}

// Syncs the file, whose records the journal no longer protects once it is
// dropped, then drops it. A file that cannot be synced keeps its journal:
// to a reader the file then holds the truth, a writer fails.
JournalState SyncedAndDropped(LastRunContents* contents, LastRunJournal* journal, JournalUse use,
                              JournalState unsynced) {
  if (!contents->writable || contents->file.SyncData() != FileOutcome::kDone) {
    if (use == JournalUse::kChange) ThrowGeneralFailure();
    return unsynced;
  }
  return Dropped(journal, use);
}

}  // namespace

FileOutcome OpenLastRunContents(const std::string& path, LastRunContents* contents, bool reading_will_do) {
  FileOutcome outcome = contents->file.OpenExisting(path);
  contents->writable = outcome == FileOutcome::kDone;
  if (outcome == FileOutcome::kNotPermitted && reading_will_do) {
    outcome = contents->file.OpenExisting(path, RandomAccessFile::Access::kReadOnly);
  }
  if (outcome != FileOutcome::kDone) return outcome;
  contents->open = true;
  return contents->file.State(&contents->state);
}

FileOutcome ReadLastRunBytes(LastRunContents* contents) {
  if (contents->read) return FileOutcome::kDone;
  if (contents->state.size > kLargestLastRunFile) return FileOutcome::kFailed;
  const FileOutcome outcome = contents->file.ReadAt(0, contents->state.size, &contents->bytes);
  contents->read = outcome == FileOutcome::kDone;
  return outcome;
}

JournalState CompleteLastRunJournal(const std::string& path, LastRunJournal* journal, LastRunContents* contents,
                                    JournalUse use) {
  switch (journal->Open(path)) {
    case FileOutcome::kDone:
      break;
    case FileOutcome::kMissing:
      return JournalState::kNone;
    default:
      return JournalState::kUnusable;
  }
  if (journal->entries().empty()) return JournalState::kOpen;
  // The common case, told without opening the file.
  FileState named;
  if (!contents->open && StateOfFile(path, &named) == FileOutcome::kDone &&
      journal->JudgeByStamp(named) == StampVerdict::kHolds) {
    return JournalState::kOpen;
  }
  if (!contents->open) {
    // A reader takes a file that may not be opened for no file.
    const FileOutcome opened =
        use == JournalUse::kRead ? OpenLastRunContents(path, contents, true) : FileOutcome::kMissing;
    // The entries name a file that is gone.
    if (opened == FileOutcome::kMissing) return Dropped(journal, use);
    if (opened == FileOutcome::kNotPermitted) return JournalState::kUnusable;
    CheckFileCall(opened);
  }
  switch (journal->JudgeByStamp(contents->state)) {
    case StampVerdict::kHolds:
      return JournalState::kOpen;
    case StampVerdict::kChangedSince:
      return SyncedAndDropped(contents, journal, use, JournalState::kUnusable);
    case StampVerdict::kUntold:
      break;
  }
  CheckFileCall(ReadLastRunBytes(contents));
  const Completion completion = CompleteRecords(*journal, *contents);
  if (completion.held) return JournalState::kOpen;
  if (completion.behind) return JournalState::kBehind;
  return SyncedAndDropped(contents, journal, use, JournalState::kBehind);
}

}  // namespace zrsched
