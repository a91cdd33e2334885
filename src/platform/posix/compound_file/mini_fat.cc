/*
 * Manages 64-byte mini sectors inside the mini stream, a chain of regular sectors taken from Fat.
 * It links them through the mini table, itself a regular chain. Entry i of the table lies at byte
 * 4·i of that chain, and mini sector i at byte 64·i of the stream. Allocate grows both chains
 * through Fat as needed and updates the header's mini table fields.
 */
#include "platform/posix/compound_file/mini_fat.h"

#include <vector>

#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb {

// The stream chain's length is its size rounded up to whole pages: a 1000-byte stream with
// 512-byte pages spans 2.
MiniFat::MiniFat(PagedFile& file, Header& header, Fat& fat, uint32_t stream_start, uint64_t stream_size)
    : file_(&file),
      header_(&header),
      fat_(&fat),
      table_(&fat, header.first_mini_fat_sector, header.mini_fat_sector_count, Chain::Walk::kTakenOver),
      stream_(&fat, stream_start, (stream_size + file.PageSize() - 1) / file.PageSize(), Chain::Walk::kTakenOver),
      stream_size_(stream_size) {
  // A stream larger than every sector of the file together cannot be right.
  if (stream_size > (static_cast<uint64_t>(fat.Limit()) * file.PageSize())) Corrupt();
}

// One 512-byte table sector describes 128 mini sectors.
uint64_t MiniFat::Coverage() { return table_.Length() * (file_->PageSize() / 4); }

uint32_t MiniFat::Limit() {
  // A 1000-byte stream holds 16 whole mini sectors, and Limit is also capped by what the table
  // describes.
  return static_cast<uint32_t>(std::min<uint64_t>((stream_size_ + kMiniSectorSize - 1) / kMiniSectorSize, Coverage()));
}

void MiniFat::Locate(Chain& chain, uint64_t offset, uint64_t* page, uint32_t* in_page) {
  *page = chain.At(offset / file_->PageSize()) + 1ull;
  *in_page = static_cast<uint32_t>(offset % file_->PageSize());
}

void MiniFat::Locate(uint64_t stream_offset, uint64_t* page, uint32_t* offset) {
  // Offsets past the stream's size name no stored byte.
  if (stream_offset >= stream_size_) Corrupt();
  Locate(stream_, stream_offset, page, offset);
}

uint32_t MiniFat::Next(uint32_t sector) {
  if (sector >= Coverage()) Corrupt();
  uint64_t page;
  uint32_t offset;
  // Entry i lies at byte 4·i of the table chain.
  Locate(table_, 4ull * sector, &page, &offset);
  uint8_t entry[4];
  file_->Read(page, offset, 4, entry);
  return Get32(entry);
}

void MiniFat::SetNext(uint32_t sector, uint32_t next) {
  if (sector >= Coverage()) Corrupt();
  uint64_t page;
  uint32_t offset;
  Locate(table_, 4ull * sector, &page, &offset);
  uint8_t entry[4];
  Put32(entry, next);
  file_->Write(page, offset, 4, entry);
}

void MiniFat::AddTableSector() {
  uint32_t sector = fat_->Allocate();
  std::vector<uint8_t> page(file_->PageSize(), 0xFF);
  file_->Write(sector + 1ull, 0, file_->PageSize(), page.data());
  table_.Append(sector);
  // The start is set again because the chain's first sector is new when the table was empty.
  header_->first_mini_fat_sector = table_.Start();
  header_->mini_fat_sector_count = static_cast<uint32_t>(table_.Length());
}

void MiniFat::GrowStreamTo(uint64_t size) {
  while (stream_.Length() * file_->PageSize() < size) stream_.Append(fat_->Allocate());
  if (size > stream_size_) stream_size_ = size;
}

uint32_t MiniFat::Allocate() {
  uint32_t sector = 0;
  bool found = false;
  // Remembered free mini sectors come first and are rechecked, as in Fat::Allocate.
  while (!found && !free_.known.empty()) {
    sector = *free_.known.begin();
    free_.known.erase(free_.known.begin());
    found = sector < Coverage() && Next(sector) == kFreeSector;
  }
  const uint32_t per = file_->PageSize() / 4;
  while (!found) {
    // When the scan has reached the table's end, a new table sector is added and its entries are
    // scanned.
    if (free_.scanned >= Coverage()) AddTableSector();
    std::vector<uint8_t> page(file_->PageSize());
    uint64_t index = free_.scanned / per;
    file_->Read(table_.At(index) + 1ull, 0, file_->PageSize(), page.data());
    for (uint64_t i = free_.scanned % per; i < per && !found; ++i) {
      // scanned ends just past the found entry, so the next scan continues after it.
      free_.scanned = index * per + i + 1;
      if (Get32(page.data() + 4 * i) == kFreeSector) {
        sector = static_cast<uint32_t>(index * per + i);
        found = true;
      }
    }
    if (!found) free_.scanned = (index + 1) * per;
  }
  if (sector >= kMaxRegularSector) Fail(STG_E_MEDIUMFULL);
  // The stream must reach the new mini sector's end: mini sector 20 needs 1344 bytes, which is 3
  // pages of 512.
  GrowStreamTo((sector + 1ull) * kMiniSectorSize);
  SetNext(sector, kEndOfChain);
  uint64_t page;
  uint32_t offset;
  Locate(uint64_t{sector} * kMiniSectorSize, &page, &offset);
  // Only the new mini sector's 64 bytes are zeroed.
  uint8_t zeros[kMiniSectorSize] = {};
  file_->Write(page, offset, kMiniSectorSize, zeros);
  return sector;
}

void MiniFat::FreeChain(Chain& chain) {
  chain.ForEach([this](uint32_t sector) {
    SetNext(sector, kFreeSector);
    free_.known.insert(sector);
  });
}

}  // namespace zrsched::cfb
