#pragma once

// The journal beside the last-run file (its path with ".journal" added),
// which makes changing the file in place safe. Before a writer changes the
// file, it writes an entry saying which file, where, and what the file
// held there and will hold, and syncs it; the change itself reaches the
// disk later, at the latest when the journal is full and starts again,
// which syncs the file first. After a crash the entries say what to put
// back (see recovery.h).
//
// The journal is a row of kJournalSlots slots of 64 bytes: a sequence
// number, the file's birth time (or, where the system tells none, its
// device), its inode, the offset of the change, its kind, and for a record
// changed or appended its 12 old and 12 new bytes, and a checksum of all
// that. The live entries run from the first slot for as long as each slot
// is whole and numbers one more than the one before; a journal starting
// again writes its first slot numbered above every slot it holds, so the
// slots after it, of earlier rounds, no longer count.
//
// A removal (a task's records taken out, the records after them moved up
// in their order) changes every byte from its offset to the file's end;
// its slot tells where its bytes lie in the journal, after the stamp: the
// records that stay from the offset on, then each removed record with its
// place, then the cut record the file may have ended with. A slot whose
// bytes do not match its checksum is not whole.
//
// After the row, a stamp, written unsynced after each change, tells which
// entry the file last took and in which state (device, inode, size and
// time stamps) it was then, in which boot of the machine: a file still in
// that state in the same boot holds every live entry, without being read;
// one in another state after taking the last entry was changed since by
// another program.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/boot_identity.h"
#include "platform/random_access_file.h"
#include "platform/whole_file.h"

namespace zrsched {

inline constexpr size_t kLastRunRecordBytes = 12;
// The largest last-run file: a record per task of far more tasks than a
// scheduler holds. A larger one is damaged, or not the scheduler's, and
// is refused rather than read under the read/write mutex; a journal's
// removal of more bytes is not whole.
inline constexpr uint64_t kLargestLastRunFile = uint64_t{12} << 20;
inline constexpr size_t kJournalSlots = 64;

enum class EntryKind {
  kUpdate,   // a record changed in place
  kAppend,   // a record added where the file ended, or over a cut record there
  kRemoval,  // records taken out, the file ending after the new bytes
};

struct JournalEntry {
  // Of the last-run file it changes. The inode names the file, with its
  // birth time where the file system keeps one (0 where not, and in
  // entries written before the journal kept it); the device number may
  // change with a restart and is not looked at.
  uint64_t device = 0, inode = 0;
  int64_t born_ns = 0;
  uint64_t offset = 0;
  EntryKind kind = EntryKind::kUpdate;
  std::string old_bytes;  // the bytes from offset before: the record, none for an append, the rest for a removal
  std::string new_bytes;  // the bytes from offset after
};

// The entry of that kind for the file in state.
JournalEntry EntryFor(const FileState& state, EntryKind kind, uint64_t offset, std::string old_bytes,
                      std::string new_bytes);

// The last entry the last-run file took, its state then, and the boot.
struct JournalStamp {
  uint64_t sequence = 0;
  FileState file;
  BootIdentity boot{};
};

// Where a removal's bytes lie in the journal, and how to check them.
struct RemovalPlace {
  size_t index = 0;  // of the entry among the live ones
  uint32_t at = 0, new_size = 0, removed = 0, old_size = 0, checksum = 0;
};

enum class StampVerdict {
  kHolds,         // the file holds every live entry
  kChangedSince,  // the file took every live entry, and something else changed it since
  kUntold,        // no stamp of this boot speaks for the last live entry
};

class LastRunJournal {
 public:
  // Opens the journal of the last-run file at path and reads its live
  // entries; kMissing when there is none.
  FileOutcome Open(const std::string& last_run_path);
  // Makes an empty journal for the last-run file at path.
  FileOutcome Create(const std::string& last_run_path);

  const std::vector<JournalEntry>& entries() const { return entries_; }
  bool full() const { return entries_.size() == kJournalSlots; }
  // Reads the bytes of the live removals, which Open leaves where they
  // are: only a check of the file against the entries needs them. A
  // removal whose bytes are not whole ends the live entries.
  FileOutcome ReadRemovals();

  // Writes entry after the live ones (a removal's bytes after the stamp)
  // and syncs it; the journal must not be full. An entry that fails to be made durable is wiped, as far as can
  // be, so that its change, answered as failed, is never made later.
  FileOutcome Append(const JournalEntry& entry);
  // Records that the last-run file, now in state file, holds every live
  // entry. A stamp that fails to be written is no stamp: nothing depends
  // on it but the sparing of a check.
  void Stamp(const FileState& file);
  // What the stamp says of the file, now in state file.
  StampVerdict JudgeByStamp(const FileState& file) const;
  // Drops every entry: the changes they protect must be durable in the
  // file. The next Append writes the first slot.
  void StartAgain();
  // Closes and removes the journal: the changes its entries protect must
  // be durable, or belong to a file that is no longer there.
  FileOutcome Remove();

 private:
  std::string path_;
  RandomAccessFile file_;
  std::vector<JournalEntry> entries_;
  // The live removals whose bytes are still unread.
  std::vector<RemovalPlace> removals_unread_;
  uint64_t removal_bytes_end_ = 0;  // after the bytes of the live removals
  std::optional<JournalStamp> stamp_;
  // The slots as opened: the numbers of those after the live entries are
  // looked at only to start again above them.
  std::string slots_read_;
  uint64_t first_sequence_ = 1;
  uint64_t highest_sequence_ = 0;  // of the live entries and those appended
};

// The journal's path beside the last-run file at path.
std::string JournalPath(const std::string& last_run_path);

}  // namespace zrsched
