#pragma once

// Copies of a file's pages, kept between reads and between sessions. A
// page is found by its number in one step, through a table indexed by page
// number, and the copies live in slabs that stay allocated when the cache
// is emptied: keeping a page costs neither a hash lookup nor an allocation
// of its own. A full cache is emptied whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zrsched::cfb {

class PageCache {
 public:
  PageCache() = default;
  explicit PageCache(uint32_t page_size) : page_size_(page_size) {}
  PageCache(PageCache&&) = default;
  PageCache& operator=(PageCache&&) = default;

  uint32_t PageSize() const { return page_size_; }
  size_t size() const { return size_; }

  // The copy of page, or null when it is not kept.
  uint8_t* Find(uint64_t page) const {
    return page < slot_of_.size() && slot_of_[page] != 0 ? SlotBytes(slot_of_[page] - 1) : nullptr;
  }
  // Room for a copy of page, which must not be kept yet; its bytes are the
  // caller's to fill. A full cache is emptied first.
  uint8_t* Add(uint64_t page);
  // Forgets page, or every page from first on.
  void Erase(uint64_t page);
  void EraseFrom(uint64_t first);
  // Forgets every page; the slabs stay for the next ones.
  void Clear();

 private:
  uint8_t* SlotBytes(uint32_t slot) const;
  uint32_t TakeSlot();

  uint32_t page_size_ = 0;
  std::vector<uint32_t> slot_of_;  // by page: its slot + 1, or 0
  std::vector<std::unique_ptr<uint8_t[]>> slabs_;
  std::vector<uint32_t> free_slots_;  // slots handed out and given back
  uint32_t slots_used_ = 0;           // slots handed out since the last Clear
  size_t size_ = 0;
};

}  // namespace zrsched::cfb
