/*
 * Reads, writes and hands out directory entries in the sector chain that starts at the header's
 * first directory sector. Get and Put find an entry through Locate. Allocate first reuses ids that
 * Release remembered, then scans forward from where the last scan stopped, and only then grows the
 * chain with AddSector.
 */
#include "platform/posix/compound_file/directory.h"

#include <vector>

#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb {

Directory::Directory(PagedFile& file, Header& header, Fat& fat)
    : file_(&file), header_(&header), fat_(&fat), chain_(&fat, header.first_directory_sector, Chain::kUnknownLength, Chain::Walk::kTakenOver) {}

void Directory::Locate(uint32_t id, uint64_t* page, uint32_t* offset) {
  // An id past kMaxEntry, or in a sector the chain lacks, counts as damage. With 512-byte pages
  // and 128-byte entries, id 9 is in chain sector 9/4 = 2 at offset (9%4)*128 = 128. Sector n is
  // read as page n+1, as it is everywhere in this file.
  if (id > kMaxEntry || !chain_.Has(id / EntriesPerSector())) Corrupt();
  *page = chain_.At(id / EntriesPerSector()) + 1ull;
  *offset = (id % EntriesPerSector()) * kEntrySize;
}

DirectoryEntry Directory::Get(uint32_t id) {
  uint64_t page;
  uint32_t offset;
  Locate(id, &page, &offset);
  uint8_t bytes[kEntrySize];
  file_->Read(page, offset, kEntrySize, bytes);
  return DirectoryEntry::Parse(bytes, header_->major_version);
}

void Directory::Put(uint32_t id, const DirectoryEntry& entry) {
  uint64_t page;
  uint32_t offset;
  Locate(id, &page, &offset);
  uint8_t bytes[kEntrySize];
  entry.Serialize(bytes);
  file_->Write(page, offset, kEntrySize, bytes);
}

uint32_t Directory::AddSector() {
  uint32_t sector = fat_->Allocate();
  std::vector<uint8_t> page(file_->PageSize());
  DirectoryEntry unused;
  // Every slot is written as unused before the sector joins the chain.
  for (uint32_t i = 0; i < EntriesPerSector(); ++i) unused.Serialize(page.data() + i * kEntrySize);
  file_->Write(sector + 1ull, 0, file_->PageSize(), page.data());
  uint64_t index = chain_.Length();
  chain_.Append(sector);
  // The header takes the chain's start after each append, because the chain's first append creates
  // it. Only version 4 keeps a sector count.
  header_->first_directory_sector = chain_.Start();
  if (header_->major_version == 4) header_->directory_sector_count = static_cast<uint32_t>(chain_.Length());
  return static_cast<uint32_t>(index * EntriesPerSector());
}

uint32_t Directory::Allocate() {
  while (!free_.known.empty()) {
    uint32_t id = *free_.known.begin();
    free_.known.erase(free_.known.begin());
    // A remembered id is given out only while its entry still reads as unused; stale ids are
    // dropped.
    if (Get(id).type == EntryType::kUnused) return id;
  }
  const uint32_t per = EntriesPerSector();
  std::vector<uint8_t> page(file_->PageSize());
  while (chain_.Has(free_.scanned / per)) {
    uint64_t index = free_.scanned / per;
    file_->Read(chain_.At(index) + 1ull, 0, file_->PageSize(), page.data());
    for (uint64_t i = free_.scanned % per; i < per; ++i) {
      free_.scanned = index * per + i + 1;
      // Byte 0x42 is the type, and 0 means unused, as in Parse. scanned has already moved past
      // this slot, so the scan never offers it again.
      if (page[i * kEntrySize + 0x42] == 0 && index * per + i <= kMaxEntry) {
        return static_cast<uint32_t>(index * per + i);
      }
    }
  }
  uint32_t id = AddSector();
  if (id > kMaxEntry) Fail(STG_E_MEDIUMFULL);
  // The new sector's other slots go to known, and scanned skips the whole sector so they are not
  // offered twice.
  for (uint32_t i = 1; i < per; ++i) free_.known.insert(id + i);
  free_.scanned = id + per;
  return id;
}

void Directory::Release(uint32_t id) {
  Put(id, DirectoryEntry());
  free_.known.insert(id);
}

}  // namespace zrsched::cfb
