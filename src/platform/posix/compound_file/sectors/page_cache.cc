#include "platform/posix/compound_file/sectors/page_cache.h"

#include <algorithm>
#include <bit>

namespace zrsched::cfb {
namespace {

constexpr uint32_t kPagesPerSlab = 64;
constexpr size_t kFirstPlaces = 256;

}  // namespace

size_t PageCache::Home(uint64_t page) const {
  const int bits = std::countr_zero(places_.size());
  return static_cast<size_t>((page * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

size_t PageCache::PlaceOf(uint64_t page) const {
  const size_t mask = places_.size() - 1;
  size_t at = Home(page);
  while (places_[at].slot != 0 && places_[at].page != page) at = (at + 1) & mask;
  return at;
}

void PageCache::FitTo(uint64_t file_pages) {
  limit_ = static_cast<size_t>(std::clamp<uint64_t>(file_pages, 1, kBoundBytes / page_size_));
  while (size_ > limit_) DropOldest();
}

uint8_t* PageCache::Find(uint64_t page) const {
  if (places_.empty()) return nullptr;
  const Place& place = places_[PlaceOf(page)];
  if (place.slot == 0) return nullptr;
  slot_states_[place.slot - 1] = SlotState::kUsed;
  return SlotBytes(place.slot - 1);
}

// The larger table is made before anything changes, so that a cache left
// without memory stays as it was.
void PageCache::Grow() {
  std::vector<Place> grown(places_.empty() ? kFirstPlaces : places_.size() * 2);
  places_.swap(grown);
  for (const Place& place : grown) {
    if (place.slot != 0) places_[PlaceOf(place.page)] = place;
  }
}

uint8_t* PageCache::SlotBytes(uint32_t slot) const {
  return slabs_[slot / kPagesPerSlab].get() + size_t{slot % kPagesPerSlab} * page_size_;
}

// A new slab comes with the records of its slots, made first: a slab
// refused for want of memory leaves records no sweep looks at.
uint32_t PageCache::TakeSlot() {
  if (!free_slots_.empty()) {
    const uint32_t slot = free_slots_.back();
    free_slots_.pop_back();
    return slot;
  }
  if (slots_used_ == slabs_.size() * kPagesPerSlab) {
    const size_t slots = (slabs_.size() + 1) * kPagesPerSlab;
    slot_pages_.resize(slots);
    slot_states_.resize(slots, SlotState::kFree);
    slabs_.push_back(std::make_unique_for_overwrite<uint8_t[]>(size_t{kPagesPerSlab} * page_size_));
  }
  return slots_used_++;
}

void PageCache::DropOldest() {
  for (;;) {
    const uint32_t slot = hand_;
    hand_ = (hand_ + 1) % slots_used_;
    switch (slot_states_[slot]) {
      case SlotState::kFree: break;
      case SlotState::kUsed: slot_states_[slot] = SlotState::kUnused; break;
      case SlotState::kUnused: return Erase(slot_pages_[slot]);
    }
  }
}

// A page added counts as used: it stays until the sweep has passed it once.
uint8_t* PageCache::Add(uint64_t page) {
  if (size_ >= limit_) DropOldest();
  if ((size_ + 1) * 2 > places_.size()) Grow();
  const uint32_t slot = TakeSlot();
  places_[PlaceOf(page)] = Place{page, slot + 1};
  slot_pages_[slot] = page;
  slot_states_[slot] = SlotState::kUsed;
  ++size_;
  return SlotBytes(slot);
}

// The places after the erased one, up to the next empty place, move back
// where that shortens their search, so that no search stops early.
void PageCache::Erase(uint64_t page) {
  if (places_.empty()) return;
  const size_t mask = places_.size() - 1;
  size_t hole = PlaceOf(page);
  if (places_[hole].slot == 0) return;
  const uint32_t slot = places_[hole].slot - 1;
  free_slots_.push_back(slot);
  slot_states_[slot] = SlotState::kFree;
  --size_;
  for (size_t at = (hole + 1) & mask; places_[at].slot != 0; at = (at + 1) & mask) {
    const size_t home = Home(places_[at].page);
    // Whether home lies cyclically in (hole, at]: then the place stays.
    const bool stays = hole < at ? hole < home && home <= at : hole < home || home <= at;
    if (stays) continue;
    places_[hole] = places_[at];
    hole = at;
  }
  places_[hole] = Place{};
}

void PageCache::EraseFrom(uint64_t first) {
  std::vector<uint64_t> erased;
  for (const Place& place : places_) {
    if (place.slot != 0 && place.page >= first) erased.push_back(place.page);
  }
  for (const uint64_t page : erased) Erase(page);
}

void PageCache::Clear() {
  places_.clear();
  std::fill(slot_states_.begin(), slot_states_.end(), SlotState::kFree);
  free_slots_.clear();
  slots_used_ = 0;
  hand_ = 0;
  size_ = 0;
}

}  // namespace zrsched::cfb
