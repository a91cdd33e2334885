/*
 * Builds, reads and writes the compound file header, with each field at a fixed byte offset in the
 * first 512 bytes. Parse reads the fields into a local header and copies it out only on success.
 * It tells a missing signature apart from a field with a disallowed value. Serialize writes the
 * same fields at the same offsets and fills the fixed fields from constants.
 */
#include "platform/posix/compound_file/header.h"

#include <cstring>

#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb {
namespace {

constexpr uint16_t kMinorVersion = 0x003E;
constexpr uint16_t kByteOrderMark = 0xFFFE;
constexpr uint16_t kMiniSectorShift = 6;

}  // namespace

Header Header::Empty() {
  Header header;
  header.fat_sector_count = 1;
  header.first_directory_sector = 1;
  header.first_mini_fat_sector = kEndOfChain;
  header.first_difat_sector = kEndOfChain;
  header.difat.fill(kFreeSector);
  // Header slot 0 names sector 0 as the one FAT sector; the other 108 slots are free.
  header.difat[0] = 0;
  return header;
}

HRESULT Header::Parse(const uint8_t* bytes, uint64_t length, Header* header) {
  if (length < kHeaderSize || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) {
    return STG_E_FILEALREADYEXISTS;
  }
  // Parsing goes into a local header, so a failed parse leaves the caller's header untouched.
  Header h;
  h.major_version = Get16(bytes + 0x1A);
  h.sector_shift = Get16(bytes + 0x1E);
  // Only two pairs are accepted: version 3 with 512-byte sectors (1 << 9) and version 4 with
  // 4096-byte sectors (1 << 12).
  bool known_version = (h.major_version == 3 && h.sector_shift == 9) || (h.major_version == 4 && h.sector_shift == 12);
  if (!known_version || Get16(bytes + 0x1C) != kByteOrderMark || Get16(bytes + 0x20) != kMiniSectorShift ||
      Get32(bytes + 0x38) != kMiniStreamCutoff) {
    return STG_E_INVALIDHEADER;
  }
  h.directory_sector_count = Get32(bytes + 0x28);
  h.fat_sector_count = Get32(bytes + 0x2C);
  h.first_directory_sector = Get32(bytes + 0x30);
  h.change_counter = Get32(bytes + 0x34);
  h.first_mini_fat_sector = Get32(bytes + 0x3C);
  h.mini_fat_sector_count = Get32(bytes + 0x40);
  h.first_difat_sector = Get32(bytes + 0x44);
  h.difat_sector_count = Get32(bytes + 0x48);
  for (uint32_t i = 0; i < kHeaderDifatCount; ++i) h.difat[i] = Get32(bytes + 0x4C + 4 * i);
  *header = h;
  return S_OK;
}

void Header::Serialize(uint8_t out[512]) const {
  // Zeroing first leaves every byte not written below at zero.
  std::memset(out, 0, kHeaderSize);
  std::memcpy(out, kSignature, sizeof kSignature);
  Put16(out + 0x18, kMinorVersion);
  Put16(out + 0x1A, major_version);
  Put16(out + 0x1C, kByteOrderMark);
  Put16(out + 0x1E, sector_shift);
  Put16(out + 0x20, kMiniSectorShift);
  // Version 3 always writes 0 here, whatever directory_sector_count holds.
  Put32(out + 0x28, major_version == 3 ? 0 : directory_sector_count);
  Put32(out + 0x2C, fat_sector_count);
  Put32(out + 0x30, first_directory_sector);
  Put32(out + 0x34, change_counter);
  Put32(out + 0x38, kMiniStreamCutoff);
  Put32(out + 0x3C, first_mini_fat_sector);
  Put32(out + 0x40, mini_fat_sector_count);
  Put32(out + 0x44, first_difat_sector);
  Put32(out + 0x48, difat_sector_count);
  for (uint32_t i = 0; i < kHeaderDifatCount; ++i) Put32(out + 0x4C + 4 * i, difat[i]);
}

}  // namespace zrsched::cfb
