#pragma once

// The layout of a compound file's write-ahead log ("<file>-log"), in both
// forms the library has written.
//
// Header: magic, page size, salt, the file's device, inode and birth time,
// an offset, and a checksum of all that. A new salt is drawn each time the
// log is emptied, so sessions left from before never pass for current ones.
// The log keeps its size: sessions overwrite the space of earlier ones,
// which syncs faster than a file that grows.
//
// The first form rewrote the header at every session: its offset says
// where the sessions end, and its sessions begin with a short head. The
// current form writes the header only when the log is emptied: its offset
// says where the sessions begin, and each session carries the salt in its
// head, so that the sessions that follow one another from there, each
// whole and of this salt, are the log's, and a commit is one write.
//
// A session: a head (magic, page count, and in the current form the salt),
// the pages (each a page number and the page's bytes), and a trailer: the
// session's size, the boot it was written in, the salt, the file's length
// after the session, a checksum of the file's header before and after it,
// a checksum of head and pages, and one of the trailer. The trailer ends
// the session, so the last one is read from where the sessions end.
//
// The stamp, in the log's last bytes (after the sessions, when one session
// alone passes them): the file's change time and length once the library
// had written the last session into it, the end of the sessions it speaks
// for, the hints of that session (where the file's free space begins,
// storages known to be balanced), and a salted checksum. A stamp that
// speaks for other sessions, or none, means the last session may not be in
// the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/boot_identity.h"
#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb::log_format {

inline constexpr uint8_t kFirstMagic[8] = {'Z', 'R', 'C', 'F', 'B', 'W', 'L', '1'};
inline constexpr uint8_t kMagic[8] = {'Z', 'R', 'C', 'F', 'B', 'W', 'L', '2'};
inline constexpr size_t kHeaderBytes = 56;
inline constexpr size_t kPageSizeAt = 8, kSaltAt = 12, kDeviceAt = 20, kInodeAt = 28, kBirthAt = 36, kOffsetAt = 44,
                        kHeaderSumAt = 52;

inline constexpr uint8_t kFirstSessionMagic[4] = {'Z', 'R', 'S', 'N'};
inline constexpr uint8_t kSessionMagic[4] = {'Z', 'R', 'S', '2'};
inline constexpr size_t kFirstHeadBytes = 8, kHeadBytes = 16, kCountAt = 4, kHeadSaltAt = 8;
inline constexpr size_t kFrameHeadBytes = 8;
inline constexpr size_t kTrailerBytes = 56;
inline constexpr size_t kSizeAt = 0, kBootAt = 8, kTrailerSaltAt = 24, kNewLengthAt = 32, kOldHeaderAt = 40,
                        kNewHeaderAt = 44, kBodySumAt = 48, kTrailerSumAt = 52;
inline constexpr size_t kBootBytes = kBootIdentityBytes;

inline constexpr size_t kMaxPageSize = 4096;
// The log's size; a session that would pass the stamp at its end empties
// the log first.
inline constexpr uint64_t kCapacity = 1 << 20;

inline constexpr size_t kStampBytes = 56;
inline constexpr uint64_t kStampAt = kCapacity - kStampBytes;
inline constexpr size_t kStampChangedAt = 0, kStampLengthAt = 8, kStampEndAt = 16, kStampFatAt = 24,
                        kStampDirectoryAt = 28, kStampMiniFatAt = 32, kStampBalancedAt = 36, kStampSumAt = 52;

inline uint64_t StampAt(uint64_t end) { return std::max(kStampAt, end); }

inline uint32_t Checksum(uint64_t seed, const uint8_t* data, size_t size) {
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ seed;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) hash = (hash ^ Get64(data + i)) * 0x100000001B3ull + (hash >> 29);
  for (; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001B3ull;
  hash ^= hash >> 31;
  hash *= 0xBF58476D1CE4E5B9ull;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

inline size_t FrameBytes(uint32_t page_size) { return kFrameHeadBytes + page_size; }

}  // namespace zrsched::cfb::log_format
