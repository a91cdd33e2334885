#pragma once

// The mini allocation table and the mini stream it describes: streams
// shorter than 4096 bytes live in 64-byte mini sectors inside one stream of
// regular sectors (the root entry's), linked through the mini FAT, itself a
// chain of regular sectors.

#include <cstdint>
#include <vector>

#include "platform/posix/compound_file/chain.h"
#include "platform/posix/compound_file/fat.h"

namespace zrsched::cfb {

class MiniFat final : public ChainLinks {
 public:
  MiniFat(PagedFile& file, Header& header, Fat& fat, uint32_t stream_start, uint64_t stream_size);

  void Rebind(PagedFile& file, Header& header, Fat& fat) {
    file_ = &file;
    header_ = &header;
    fat_ = &fat;
    table_.Rebind(&fat);
    stream_.Rebind(&fat);
  }

  uint32_t Next(uint32_t sector) override;
  void SetNext(uint32_t sector, uint32_t next) override;
  uint32_t Limit() override;

  // A free mini sector, marked end of chain and zero-filled; the mini stream
  // grows to hold it.
  uint32_t Allocate();
  void FreeChain(Chain& chain);
  FreeSpace& free_space() { return free_; }

  // Goes on from the chains of the table and the mini stream as an earlier
  // session walked them (see Chain::TakeWalkOf).
  void TakeWalkOf(MiniFat& earlier, const std::vector<uint32_t>& changed_groups) {
    table_.TakeWalkOf(earlier.table_, changed_groups);
    stream_.TakeWalkOf(earlier.stream_, changed_groups);
  }

  // The page and offset of a byte of the mini stream.
  void Locate(uint64_t stream_offset, uint64_t* page, uint32_t* offset);

  // The mini stream's first sector and size, which the root entry keeps.
  uint32_t StreamStart() const { return stream_.Start(); }
  uint64_t StreamSize() const { return stream_size_; }

 private:
  void Locate(Chain& chain, uint64_t offset, uint64_t* page, uint32_t* in_page);
  uint64_t Coverage();
  void AddTableSector();
  void GrowStreamTo(uint64_t size);

  PagedFile* file_;
  Header* header_;
  Fat* fat_;
  Chain table_;
  Chain stream_;
  uint64_t stream_size_;
  FreeSpace free_;
};

}  // namespace zrsched::cfb
