#include "platform/posix/compound_file/page_cache.h"

#include <bit>

namespace zrsched::cfb {
namespace {

constexpr uint32_t kPagesKept = 65536;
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

uint8_t* PageCache::Find(uint64_t page) const {
  if (places_.empty()) return nullptr;
  const Place& place = places_[PlaceOf(page)];
  return place.slot != 0 ? SlotBytes(place.slot - 1) : nullptr;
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

uint32_t PageCache::TakeSlot() {
  if (!free_slots_.empty()) {
    const uint32_t slot = free_slots_.back();
    free_slots_.pop_back();
    return slot;
  }
  if (slots_used_ == slabs_.size() * kPagesPerSlab) {
    slabs_.push_back(std::make_unique_for_overwrite<uint8_t[]>(size_t{kPagesPerSlab} * page_size_));
  }
  return slots_used_++;
}

uint8_t* PageCache::Add(uint64_t page) {
  if (size_ >= kPagesKept) Clear();
  if ((size_ + 1) * 2 > places_.size()) Grow();
  const uint32_t slot = TakeSlot();
  places_[PlaceOf(page)] = Place{page, slot + 1};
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
  free_slots_.push_back(places_[hole].slot - 1);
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
  free_slots_.clear();
  slots_used_ = 0;
  size_ = 0;
}

}  // namespace zrsched::cfb
