#pragma once

// The directory: every entry of the file, numbered from 0 (the root), kept
// in the directory's chain of sectors. Entries are read as they are asked
// for; freed entries are reused before the directory grows.

#include <cstdint>
#include <vector>

#include "platform/posix/compound_file/chain.h"
#include "platform/posix/compound_file/directory_entry.h"
#include "platform/posix/compound_file/fat.h"
#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb {

class Directory {
 public:
  Directory(PagedFile& file, Header& header, Fat& fat);

  void Rebind(PagedFile& file, Header& header, Fat& fat) {
    file_ = &file;
    header_ = &header;
    fat_ = &fat;
    chain_.Rebind(&fat);
  }

  // Fails with STG_E_DOCFILECORRUPT for an id the directory does not hold.
  DirectoryEntry Get(uint32_t id);
  void Put(uint32_t id, const DirectoryEntry& entry);
  // An unused entry, reserved for the caller, who then Puts it.
  uint32_t Allocate();
  // The entry becomes unused.
  void Release(uint32_t id);
  FreeSpace& free_space() { return free_; }

  // Goes on from the directory's chain as an earlier session walked it
  // (see Chain::TakeWalkOf).
  void TakeWalkOf(Directory& earlier, const std::vector<uint32_t>& changed_groups) {
    chain_.TakeWalkOf(earlier.chain_, changed_groups);
  }

 private:
  uint32_t EntriesPerSector() const { return file_->PageSize() / kEntrySize; }
  void Locate(uint32_t id, uint64_t* page, uint32_t* offset);
  uint32_t AddSector();

  PagedFile* file_;
  Header* header_;
  Fat* fat_;
  Chain chain_;
  FreeSpace free_;
};

}  // namespace zrsched::cfb
