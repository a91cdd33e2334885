/*
 * Turns the last-run file's bytes into records and back, finds a task's first whole record in
 * bytes or in an open file, and reads the whole file for readers. Each record is 12 bytes, three
 * little-endian words, and a cut record at the end is never decoded.
 */
#include "store/last_run/records.h"

#include "frame/globals.h"
#include "platform/path_separators.h"
#include "store/last_run/journal.h"
#include "store/last_run/little_endian.h"
#include "store/last_run/recovery.h"
#include "store/store_frame.h"

namespace zrsched {
namespace {

constexpr size_t kRecordBytes = kLastRunRecordBytes;
// 64 KiB, 65536 bytes, per block that ScanFile hands over.
constexpr size_t kReadBlockBytes = 64 << 10;

}  // namespace

std::string LastRunPath() { return ToHostPath(g_sLastRunDat); }

LastRunRecords DecodeRecords(std::string_view bytes) {
  // Integer division drops a cut record: 30 bytes make 2 records, and the last 6 bytes are
  // ignored.
  LastRunRecords records(bytes.size() / kRecordBytes);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < records.size(); ++i, data += kRecordBytes) {
    // Time and value are stored as unsigned words and cast back, so -1 round-trips through
    // 0xFFFFFFFF.
    records[i] = {LoadLittleEndian<uint32_t>(data), static_cast<int32_t>(LoadLittleEndian<uint32_t>(data + 4)),
                  static_cast<int32_t>(LoadLittleEndian<uint32_t>(data + 8))};
  }
  return records;
}

std::string EncodeRecords(const LastRunRecords& records) {
  std::string bytes;
  bytes.reserve(records.size() * kRecordBytes);
  for (const LastRunRecord& record : records) {
    StoreLittleEndian(record.nTaskId, bytes);
    StoreLittleEndian(static_cast<uint32_t>(record.LastRunTime), bytes);
    StoreLittleEndian(static_cast<uint32_t>(record.LastRunValue), bytes);
  }
  return bytes;
}

size_t FirstRecordAt(std::string_view bytes, unsigned int nIdTask) {
  const size_t whole = bytes.size() / kRecordBytes * kRecordBytes;
  // Steps through whole records only, so a match always lies at a multiple of 12.
  for (size_t at = 0; at < whole; at += kRecordBytes) {
    if (LoadLittleEndian<uint32_t>(reinterpret_cast<const unsigned char*>(bytes.data() + at)) == nIdTask) return at;
  }
  return std::string_view::npos;
}

bool TaskRecordAt(const RandomAccessFile& file, uint64_t offset, unsigned int nIdTask, std::string* bytes) {
  // A read cut short by the file's end fails the size check, so a cut record never counts as the
  // task's.
  return file.ReadAt(offset, kRecordBytes, bytes) == FileOutcome::kDone && bytes->size() == kRecordBytes &&
         DecodeRecords(*bytes).front().nTaskId == nIdTask;
}

std::optional<LastRunRecord> FirstRecordIn(std::string_view bytes, unsigned int nIdTask) {
  const size_t at = FirstRecordAt(bytes, nIdTask);
  if (at == std::string_view::npos) return std::nullopt;
  return DecodeRecords(bytes.substr(at, kRecordBytes)).front();
}

FileOutcome ReadRecordBytes(std::string* bytes) {
  bytes->clear();
  bool too_large = false;
  const FileOutcome outcome = ScanFile(LastRunPath(), kReadBlockBytes, [&](std::string_view block) {
    // Checked before appending, so the bytes kept never exceed the limit; the scan stops at the
    // first block that would pass it.
    too_large = bytes->size() + block.size() > kLargestLastRunFile;
    if (!too_large) bytes->append(block);
    return !too_large;
  });
  if (outcome == FileOutcome::kFailed || too_large) ThrowGeneralFailure();
  // Drops a cut record at the end, so callers get whole records only.
  bytes->resize(bytes->size() / kRecordBytes * kRecordBytes);
  return outcome;
}

}  // namespace zrsched
