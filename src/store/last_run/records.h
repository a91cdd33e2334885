#pragma once

// The last-run file's records as bytes, and the reads of the file that
// readers, writers and deletes share.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/random_access_file.h"
#include "platform/whole_file.h"
#include "store/last_run/last_run_file.h"

namespace zrsched {

using LastRunRecords = std::vector<LastRunRecord>;

// The path of the last-run file on this host.
std::string LastRunPath();

// The whole records in bytes; bytes after the last whole one are ignored.
LastRunRecords DecodeRecords(std::string_view bytes);
std::string EncodeRecords(const LastRunRecords& records);

// Where the first whole record of nIdTask starts in bytes, or npos.
size_t FirstRecordAt(std::string_view bytes, unsigned int nIdTask);
// The first whole record of nIdTask in bytes, or none.
std::optional<LastRunRecord> FirstRecordIn(std::string_view bytes, unsigned int nIdTask);

// Whether the file holds a record of nIdTask at offset; bytes are then the
// record's.
bool TaskRecordAt(const RandomAccessFile& file, uint64_t offset, unsigned int nIdTask, std::string* bytes);

// The whole records of the file at LastRunPath(). A file that fails to
// read, or is larger than kLargestLastRunFile, throws the general failure;
// kMissing and kNotPermitted leave bytes empty.
FileOutcome ReadRecordBytes(std::string* bytes);

}  // namespace zrsched
