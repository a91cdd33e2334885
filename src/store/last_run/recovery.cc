#include "store/last_run/recovery.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "store/store_frame.h"

namespace zrsched {
namespace {

constexpr size_t kRecordBytes = kLastRunRecordBytes;

// What the journal says of one record's place in the file.
struct RecordHistory {
  bool may_lack = false;             // the file ended before the record, or inside it, at some point
  std::vector<std::string> known;    // every whole value the journal gives it
  std::optional<std::string> last;   // the value it ends with; none when the file ends before it
};

using Histories = std::map<uint64_t, RecordHistory>;  // by offset, in file order

// Whether the entry names the file in state. The inode names the file,
// with its birth time where both tell one (a file made anew under a reused
// inode number is born later); its device number may have changed since,
// with a restart, and the records' bytes are checked against what the
// journal knows of them all the same.
bool NamesTheFile(const JournalEntry& entry, const FileState& state) {
  return entry.inode == state.inode && (entry.born_ns == 0 || state.born_ns == 0 || entry.born_ns == state.born_ns);
}

// Adds what entry says of the records from its offset.
void AddToHistories(const JournalEntry& entry, Histories* histories) {
  const size_t extent = std::max(entry.old_bytes.size(), entry.new_bytes.size());
  for (size_t at = 0; at < extent; at += kRecordBytes) {
    RecordHistory& history = (*histories)[entry.offset + at];
    const std::string old_value = at < entry.old_bytes.size() ? entry.old_bytes.substr(at, kRecordBytes) : "";
    if (old_value.size() == kRecordBytes) {
      history.known.push_back(old_value);
    } else {
      history.may_lack = true;
    }
    if (at < entry.new_bytes.size()) {
      history.last = entry.new_bytes.substr(at, kRecordBytes);
      history.known.push_back(*history.last);
    } else {
      history.last.reset();
    }
  }
}

// The histories of the records of the file in state. False, with no
// history, when an entry belongs to another file, such as one that
// replaced it.
bool HistoriesOf(const std::vector<JournalEntry>& entries, const FileState& state, Histories* histories) {
  for (const JournalEntry& entry : entries) {
    if (!NamesTheFile(entry, state)) {
      histories->clear();
      return false;
    }
    AddToHistories(entry, histories);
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
  const std::string held = offset < contents.bytes.size() ? contents.bytes.substr(offset, kRecordBytes) : "";
  if (held == history.last) return;
  completion->held = false;
  const bool cut = held.size() < kRecordBytes;
  if (cut ? !history.may_lack || offset > contents.bytes.size() : !IsKnown(held, history)) return;
  if (!contents.writable || contents.file.WriteAt(offset, *history.last) != FileOutcome::kDone) {
    completion->behind = true;
  }
  contents.bytes.replace(offset, held.size(), *history.last);
}

// Cuts the file before end, where the journal's records end, when what
// follows is records the journal removed (or a cut one): in the file, and
// in the contents whatever the file takes. Anything else there was added
// by another program since, and is left.
void CompleteEnd(LastRunContents& contents, uint64_t end, const Histories& histories, Completion* completion) {
  if (contents.bytes.size() <= end) return;
  completion->held = false;
  for (uint64_t at = end; at < contents.bytes.size(); at += kRecordBytes) {
    const auto history = histories.find(at);
    const std::string held = contents.bytes.substr(at, kRecordBytes);
    if (history == histories.end() || (held.size() == kRecordBytes && !IsKnown(held, history->second))) return;
  }
  if (!contents.writable || contents.file.SetSize(end) != FileOutcome::kDone) completion->behind = true;
  contents.bytes.resize(end);
}

Completion CompleteRecords(const LastRunJournal& journal, LastRunContents& contents) {
  Histories histories;
  Completion completion;
  completion.held = HistoriesOf(journal.entries(), contents.state, &histories);
  std::optional<uint64_t> end;  // the first record the file no longer has
  for (const auto& [offset, history] : histories) {
    if (history.last) {
      CompleteRecord(contents, offset, history, &completion);
    } else if (!end) {
      end = offset;
    }
  }
  if (end) CompleteEnd(contents, *end, histories, &completion);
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
  if (journal->ReadRemovals() != FileOutcome::kDone) return JournalState::kUnusable;
  CheckFileCall(ReadLastRunBytes(contents));
  const Completion completion = CompleteRecords(*journal, *contents);
  if (completion.held) return JournalState::kOpen;
  if (completion.behind) return JournalState::kBehind;
  return SyncedAndDropped(contents, journal, use, JournalState::kBehind);
}

}  // namespace zrsched
