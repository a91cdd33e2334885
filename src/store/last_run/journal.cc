/*
 * Keeps a journal of changes to the last-run file in a file beside it. The journal has fixed
 * 64-byte slots from offset 0, a checksummed stamp right after the last slot, and removal bytes
 * from twice that offset on. Each slot holds a sequence number, the file's identity, an offset and
 * a kind, then either a record's old and new bytes or where a removal's bytes lie, and ends with
 * an FNV-1a checksum. Open keeps the leading run of whole slots with consecutive numbers, and
 * ReadRemovals must run before removal entries hold their bytes. Append writes the removal bytes,
 * then the slot, then syncs; Stamp ties the file's state after the last entry to this boot, for
 * JudgeByStamp to compare against.
 */
#include "store/last_run/journal.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "platform/group_access.h"
#include "store/last_run/little_endian.h"

namespace zrsched {
namespace {

// Entry n lies at n * 64.
constexpr size_t kSlotBytes = 64;
constexpr size_t kChecksumAt = kSlotBytes - 4;
// After four 8-byte words (sequence, identity, inode, offset) and the 4-byte kind, 32 + 4 = 36.
constexpr size_t kOldBytesAt = 36;
constexpr size_t kNewBytesAt = kOldBytesAt + kLastRunRecordBytes;
// The stamp starts directly after the last slot.
constexpr size_t kStampAt = kJournalSlots * kSlotBytes;
// The stamp's six 8-byte words take 48 bytes, and the boot identity follows them.
constexpr size_t kStampBootAt = 48;
constexpr size_t kStampSumAt = kStampBootAt + kBootIdentityBytes;
constexpr size_t kStampBytes = kStampSumAt + 4;
// Where the bytes of a round's first removal go, past the stamp.
constexpr uint32_t kRemovalBytesAt = 2 * kStampAt;
// The second word of a slot holds the file's birth time with this bit
// set, else (a birth time not told, or an entry of an earlier version)
// its device number, which never has it.
constexpr uint64_t kBirthMark = uint64_t{1} << 63;
constexpr size_t kRecordBytes = kLastRunRecordBytes;
// A removed record's place among the old records, then its bytes.
constexpr size_t kRemovedBytes = 4 + kRecordBytes;

// removal is filled only when the kind is kRemoval.
struct Slot {
  uint64_t sequence;
  JournalEntry entry;
  RemovalPlace removal;  // for a removal
};

// FNV-1a, 32 bits.
uint32_t Checksum(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
  return hash;
}

// A checksum of a removal's bytes, which may be many: eight bytes a step.
uint32_t LongChecksum(std::string_view bytes) {
  // The length enters the hash before any byte does.
  uint64_t hash = 14695981039346656037ull ^ bytes.size();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    hash = (hash ^ LoadLittleEndian<uint64_t>(data + at)) * 1099511628211ull;
    hash ^= hash >> 29;
  }
  // Folds the 64-bit hash to 32 bits, then mixes in a plain Checksum of the tail of fewer than 8
  // bytes. For example, 20 bytes take two 8-byte steps over bytes 0–15, then Checksum over the
  // last 4.
  return static_cast<uint32_t>(hash ^ (hash >> 32)) ^ Checksum(bytes.substr(at));
}

// A removal's bytes: the records that stay from its offset, then each
// removed record with its place among the old ones, then the cut record
// the file ended with, if any. A removed record never has the bytes of a
// record that stays: it belongs to another task.
std::string EncodeRemovalBytes(const JournalEntry& entry, RemovalPlace* place) {
  // Starts with the records that stay; removed records are appended after them.
  std::string bytes = entry.new_bytes;
  const std::string_view old_bytes = entry.old_bytes, new_bytes = entry.new_bytes;
  // old_whole rounds the old size down to whole records. If old is 3R + 5 bytes for record size R,
  // old_whole is 3R and the 5 bytes are appended as the cut record.
  const size_t old_whole = old_bytes.size() / kRecordBytes * kRecordBytes;
  size_t kept = 0;
  for (size_t at = 0; at < old_whole; at += kRecordBytes) {
    const std::string_view record = old_bytes.substr(at, kRecordBytes);
    // Old records are matched in order against the next kept record. For example, old A B C and
    // new A C give A C, then index 1 and B.
    if (kept < new_bytes.size() && record == new_bytes.substr(kept, kRecordBytes)) {
      kept += kRecordBytes;
      continue;
    }
    StoreLittleEndian(static_cast<uint32_t>(at / kRecordBytes), bytes);
    bytes += record;
    ++place->removed;
  }
  bytes += old_bytes.substr(old_whole);
  // The sizes fit in 32 bits because RemovalSize bounds old_size by kLargestLastRunFile.
  place->new_size = static_cast<uint32_t>(new_bytes.size());
  place->old_size = static_cast<uint32_t>(old_bytes.size());
  place->checksum = LongChecksum(bytes);
  return bytes;
}

// How many bytes the removal has, none when its place cannot be right.
std::optional<size_t> RemovalSize(const RemovalPlace& place) {
  // Rebuilds the whole old size from the kept count plus the removed count. For example, new 2R
  // with one removed gives old_whole 3R, so old_size must lie in [3R, 4R).
  const size_t old_whole = (place.new_size / kRecordBytes + place.removed) * kRecordBytes;
  if (place.new_size % kRecordBytes != 0 || place.old_size > kLargestLastRunFile || place.old_size < old_whole ||
      place.old_size - old_whole >= kRecordBytes) {
    return std::nullopt;
  }
  return place.new_size + size_t{place.removed} * kRemovedBytes + (place.old_size - old_whole);
}

// Sets the entry's old and new bytes from a removal's bytes, read as its
// place tells; false when they are not whole.
bool DecodeRemovalBytes(std::string_view bytes, const RemovalPlace& place, JournalEntry* entry) {
  // An impossible place yields an empty optional, which equals no size, so it fails here too.
  if (bytes.size() != RemovalSize(place) || LongChecksum(bytes) != place.checksum) return false;
  const size_t cut_at = place.new_size + size_t{place.removed} * kRemovedBytes;
  std::string_view kept = bytes.substr(0, place.new_size);
  std::string old_bytes;
  // Each removed record is placed at its old index, and just enough kept records are taken first
  // to reach it. For A C then 1 B: A is taken, then B, and finally C.
  for (size_t at = place.new_size; at < cut_at; at += kRemovedBytes) {
    const size_t removed_at =
        LoadLittleEndian<uint32_t>(reinterpret_cast<const unsigned char*>(bytes.data() + at)) * kRecordBytes;
    // A removed index that goes backward, or a gap wider than the remaining kept records, makes
    // the bytes not whole.
    if (removed_at < old_bytes.size() || removed_at - old_bytes.size() > kept.size()) return false;
    const size_t kept_before = removed_at - old_bytes.size();
    old_bytes += kept.substr(0, kept_before);
    kept.remove_prefix(kept_before);
    old_bytes += bytes.substr(at + 4, kRecordBytes);
  }
  old_bytes += kept;
  old_bytes += bytes.substr(cut_at);
  // The entry's device, inode and offset come from its slot; only the bytes come from here.
  entry->new_bytes = bytes.substr(0, place.new_size);
  entry->old_bytes = std::move(old_bytes);
  return true;
}

uint64_t IdentityWord(const JournalEntry& entry) {
  // A known birth time is stored with the high bit set; otherwise the device is stored. DecodeSlot
  // tells the two apart by that bit.
  return entry.born_ns > 0 ? static_cast<uint64_t>(entry.born_ns) | kBirthMark : entry.device;
}

std::string EncodeSlot(uint64_t sequence, const JournalEntry& entry, const RemovalPlace& removal) {
  std::string bytes;
  bytes.reserve(kSlotBytes);
  // These four words fill bytes 0–31, and the kind follows at 32.
  for (const uint64_t word : {sequence, IdentityWord(entry), entry.inode, entry.offset}) StoreLittleEndian(word, bytes);
  StoreLittleEndian(static_cast<uint32_t>(entry.kind), bytes);
  if (entry.kind == EntryKind::kRemoval) {
    // The removal place takes five words at bytes 36–55, instead of record bytes.
    for (const uint32_t word : {removal.at, removal.new_size, removal.removed, removal.old_size, removal.checksum}) {
      StoreLittleEndian(word, bytes);
    }
  } else {
    bytes += entry.old_bytes;
    // Pads the old bytes out to one record, so the new bytes always start at kNewBytesAt.
    bytes.resize(kNewBytesAt, '\0');
    bytes += entry.new_bytes;
  }
  // Pads to byte 60, so the checksum covers bytes 0–59 and the slot ends at exactly 64 bytes.
  bytes.resize(kChecksumAt, '\0');
  StoreLittleEndian(Checksum(bytes), bytes);
  return bytes;
}

// The slot's entry, or none when the slot is not whole. A removal's bytes
// are left to be read.
std::optional<Slot> DecodeSlot(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // A slot whose stored sum does not match its first 60 bytes, such as a torn write, is not whole.
  if (LoadLittleEndian<uint32_t>(data + kChecksumAt) != Checksum(bytes.substr(0, kChecksumAt))) return std::nullopt;
  const uint32_t kind = LoadLittleEndian<uint32_t>(data + 32);
  // Kinds above kRemoval are treated as a slot that is not whole.
  if (kind > static_cast<uint32_t>(EntryKind::kRemoval)) return std::nullopt;
  Slot slot{LoadLittleEndian<uint64_t>(data), {}, {}};
  JournalEntry& entry = slot.entry;
  const uint64_t identity = LoadLittleEndian<uint64_t>(data + 8);
  if (identity & kBirthMark) {
    entry.born_ns = static_cast<int64_t>(identity & ~kBirthMark);
  } else {
    entry.device = identity;
  }
  entry.inode = LoadLittleEndian<uint64_t>(data + 16);
  entry.offset = LoadLittleEndian<uint64_t>(data + 24);
  entry.kind = static_cast<EntryKind>(kind);
  if (entry.kind == EntryKind::kRemoval) {
    uint32_t* fields[] = {&slot.removal.at, &slot.removal.new_size, &slot.removal.removed, &slot.removal.old_size,
                          &slot.removal.checksum};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = LoadLittleEndian<uint32_t>(data + kOldBytesAt + 4 * i);
    // A removal whose place gives no valid size is rejected here, so later code can dereference
    // RemovalSize.
    return RemovalSize(slot.removal) ? std::optional<Slot>(std::move(slot)) : std::nullopt;
  }
  // Only an update carries old bytes in the slot; other kinds carry new bytes only.
  if (entry.kind == EntryKind::kUpdate) entry.old_bytes = bytes.substr(kOldBytesAt, kRecordBytes);
  entry.new_bytes = bytes.substr(kNewBytesAt, kRecordBytes);
  return slot;
}

// The highest number of the whole slots among slots.
uint64_t HighestSequenceIn(std::string_view slots) {
  // Looks at every whole slot, including ones past a break in sequence, so StartAgain can pick a
  // number above anything still on disk.
  uint64_t highest = 0;
  for (size_t at = 0; at + kSlotBytes <= slots.size(); at += kSlotBytes) {
    if (const std::optional<Slot> slot = DecodeSlot(slots.substr(at, kSlotBytes))) {
      highest = std::max(highest, slot->sequence);
    }
  }
  return highest;
}

std::string EncodeStamp(const JournalStamp& stamp) {
  std::string bytes;
  bytes.reserve(kStampBytes);
  const FileState& file = stamp.file;
  for (const uint64_t word : {stamp.sequence, file.device, file.inode, file.size,
                              static_cast<uint64_t>(file.modified_ns), static_cast<uint64_t>(file.changed_ns)}) {
    StoreLittleEndian(word, bytes);
  }
  bytes.append(reinterpret_cast<const char*>(stamp.boot.data()), stamp.boot.size());
  // The checksum covers the six words and the boot bytes.
  StoreLittleEndian(Checksum(bytes), bytes);
  return bytes;
}

// The stamp at the start of bytes, or none when it is not whole. It keeps
// no birth time: within one boot the time stamps tell files apart.
std::optional<JournalStamp> DecodeStamp(std::string_view bytes) {
  if (bytes.size() < kStampBytes) return std::nullopt;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (LoadLittleEndian<uint32_t>(data + kStampSumAt) != Checksum(bytes.substr(0, kStampSumAt))) return std::nullopt;
  JournalStamp stamp;
  stamp.sequence = LoadLittleEndian<uint64_t>(data);
  stamp.file.device = LoadLittleEndian<uint64_t>(data + 8);
  stamp.file.inode = LoadLittleEndian<uint64_t>(data + 16);
  stamp.file.size = LoadLittleEndian<uint64_t>(data + 24);
  stamp.file.modified_ns = static_cast<int64_t>(LoadLittleEndian<uint64_t>(data + 32));
  stamp.file.changed_ns = static_cast<int64_t>(LoadLittleEndian<uint64_t>(data + 40));
  std::copy_n(data + kStampBootAt, kBootIdentityBytes, stamp.boot.begin());
  return stamp;
}

}  // namespace

// The journal lies beside the last-run file, under its name plus ".journal".
std::string JournalPath(const std::string& last_run_path) { return last_run_path + ".journal"; }

JournalEntry EntryFor(const FileState& state, EntryKind kind, uint64_t offset, std::string old_bytes,
                      std::string new_bytes) {
  // Takes the birth time along with device and inode, so IdentityWord can prefer it.
  return {state.device, state.inode, state.born_ns, offset, kind, std::move(old_bytes), std::move(new_bytes)};
}

FileOutcome LastRunJournal::Open(const std::string& last_run_path) {
  path_ = JournalPath(last_run_path);
  entries_.clear();
  removals_unread_.clear();
  removal_bytes_end_ = kRemovalBytesAt;
  std::string bytes;
  FileOutcome outcome = file_.OpenExisting(path_);
  // One read takes both the slot area and the stamp.
  if (outcome == FileOutcome::kDone) outcome = file_.ReadAt(0, kStampAt + kStampBytes, &bytes);
  if (outcome != FileOutcome::kDone) return outcome;
  // The stamp is decoded only when the read reached past the slot area.
  stamp_ = bytes.size() > kStampAt ? DecodeStamp(std::string_view(bytes).substr(kStampAt)) : std::nullopt;
  bytes.resize(std::min(bytes.size(), kStampAt));
  // The raw slots are kept so that StartAgain can still see sequence numbers beyond the first
  // break.
  slots_read_ = std::move(bytes);
  highest_sequence_ = 0;
  for (size_t at = 0; at + kSlotBytes <= slots_read_.size(); at += kSlotBytes) {
    std::optional<Slot> slot = DecodeSlot(std::string_view(slots_read_).substr(at, kSlotBytes));
    // Stops at the first slot that is not whole or out of order. For example, slots numbered 7, 8,
    // 9 and 4 give three entries starting at 7.
    if (!slot || (at > 0 && slot->sequence != first_sequence_ + entries_.size())) break;
    if (at == 0) first_sequence_ = slot->sequence;
    if (slot->entry.kind == EntryKind::kRemoval) {
      // Records which entry ReadRemovals must fill with this removal's bytes.
      slot->removal.index = entries_.size();
      removals_unread_.push_back(slot->removal);
      // Tracks the end of all removal bytes, so the next Append writes past them.
      const uint64_t removal_end = uint64_t{slot->removal.at} + *RemovalSize(slot->removal);
      removal_bytes_end_ = std::max(removal_bytes_end_, removal_end);
    }
    entries_.push_back(std::move(slot->entry));
    highest_sequence_ = slot->sequence;
  }
  // With no entries, a fresh first number is chosen above any slot on disk.
  if (entries_.empty()) StartAgain();
  return FileOutcome::kDone;
}

FileOutcome LastRunJournal::ReadRemovals() {
  for (const RemovalPlace& place : removals_unread_) {
    std::string bytes;
    // A read error returns with the removals still pending, so a later call can retry them.
    const FileOutcome outcome = file_.ReadAt(place.at, *RemovalSize(place), &bytes);
    if (outcome != FileOutcome::kDone) return outcome;
    if (!DecodeRemovalBytes(bytes, place, &entries_[place.index])) {
      // Undecodable bytes drop this entry and every entry after it, because the run must stay
      // consecutive.
      entries_.resize(place.index);
      break;
    }
  }
  removals_unread_.clear();
  return FileOutcome::kDone;
}

FileOutcome LastRunJournal::Create(const std::string& last_run_path) {
  path_ = JournalPath(last_run_path);
  entries_.clear();
  removals_unread_.clear();
  removal_bytes_end_ = kRemovalBytesAt;
  stamp_.reset();
  slots_read_.clear();
  // A new journal numbers its entries from 1.
  first_sequence_ = 1;
  highest_sequence_ = 0;
  return file_.CreateNew(path_, kSchedulerReadWrite);
}

FileOutcome LastRunJournal::Append(const JournalEntry& entry) {
  // The next number and slot position both follow from the entry count.
  const uint64_t sequence = first_sequence_ + entries_.size();
  const uint64_t at = entries_.size() * kSlotBytes;
  RemovalPlace removal;
  FileOutcome outcome = FileOutcome::kDone;
  if (entry.kind == EntryKind::kRemoval) {
    // The removal bytes are written before the slot, so a slot on disk never points at bytes that
    // are not yet written.
    const std::string bytes = EncodeRemovalBytes(entry, &removal);
    // removal.at is 32 bits, so the end must fit in that.
    if (removal_bytes_end_ + bytes.size() > std::numeric_limits<uint32_t>::max()) return FileOutcome::kFailed;
    removal.at = static_cast<uint32_t>(removal_bytes_end_);
    outcome = file_.WriteAt(removal.at, bytes);
    // The end moves only when the write succeeded.
    if (outcome == FileOutcome::kDone) removal_bytes_end_ += bytes.size();
  }
  if (outcome == FileOutcome::kDone) outcome = file_.WriteAt(at, EncodeSlot(sequence, entry, removal));
  // Syncing before the entry is counted makes an entry in entries_ durable.
  if (outcome == FileOutcome::kDone) outcome = file_.SyncData();
  if (outcome != FileOutcome::kDone) {
    // A failed append zeroes its slot, with the result ignored, so the half-written slot fails its
    // checksum at Open.
    file_.WriteAt(at, std::string(kSlotBytes, '\0'));
    return outcome;
  }
  entries_.push_back(entry);
  highest_sequence_ = std::max(highest_sequence_, sequence);
  return FileOutcome::kDone;
}

void LastRunJournal::Stamp(const FileState& file) {
  if (!ThisBoot() || entries_.empty()) return;
  // The stamp names the last entry's sequence, so any later Append makes it stale.
  const JournalStamp stamp{first_sequence_ + entries_.size() - 1, file, *ThisBoot()};
  try {
    // stamp_ changes only when the write succeeds. Out-of-memory is swallowed, leaving
    // JudgeByStamp to answer kUntold.
    if (file_.WriteAt(kStampAt, EncodeStamp(stamp)) == FileOutcome::kDone) stamp_ = stamp;
  } catch (const std::bad_alloc&) {
  }
}

StampVerdict LastRunJournal::JudgeByStamp(const FileState& file) const {
  // The verdict is kUntold unless the stamp is from this boot and names the last entry.
  if (!stamp_ || entries_.empty() || !ThisBoot() || stamp_->boot != *ThisBoot() ||
      stamp_->sequence != first_sequence_ + entries_.size() - 1) {
    return StampVerdict::kUntold;
  }
  FileState unborn = file;
  // The birth time is zeroed before comparing, because the stamp is not written with one.
  unborn.born_ns = 0;
  return stamp_->file == unborn ? StampVerdict::kHolds : StampVerdict::kChangedSince;
}

void LastRunJournal::StartAgain() {
  entries_.clear();
  removals_unread_.clear();
  removal_bytes_end_ = kRemovalBytesAt;
  // The new run starts above every number seen. For example, slots 3–9 plus a stale 12 on disk
  // give 13, so leftover slots after the new ones break the run at Open.
  first_sequence_ = std::max(highest_sequence_, HighestSequenceIn(slots_read_)) + 1;
}

FileOutcome LastRunJournal::Remove() {
  entries_.clear();
  removals_unread_.clear();
  // Closed first: Windows keeps the name of an open file until it closes.
  FileOutcome outcome = file_.Close();
  if (outcome == FileOutcome::kDone) outcome = RemoveFile(path_);
  // A journal that is already gone counts as removed.
  return outcome == FileOutcome::kMissing ? FileOutcome::kDone : outcome;
}

}  // namespace zrsched
