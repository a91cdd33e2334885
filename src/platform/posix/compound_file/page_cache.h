#pragma once

// Copies of a file's pages, kept between reads and between sessions. A
// page is found through a table of (page, slot) pairs placed by a hash of
// the page number and searched from there (open addressing, at most half
// full), and the copies live in slabs that stay allocated when the cache is
// emptied: keeping a page costs neither an allocation of its own nor memory
// for pages not kept. A full cache is emptied whole.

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
  uint8_t* Find(uint64_t page) const;
  // Room for a copy of page, which must not be kept yet; its bytes are the
  // caller's to fill. A full cache is emptied first.
  uint8_t* Add(uint64_t page);
  // Forgets page, or every page from first on.
  void Erase(uint64_t page);
  void EraseFrom(uint64_t first);
  // Forgets every page; the slabs stay for the next ones.
  void Clear();

 private:
  struct Place {
    uint64_t page = 0;
    uint32_t slot = 0;  // the page's slot + 1, or 0 for an empty place
  };

  size_t Home(uint64_t page) const;
  // Where page is, or the empty place where the search for it ends.
  size_t PlaceOf(uint64_t page) const;
  void Grow();
  uint8_t* SlotBytes(uint32_t slot) const;
  uint32_t TakeSlot();

  uint32_t page_size_ = 0;
  std::vector<Place> places_;  // a power of two of them, or none
  std::vector<std::unique_ptr<uint8_t[]>> slabs_;
  std::vector<uint32_t> free_slots_;  // slots handed out and given back
  uint32_t slots_used_ = 0;           // slots handed out since the last Clear
  size_t size_ = 0;
};

}  // namespace zrsched::cfb
