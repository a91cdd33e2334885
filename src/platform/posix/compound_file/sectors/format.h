#pragma once

// Constants of the compound file binary format and the little-endian field
// access that every part of the compound file component shares.

#include <cstdint>
#include <cstring>

#include "platform/structured_storage.h"

namespace zrsched::cfb {

// Sector numbers with a meaning of their own in the allocation tables.
inline constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
inline constexpr uint32_t kDifatSector = 0xFFFFFFFC;
inline constexpr uint32_t kFatSector = 0xFFFFFFFD;
inline constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr uint32_t kFreeSector = 0xFFFFFFFF;

// "No entry" in a directory entry's left, right or child link.
inline constexpr uint32_t kNoEntry = 0xFFFFFFFF;
inline constexpr uint32_t kMaxEntry = 0xFFFFFFFA;

inline constexpr uint32_t kHeaderSize = 512;
inline constexpr uint32_t kHeaderDifatCount = 109;
inline constexpr uint32_t kMiniSectorSize = 64;
inline constexpr uint32_t kMiniStreamCutoff = 4096;
inline constexpr uint32_t kEntrySize = 128;
inline constexpr uint32_t kMaxNameLength = 31;  // UTF-16 units, terminator not counted

// Streams above this size are refused: the version 3 format keeps 32 bits.
inline constexpr uint64_t kMaxStreamSize = 0x7FFFFFFF;

inline constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put64(uint8_t* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v));
  Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The failure that unwinds an operation of the component to the interface
// call that began it, where it becomes that call's result.
struct Failure {
  HRESULT code;
};

[[noreturn]] inline void Fail(HRESULT code) { throw Failure{code}; }
[[noreturn]] inline void Corrupt() { Fail(STG_E_DOCFILECORRUPT); }

}  // namespace zrsched::cfb
