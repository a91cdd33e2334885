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
// history, when an entry belongs to another file, such as one that replaced
// it.
bool HistoriesOf(const std::vector<JournalEntry>& entries, const FileState& state, Histories* histories) {
  for (const JournalEntry& entry : entries) {
    if (entry.device != state.device || entry.inode != state.inode) {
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

// Brings the record at offset to its last value when it holds one the
// journal knows. True when it held its last value already.
bool RecordHolds(LastRunContents& contents, uint64_t offset, const RecordHistory& history) {
  const std::string held = offset < contents.bytes.size() ? contents.bytes.substr(offset, kLastRunRecordBytes) : "";
  if (held == history.last) return true;
  const bool cut = held.size() < kLastRunRecordBytes;
  if (cut ? history.appended && offset <= contents.bytes.size() : IsKnown(held, history)) {
    CheckFileCall(contents.file.WriteAt(offset, history.last));
    contents.bytes.replace(offset, held.size(), history.last);
  }
  return false;
}

// Whether every record the journal changes holds its last value, after
// bringing back those that hold one it knows.
bool EntriesHold(const LastRunJournal& journal, LastRunContents& contents) {
  Histories histories;
  bool holds = HistoriesOf(journal.entries(), contents.state, &histories);
  for (const auto& [offset, history] : histories) holds = RecordHolds(contents, offset, history) && holds;
  return holds;
}

// Whether the journal's stamp says that the file at path holds every live
// entry, sparing the reader the file's bytes.
bool StampHolds(const std::string& path, const LastRunJournal& journal) {
  FileState state;
  return StateOfFile(path, &state) == FileOutcome::kDone && journal.Stamped(state);
}

}  // namespace

FileOutcome OpenLastRunContents(const std::string& path, LastRunContents* contents) {
  const FileOutcome outcome = contents->file.OpenExisting(path);
  return outcome == FileOutcome::kDone ? contents->file.State(&contents->state) : outcome;
}

FileOutcome ReadLastRunBytes(LastRunContents* contents) {
  if (contents->read) return FileOutcome::kDone;
  const FileOutcome outcome = contents->file.ReadAt(0, contents->state.size, &contents->bytes);
  contents->read = outcome == FileOutcome::kDone;
  return outcome;
}

FileOutcome ReadLastRunContents(const std::string& path, LastRunContents* contents) {
  const FileOutcome outcome = OpenLastRunContents(path, contents);
  return outcome == FileOutcome::kDone ? ReadLastRunBytes(contents) : outcome;
}

JournalState CompleteLastRunJournal(const std::string& path, LastRunJournal* journal, LastRunContents* contents) {
  switch (journal->Open(path)) {
    case FileOutcome::kDone:
      break;
    case FileOutcome::kMissing:
      return JournalState::kNone;
    case FileOutcome::kNotPermitted:
      return JournalState::kNotPermitted;
    default:
      ThrowGeneralFailure();
  }
  if (journal->entries().empty()) return JournalState::kOpen;
  if (contents ? journal->Stamped(contents->state) : StampHolds(path, *journal)) return JournalState::kOpen;
  LastRunContents read;
  const FileOutcome opened = contents ? ReadLastRunBytes(contents) : ReadLastRunContents(path, &read);
  if (opened != FileOutcome::kMissing) {
    CheckFileCall(opened);
    LastRunContents& file = contents ? *contents : read;
    if (EntriesHold(*journal, file)) return JournalState::kOpen;
    CheckFileCall(file.file.SyncData());
    // The caller closes a file it handed in; one opened here was written.
    if (!contents) CheckFileCall(read.file.Close());
  }
  CheckFileCall(journal->Remove());
  return JournalState::kNone;
}

}  // namespace zrsched
