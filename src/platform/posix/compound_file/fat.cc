/*
 * Finds where the allocation table's sectors lie, from the header's 109 slots and then the DIFAT
 * chain, and checks that list for damage. It then answers and changes chain links by reading and
 * writing 4-byte entries in those sectors. Sector s is stored at page s + 1, because page 0 holds
 * the header. Allocation first reuses sectors it freed or found free, lowest first. Next it scans
 * onward from where the last scan stopped. When the table is full, it adds a FAT sector, plus a
 * DIFAT sector once the header's slots are used. It keeps the header's counts and DIFAT fields up
 * to date as it goes.
 */
#include "platform/posix/compound_file/fat.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb {

Fat::Fat(PagedFile& file, Header& header) : file_(&file), header_(&header) { LoadDifat(); }

// Reuses the earlier table's sector lists only when reading the DIFAT again would give the same
// lists; otherwise it reads the DIFAT afresh.
Fat::Fat(PagedFile& file, Header& header, const Fat& earlier, const std::vector<uint64_t>& changed_pages)
    : file_(&file), header_(&header) {
  if (ListsSameSectors(earlier, changed_pages)) {
    fat_sectors_ = earlier.fat_sectors_;
    difat_sectors_ = earlier.difat_sectors_;
  } else {
    LoadDifat();
  }
}

// Whether the header and the DIFAT sectors, unchanged, list what earlier
// read from them (LoadDifat would find the same).
bool Fat::ListsSameSectors(const Fat& earlier, const std::vector<uint64_t>& changed_pages) {
  const std::vector<uint32_t>& fat = earlier.fat_sectors_;
  const std::vector<uint32_t>& difat = earlier.difat_sectors_;
  // A changed count means the table grew or shrank, so the lists no longer match.
  if (header_->fat_sector_count != fat.size() || header_->difat_sector_count != difat.size()) return false;
  const size_t in_header = std::min<size_t>(fat.size(), kHeaderDifatCount);
  // Only the first min(count, 109) FAT sectors are listed in the header; with 3 FAT sectors, 3
  // header slots are compared.
  if (!std::equal(fat.begin(), fat.begin() + static_cast<ptrdiff_t>(in_header), header_->difat.begin())) return false;
  if (!difat.empty() && header_->first_difat_sector != difat.front()) return false;
  const uint64_t file_sectors = Limit();
  auto outside = [&](uint32_t sector) { return sector >= file_sectors; };
  auto changed = [&](uint32_t sector) {
    // Sector s lies at page s + 1. Only changed DIFAT sectors matter here: the FAT sectors' own
    // contents do not affect where the table lies.
    return std::find(changed_pages.begin(), changed_pages.end(), sector + 1ull) != changed_pages.end();
  };
  return std::none_of(fat.begin(), fat.end(), outside) && std::none_of(difat.begin(), difat.end(), outside) &&
         std::none_of(difat.begin(), difat.end(), changed);
}

uint32_t Fat::Limit() {
  // Every page but the header page is a sector: a file of 10 pages has 9 sectors, and an empty
  // file has none. The cap keeps sector ids within the regular range.
  uint64_t sectors = file_->PageCount() == 0 ? 0 : file_->PageCount() - 1;
  return static_cast<uint32_t>(std::min<uint64_t>(sectors, kMaxRegularSector + 1ull));
}

// Every loop below ends by the header's counts; that no sector is named
// twice is checked once all are known.
void Fat::LoadDifat() {
  uint64_t file_sectors = Limit();
  // A count larger than the file's sector count cannot be right, and rejecting it also bounds the
  // loops below.
  if (header_->fat_sector_count > file_sectors || header_->difat_sector_count > file_sectors) Corrupt();
  auto add_fat_sector = [&](uint32_t sector) {
    if (sector >= file_sectors) Corrupt();
    fat_sectors_.push_back(sector);
  };
  for (uint32_t i = 0; i < kHeaderDifatCount && fat_sectors_.size() < header_->fat_sector_count; ++i) {
    add_fat_sector(header_->difat[i]);
  }
  // The last 4 bytes of a DIFAT sector link to the next one. With 512-byte pages, each DIFAT
  // sector lists 127 FAT sectors.
  const uint32_t per_difat = EntriesPerSector() - 1;
  std::vector<uint8_t> page(file_->PageSize());
  uint32_t next = header_->first_difat_sector;
  while (fat_sectors_.size() < header_->fat_sector_count) {
    if (next >= file_sectors) Corrupt();
    difat_sectors_.push_back(next);
    file_->Read(next + 1ull, 0, file_->PageSize(), page.data());
    for (uint32_t i = 0; i < per_difat && fat_sectors_.size() < header_->fat_sector_count; ++i) {
      add_fat_sector(Get32(page.data() + 4 * i));
    }
    next = Get32(page.data() + 4 * per_difat);
  }
  // Later additions find the DIFAT sectors' chain complete.
  if (difat_sectors_.size() < header_->difat_sector_count) {
    // The header may count more DIFAT sectors than the FAT sectors need. Only each one's link word
    // is read to follow the chain, which stops at an end-of-chain or free marker.
    while (next != kEndOfChain && next != kFreeSector && difat_sectors_.size() < header_->difat_sector_count) {
      if (next >= file_sectors) Corrupt();
      difat_sectors_.push_back(next);
      file_->Read(next + 1ull, 4 * per_difat, 4, page.data());
      next = Get32(page.data());
    }
  }
  // The count is set to the sectors actually found, so a header that claimed more is corrected.
  header_->difat_sector_count = static_cast<uint32_t>(difat_sectors_.size());
  // This check runs before the next one because the next one reads entries through fat_sectors_.
  RequireDistinctTableSectors();
  RequireNothingPastTheEnd();
}

// A file cut short (a copy that stopped, a truncation) still shows its
// header and first sectors, but its table holds chains past its end: the
// file is damaged as a whole, not in one element.
void Fat::RequireNothingPastTheEnd() {
  // These entries describe sectors past the file's end. With 512-byte pages, one FAT sector covers
  // 128 sectors; in a 10-page file, entries 9 to 127 must all be free.
  for (uint64_t sector = Limit(); sector < Coverage(); ++sector) {
    if (Next(static_cast<uint32_t>(sector)) != kFreeSector) Corrupt();
  }
}

void Fat::RequireDistinctTableSectors() const {
  std::vector<uint32_t> sectors(fat_sectors_);
  sectors.insert(sectors.end(), difat_sectors_.begin(), difat_sectors_.end());
  std::sort(sectors.begin(), sectors.end());
  // After sorting, any sector named twice ends up next to itself.
  if (std::adjacent_find(sectors.begin(), sectors.end()) != sectors.end()) Corrupt();
}

uint32_t Fat::Next(uint32_t sector) {
  // Checking the sector against Coverage keeps index within fat_sectors_.
  if (sector >= Coverage()) Corrupt();
  // With 128 entries per sector, sector 300 is entry 44 of table sector 2.
  const uint32_t index = sector / EntriesPerSector();
  // The page is read only when the walk moves to another table sector.
  if (index != walked_index_) {
    walked_entries_.resize(file_->PageSize());
    file_->Read(fat_sectors_[index] + 1ull, 0, file_->PageSize(), walked_entries_.data());
    walked_index_ = index;
  }
  return Get32(walked_entries_.data() + 4 * (sector % EntriesPerSector()));
}

std::optional<std::vector<uint32_t>> Fat::ChangedGroups(const Fat& earlier,
                                                       const std::vector<uint64_t>& changed_pages) const {
  const std::vector<uint32_t>& before = earlier.fat_sectors_;
  // The earlier sectors must be a prefix of the current ones, which happens when the table only
  // grew; otherwise there is no answer.
  if (before.size() > fat_sectors_.size() || !std::equal(before.begin(), before.end(), fat_sectors_.begin())) {
    return std::nullopt;
  }
  // At least one group per table sector is counted, even when a group spans more sectors than one
  // table sector describes.
  const uint32_t groups_per_sector = std::max<uint32_t>(1, EntriesPerSector() / Chain::kGroupSectors);
  std::vector<uint32_t> groups;
  for (uint64_t page : changed_pages) {
    if (page == 0) continue;  // the header
    auto at = std::find(fat_sectors_.begin(), fat_sectors_.end(), page - 1);
    if (at == fat_sectors_.end()) continue;
    // The table sector at position k holds the entries of groups k·g to k·g + g − 1, where g is
    // groups_per_sector.
    const uint32_t first = static_cast<uint32_t>(at - fat_sectors_.begin()) * groups_per_sector;
    for (uint32_t group = first; group < first + groups_per_sector; ++group) groups.push_back(group);
  }
  return groups;
}

void Fat::SetNext(uint32_t sector, uint32_t next) {
  if (sector >= Coverage()) Corrupt();
  uint8_t entry[4];
  Put32(entry, next);
  const uint32_t index = sector / EntriesPerSector();
  file_->Write(fat_sectors_[index] + 1ull, 4 * (sector % EntriesPerSector()), 4, entry);
  // The cached copy is patched so that Next does not return the old value.
  if (index == walked_index_) std::memcpy(walked_entries_.data() + 4 * (sector % EntriesPerSector()), entry, 4);
}

bool Fat::ScanForFree(uint32_t* sector) {
  const uint32_t per = EntriesPerSector();
  std::vector<uint8_t> page(file_->PageSize());
  // The scan resumes where the last one stopped. With 128 entries per sector and scanned at 130,
  // it reads table sector 1 from entry 2.
  while (free_.scanned < Coverage()) {
    uint64_t index = free_.scanned / per;
    file_->Read(fat_sectors_[index] + 1ull, 0, file_->PageSize(), page.data());
    for (uint64_t i = free_.scanned % per; i < per; ++i) {
      uint64_t candidate = index * per + i;
      if (candidate > kMaxRegularSector) Fail(STG_E_MEDIUMFULL);
      if (Get32(page.data() + 4 * i) == kFreeSector) {
        // Setting scanned just past the found entry lets the next scan continue after it.
        free_.scanned = candidate + 1;
        *sector = static_cast<uint32_t>(candidate);
        return true;
      }
    }
    // Nothing free in this table sector, so the scan moves to the start of the next one.
    free_.scanned = (index + 1) * per;
  }
  return false;
}

// A sector handed out starts zero-filled: no bytes of an element destroyed
// earlier survive in the slack of a new one.
void Fat::Clear(uint32_t sector) {
  std::vector<uint8_t> zeros(file_->PageSize());
  file_->Write(sector + 1ull, 0, file_->PageSize(), zeros.data());
}

uint32_t Fat::Allocate() {
  for (;;) {
    uint32_t sector;
    bool found = false;
    while (!found && !free_.known.empty()) {
      sector = *free_.known.begin();
      free_.known.erase(free_.known.begin());
      // A remembered sector may have been reused since, or may lie past the table. Such sectors
      // are dropped and the next one is tried.
      found = sector < Coverage() && Next(sector) == kFreeSector;
    }
    if (found || ScanForFree(&sector)) {
      SetNext(sector, kEndOfChain);
      Clear(sector);
      return sector;
    }
    // The loop then scans again over the entries the new FAT sector adds.
    AddFatSector();
  }
}

// The new FAT sector lies at the first sector it describes, so it never
// overlaps a sector in use.
void Fat::AddFatSector() {
  if (Coverage() + EntriesPerSector() > kMaxRegularSector) Fail(STG_E_MEDIUMFULL);
  // The new sector takes the first id past the table. With 2 FAT sectors of 128 entries, it
  // becomes sector 256, describes 256 to 383, and marks its own entry as a FAT sector.
  uint32_t sector = static_cast<uint32_t>(Coverage());
  std::vector<uint8_t> page(file_->PageSize(), 0xFF);
  file_->Write(sector + 1ull, 0, file_->PageSize(), page.data());
  uint32_t index = static_cast<uint32_t>(fat_sectors_.size());
  fat_sectors_.push_back(sector);
  header_->fat_sector_count = index + 1;
  SetNext(sector, kFatSector);
  if (index < kHeaderDifatCount) {
    header_->difat[index] = sector;
    return;
  }
  const uint32_t per_difat = EntriesPerSector() - 1;
  // DIFAT sectors list 127 entries each with 512-byte pages: table sector 109 is slot 0, in DIFAT
  // sector 0, and table sector 236 is slot 127, entry 0 of DIFAT sector 1.
  uint32_t slot = index - kHeaderDifatCount;
  // The new DIFAT sector goes right after the new FAT sector. The new FAT sector already covers
  // that id, so SetNext on it passes the Coverage check.
  if (slot / per_difat >= difat_sectors_.size()) AddDifatSector(sector + 1);
  uint8_t entry[4];
  Put32(entry, sector);
  file_->Write(difat_sectors_[slot / per_difat] + 1ull, 4 * (slot % per_difat), 4, entry);
}

void Fat::AddDifatSector(uint32_t sector) {
  std::vector<uint8_t> page(file_->PageSize(), 0xFF);
  // The last word is the chain link: it ends the chain until another DIFAT sector is added.
  Put32(page.data() + file_->PageSize() - 4, kEndOfChain);
  file_->Write(sector + 1ull, 0, file_->PageSize(), page.data());
  SetNext(sector, kDifatSector);
  uint8_t entry[4];
  Put32(entry, sector);
  // The first DIFAT sector is linked from the header; each later one is linked from the previous
  // sector's last word.
  if (difat_sectors_.empty()) {
    header_->first_difat_sector = sector;
  } else {
    file_->Write(difat_sectors_.back() + 1ull, file_->PageSize() - 4, 4, entry);
  }
  difat_sectors_.push_back(sector);
  header_->difat_sector_count = static_cast<uint32_t>(difat_sectors_.size());
}

void Fat::Free(uint32_t sector) {
  SetNext(sector, kFreeSector);
  // Freed sectors are remembered so that Allocate reuses them before scanning.
  free_.known.insert(sector);
}

void Fat::FreeChain(Chain& chain) {
  chain.ForEach([this](uint32_t sector) { Free(sector); });
}

}  // namespace zrsched::cfb
