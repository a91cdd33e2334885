#include "store/last_run/journal.h"

#include <algorithm>
#include <new>
#include <optional>

#include "platform/group_access.h"
#include "store/last_run/little_endian.h"

namespace zrsched {
namespace {

constexpr size_t kSlotBytes = 64;
constexpr size_t kChecksumAt = kSlotBytes - 4;
constexpr uint32_t kAppends = 1;
constexpr size_t kStampAt = kJournalSlots * kSlotBytes;
constexpr size_t kStampBootAt = 48;
constexpr size_t kStampSumAt = kStampBootAt + kBootIdentityBytes;
constexpr size_t kStampBytes = kStampSumAt + 4;

struct Slot {
  uint64_t sequence;
  JournalEntry entry;
};

// FNV-1a, 32 bits.
uint32_t Checksum(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
  return hash;
}

std::string EncodeSlot(uint64_t sequence, const JournalEntry& entry) {
  std::string bytes;
  bytes.reserve(kSlotBytes);
  for (const uint64_t word : {sequence, entry.device, entry.inode, entry.offset}) StoreLittleEndian(word, bytes);
  StoreLittleEndian(entry.appends ? kAppends : uint32_t{0}, bytes);
  bytes += entry.old_bytes;
  bytes.resize(36 + kLastRunRecordBytes, '\0');
  bytes += entry.new_bytes;
  StoreLittleEndian(Checksum(bytes), bytes);
  return bytes;
}

// The slot's entry, or none when the slot is not whole.
std::optional<Slot> DecodeSlot(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (LoadLittleEndian<uint32_t>(data + kChecksumAt) != Checksum(bytes.substr(0, kChecksumAt))) return std::nullopt;
  Slot slot{LoadLittleEndian<uint64_t>(data), {}};
  JournalEntry& entry = slot.entry;
  entry.device = LoadLittleEndian<uint64_t>(data + 8);
  entry.inode = LoadLittleEndian<uint64_t>(data + 16);
  entry.offset = LoadLittleEndian<uint64_t>(data + 24);
  entry.appends = LoadLittleEndian<uint32_t>(data + 32) == kAppends;
  if (!entry.appends) entry.old_bytes = bytes.substr(36, kLastRunRecordBytes);
  entry.new_bytes = bytes.substr(36 + kLastRunRecordBytes, kLastRunRecordBytes);
  return slot;
}

// The highest number of the whole slots among slots.
uint64_t HighestSequenceIn(std::string_view slots) {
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
  StoreLittleEndian(Checksum(bytes), bytes);
  return bytes;
}

// The stamp at the start of bytes, or none when it is not whole.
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

std::string JournalPath(const std::string& last_run_path) { return last_run_path + ".journal"; }

FileOutcome LastRunJournal::Open(const std::string& last_run_path) {
  path_ = JournalPath(last_run_path);
  entries_.clear();
  std::string bytes;
  FileOutcome outcome = file_.OpenExisting(path_);
  if (outcome == FileOutcome::kDone) outcome = file_.ReadAt(0, kStampAt + kStampBytes, &bytes);
  if (outcome != FileOutcome::kDone) return outcome;
  stamp_ = bytes.size() > kStampAt ? DecodeStamp(std::string_view(bytes).substr(kStampAt)) : std::nullopt;
  bytes.resize(std::min(bytes.size(), kStampAt));
  slots_read_ = std::move(bytes);
  highest_sequence_ = 0;
  for (size_t at = 0; at + kSlotBytes <= slots_read_.size(); at += kSlotBytes) {
    const std::optional<Slot> slot = DecodeSlot(std::string_view(slots_read_).substr(at, kSlotBytes));
    if (!slot || (at > 0 && slot->sequence != first_sequence_ + entries_.size())) break;
    if (at == 0) first_sequence_ = slot->sequence;
    entries_.push_back(slot->entry);
    highest_sequence_ = slot->sequence;
  }
  if (entries_.empty()) StartAgain();
  return FileOutcome::kDone;
}

FileOutcome LastRunJournal::Create(const std::string& last_run_path) {
  path_ = JournalPath(last_run_path);
  entries_.clear();
  stamp_.reset();
  slots_read_.clear();
  first_sequence_ = 1;
  highest_sequence_ = 0;
  return file_.CreateNew(path_, kSchedulerReadWrite);
}

FileOutcome LastRunJournal::Append(const JournalEntry& entry) {
  const uint64_t sequence = first_sequence_ + entries_.size();
  const uint64_t at = entries_.size() * kSlotBytes;
  FileOutcome outcome = file_.WriteAt(at, EncodeSlot(sequence, entry));
  if (outcome == FileOutcome::kDone) outcome = file_.SyncData();
  if (outcome != FileOutcome::kDone) {
    file_.WriteAt(at, std::string(kSlotBytes, '\0'));
    return outcome;
  }
  entries_.push_back(entry);
  highest_sequence_ = std::max(highest_sequence_, sequence);
  return FileOutcome::kDone;
}

void LastRunJournal::Stamp(const FileState& file) {
  if (!ThisBoot() || entries_.empty()) return;
  const JournalStamp stamp{first_sequence_ + entries_.size() - 1, file, *ThisBoot()};
  try {
    if (file_.WriteAt(kStampAt, EncodeStamp(stamp)) == FileOutcome::kDone) stamp_ = stamp;
  } catch (const std::bad_alloc&) {
  }
}

StampVerdict LastRunJournal::JudgeByStamp(const FileState& file) const {
  if (!stamp_ || entries_.empty() || !ThisBoot() || stamp_->boot != *ThisBoot() ||
      stamp_->sequence != first_sequence_ + entries_.size() - 1) {
    return StampVerdict::kUntold;
  }
  return stamp_->file == file ? StampVerdict::kHolds : StampVerdict::kChangedSince;
}

void LastRunJournal::StartAgain() {
  entries_.clear();
  first_sequence_ = std::max(highest_sequence_, HighestSequenceIn(slots_read_)) + 1;
}

FileOutcome LastRunJournal::Remove() {
  entries_.clear();
  // Closed first: Windows keeps the name of an open file until it closes.
  FileOutcome outcome = file_.Close();
  if (outcome == FileOutcome::kDone) outcome = RemoveFile(path_);
  return outcome == FileOutcome::kMissing ? FileOutcome::kDone : outcome;
}

}  // namespace zrsched
