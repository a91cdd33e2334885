#pragma once

// Copies of a file's pages, kept between reads and between sessions. A
// page is found through a table of (page, slot) pairs placed by a hash of
// the page number and searched from there (open addressing, at most half
// full), and the copies live in slabs that stay allocated: keeping a page
// costs neither an allocation of its own nor memory for pages not kept.
//
// The cache holds up to as many pages as the file has, within a bound of
// memory. When full, it drops pages by age, one at a time, sweeping the
// slots in a circle (a clock): a page added or found since the sweep last
// passed it is kept one more round, a page not used since goes. Pages that
// every read needs (the header, allocation table sectors, the directory's
// upper levels) thus stay, and a read that comes back to what it read
// before finds much of it, even over a file larger than the bound.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zrsched::cfb {

class PageCache {
 public:
  // At most this many bytes of copies per cache.
  static constexpr size_t kBoundBytes = size_t{16} << 20;

  PageCache() = default;
  explicit PageCache(uint32_t page_size) : page_size_(page_size), limit_(kBoundBytes / page_size) {}
  PageCache(PageCache&&) = default;
  PageCache& operator=(PageCache&&) = default;

  uint32_t PageSize() const { return page_size_; }
  size_t size() const { return size_; }
  // How many pages it keeps before dropping one.
  size_t Limit() const { return limit_; }

  // Sizes the cache for a file of file_pages pages: room for all of them,
  // within the bound; pages beyond the new limit are dropped by age.
  void FitTo(uint64_t file_pages);

  // The copy of page, or null when it is not kept. A page found is kept
  // one more round of the sweep.
  uint8_t* Find(uint64_t page) const;
  // Room for a copy of page, which must not be kept yet; its bytes are the
  // caller's to fill. A full cache drops its oldest page first.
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
  enum class SlotState : uint8_t { kFree, kUnused, kUsed };

  size_t Home(uint64_t page) const;
  // Where page is, or the empty place where the search for it ends.
  size_t PlaceOf(uint64_t page) const;
  void Grow();
  uint8_t* SlotBytes(uint32_t slot) const;
  uint32_t TakeSlot();
  // Drops the first page the sweep comes to that was not used since the
  // sweep last passed it.
  void DropOldest();

  uint32_t page_size_ = 0;
  size_t limit_ = 0;
  std::vector<Place> places_;  // a power of two of them, or none
  std::vector<std::unique_ptr<uint8_t[]>> slabs_;
  // Per slot handed out: the page it holds and whether it was used since
  // the sweep passed it. Finding a page marks it used, which changes no
  // page the cache holds.
  std::vector<uint64_t> slot_pages_;
  mutable std::vector<SlotState> slot_states_;
  std::vector<uint32_t> free_slots_;  // slots handed out and given back
  uint32_t slots_used_ = 0;           // slots handed out since the last Clear
  uint32_t hand_ = 0;                 // the slot the sweep looks at next
  size_t size_ = 0;
};

}  // namespace zrsched::cfb
