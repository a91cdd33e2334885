#pragma once

// The system calls through which the compound file component reads and
// changes files. Every change (write, truncation) passes through
// here, which is where two settings act:
//   ZRSCHED_NO_FSYNC=1          skips the syncs (tests only: no durability).
//   ZRSCHED_CFB_CRASH_AFTER=N   makes the N-th change of the process a torn
//                               one (half of a write) and ends the process
//                               at once, as a power cut would (crash tests).

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/structured_storage.h"

namespace zrsched::cfb {

// Reads up to size bytes at offset; the count read, fewer only at the end of
// the file. Fails with STG_E_READFAULT.
size_t ReadAt(int fd, void* data, size_t size, uint64_t offset);

// Each fails with STG_E_MEDIUMFULL when the disk is full or the file may
// not grow, STG_E_ACCESSDENIED when writing is refused, else
// STG_E_WRITEFAULT.
void WriteAt(int fd, const void* data, size_t size, uint64_t offset);
void Truncate(int fd, uint64_t length);
// Sets aside disk space for the file to grow from length to new_length,
// without changing its length, so that writing there later cannot run
// out of room. Nothing happens where the system cannot set space aside.
void ReserveSpace(int fd, uint64_t length, uint64_t new_length);
void SyncFile(int fd);
// Makes the directory holding path durable (its entries created or removed).
void SyncDirectoryOf(const std::string& path);

uint64_t FileLength(int fd);

}  // namespace zrsched::cfb
