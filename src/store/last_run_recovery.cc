#include "store/last_run_recovery.h"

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
// journal knows. size is the file's, kept as records are appended. True
// when the record held its last value already.
bool RecordHolds(const RandomAccessFile& file, uint64_t offset, const RecordHistory& history, uint64_t* size) {
  std::string held;
  CheckFileCall(file.ReadAt(offset, kLastRunRecordBytes, &held));
  if (held == history.last) return true;
  const bool cut = held.size() < kLastRunRecordBytes;
  if (cut ? history.appended && offset <= *size : IsKnown(held, history)) {
    CheckFileCall(file.WriteAt(offset, history.last));
    *size = std::max(*size, offset + kLastRunRecordBytes);
  }
  return false;
}

}  // namespace

JournalState CompleteLastRunJournal(const std::string& last_run_path, LastRunJournal* journal) {
  switch (journal->Open(last_run_path)) {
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
  RandomAccessFile file;
  const FileOutcome opened = file.OpenExisting(last_run_path);
  if (opened != FileOutcome::kMissing) {
    CheckFileCall(opened);
    FileState state;
    CheckFileCall(file.State(&state));
    Histories histories;
    bool holds = HistoriesOf(journal->entries(), state, &histories);
    for (const auto& [offset, history] : histories) holds = RecordHolds(file, offset, history, &state.size) && holds;
    if (holds) return JournalState::kOpen;
    CheckFileCall(file.SyncData());
    CheckFileCall(file.Close());
  }
  CheckFileCall(journal->Remove());
  return JournalState::kNone;
}

}  // namespace zrsched
