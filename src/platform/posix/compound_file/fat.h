#pragma once

// The file allocation table (FAT): one entry per sector, read through its
// index (the DIFAT: 109 entries in the header, then a chain of DIFAT
// sectors). Entries are read a page at a time as needed. Allocation takes
// freed sectors first, lowest first, then scans for free entries once, and
// adds FAT (and DIFAT) sectors when the table is full.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "platform/posix/compound_file/chain.h"
#include "platform/posix/compound_file/header.h"
#include "platform/posix/compound_file/sectors/paged_file.h"

namespace zrsched::cfb {

// The free entries of an allocation table that one session knows of.
struct FreeSpace {
  std::set<uint32_t> known;  // entries freed or found free
  uint64_t scanned = 0;      // entries below this were looked at

  // No entry below this is free.
  uint32_t Lowest() const {
    const uint64_t lowest = known.empty() ? scanned : std::min<uint64_t>(*known.begin(), scanned);
    return static_cast<uint32_t>(std::min<uint64_t>(lowest, UINT32_MAX));
  }
  // Takes the word of the file's last writer that no entry below from is
  // free.
  void StartAt(uint32_t from) {
    known.clear();
    scanned = from;
  }
};

class Fat final : public ChainLinks {
 public:
  // Reads the DIFAT; fails with STG_E_DOCFILECORRUPT when it is damaged.
  Fat(PagedFile& file, Header& header);
  // The same, but takes the table's sectors from earlier, the table of an
  // earlier state of the file whose pages listed changed since, when the
  // header and the DIFAT sectors still list the same ones.
  Fat(PagedFile& file, Header& header, const Fat& earlier, const std::vector<uint64_t>& changed_pages);

  // Continues with the pages and header of a later session on the file.
  void Rebind(PagedFile& file, Header& header) {
    file_ = &file;
    header_ = &header;
    walked_index_ = kNoTableSector;
  }

  uint32_t Next(uint32_t sector) override;
  void SetNext(uint32_t sector, uint32_t next) override;
  uint32_t Limit() override;

  // A free sector, now marked end of chain and zero-filled.
  uint32_t Allocate();
  void Free(uint32_t sector);
  void FreeChain(Chain& chain);
  FreeSpace& free_space() { return free_; }

  // The groups of sectors (Chain::kGroupSectors each) whose entries may
  // differ from those of an earlier state of the table, where the pages
  // listed changed since; none when the table's sectors moved.
  std::optional<std::vector<uint32_t>> ChangedGroups(const Fat& earlier, const std::vector<uint64_t>& changed_pages) const;

 private:
  uint32_t EntriesPerSector() const { return file_->PageSize() / 4; }
  uint64_t Coverage() const { return static_cast<uint64_t>(fat_sectors_.size()) * EntriesPerSector(); }
  void LoadDifat();
  bool ListsSameSectors(const Fat& earlier, const std::vector<uint64_t>& changed_pages);
  // A damaged file (STG_E_DOCFILECORRUPT) when a sector holds two tables.
  void RequireDistinctTableSectors() const;
  // A damaged file (STG_E_DOCFILECORRUPT) when a sector past its end is in
  // use.
  void RequireNothingPastTheEnd();
  bool ScanForFree(uint32_t* sector);
  void AddFatSector();
  void AddDifatSector(uint32_t sector);
  void Clear(uint32_t sector);

  PagedFile* file_;
  Header* header_;
  std::vector<uint32_t> fat_sectors_;    // where each FAT sector lies
  std::vector<uint32_t> difat_sectors_;  // the DIFAT chain
  FreeSpace free_;
  // A copy of the entries of the table sector Next read last, so that
  // following a chain whose sectors lie together looks its page up once.
  static constexpr uint32_t kNoTableSector = ~0u;
  uint32_t walked_index_ = kNoTableSector;
  std::vector<uint8_t> walked_entries_;
};

}  // namespace zrsched::cfb
