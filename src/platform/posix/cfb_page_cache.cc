/*
 * Slots are numbered across slabs of 64 pages each; an erased page returns its slot to a free list
 * that TakeSlot drains before handing out fresh slots, and Clear forgets the table and free list
 * while the slabs stay allocated.
 */
#include "platform/posix/cfb_page_cache.h"

#include <algorithm>

namespace zrsched::cfb {
namespace {

constexpr uint32_t kPagesKept = 65536;
constexpr uint32_t kPagesPerSlab = 64;

}  // namespace

uint8_t* PageCache::SlotBytes(uint32_t slot) const {
  // For example, slot 70 lies in slab 1, at six page sizes from its start.
  return slabs_[slot / kPagesPerSlab].get() + size_t{slot % kPagesPerSlab} * page_size_;
}

uint32_t PageCache::TakeSlot() {
  if (!free_slots_.empty()) {
    const uint32_t slot = free_slots_.back();
    free_slots_.pop_back();
    return slot;
  }
  // A slab is added only once every slot of the existing slabs was handed out; after Clear, those
  // slabs are filled again first.
  if (slots_used_ == slabs_.size() * kPagesPerSlab) {
    slabs_.push_back(std::make_unique_for_overwrite<uint8_t[]>(size_t{kPagesPerSlab} * page_size_));
  }
  return slots_used_++;
}

uint8_t* PageCache::Add(uint64_t page) {
  if (size_ >= kPagesKept) Clear();
  if (page >= slot_of_.size()) slot_of_.resize(page + 1, 0);
  const uint32_t slot = TakeSlot();
  slot_of_[page] = slot + 1;
  ++size_;
  return SlotBytes(slot);
}

void PageCache::Erase(uint64_t page) {
  if (page >= slot_of_.size() || slot_of_[page] == 0) return;
  free_slots_.push_back(slot_of_[page] - 1);
  slot_of_[page] = 0;
  --size_;
}

void PageCache::EraseFrom(uint64_t first) {
  for (uint64_t page = first; page < slot_of_.size(); ++page) Erase(page);
  slot_of_.resize(std::min<uint64_t>(first, slot_of_.size()));
}

void PageCache::Clear() {
  slot_of_.clear();
  free_slots_.clear();
  slots_used_ = 0;
  size_ = 0;
}

}  // namespace zrsched::cfb
