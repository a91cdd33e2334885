#pragma once

// The 512-byte header at the start of every compound file: format version,
// sector size, where the directory, the mini allocation table and the
// allocation table's index (DIFAT) begin.

#include <array>
#include <cstdint>

#include "platform/structured_storage.h"

namespace zrsched::cfb {

struct Header {
  uint16_t major_version = 3;
  uint16_t sector_shift = 9;
  uint32_t directory_sector_count = 0;  // kept by version 4 only
  uint32_t fat_sector_count = 0;
  uint32_t first_directory_sector = 0;
  uint32_t change_counter = 0;  // the format's "transaction signature"
  uint32_t first_mini_fat_sector = 0;
  uint32_t mini_fat_sector_count = 0;
  uint32_t first_difat_sector = 0;
  uint32_t difat_sector_count = 0;
  std::array<uint32_t, 109> difat{};

  uint32_t SectorSize() const { return 1u << sector_shift; }

  // The header of a new, empty version 3 file: the allocation table in
  // sector 0, the directory in sector 1, no mini stream.
  static Header Empty();

  // S_OK, STG_E_FILEALREADYEXISTS when the bytes are not a compound file
  // (too short, wrong signature), STG_E_INVALIDHEADER when the signature is
  // right but a field has a value the format does not allow.
  static HRESULT Parse(const uint8_t* bytes, uint64_t length, Header* header);

  void Serialize(uint8_t out[512]) const;
};

}  // namespace zrsched::cfb
