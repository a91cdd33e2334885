#include "platform/posix/cfb_chain.h"

#include <algorithm>

#include "platform/posix/cfb_format.h"

namespace zrsched::cfb {
namespace {

constexpr uint32_t kNotInChain = ~0u;

}  // namespace

Chain::Chain(ChainLinks* links, uint32_t start, uint64_t length) : links_(links), start_(start), length_(length) {
  if (length == 0 || (length == kUnknownLength && start == kEndOfChain)) {
    length_ = 0;
    ended_ = true;
  }
}

// A whole chain needs no loop guard any more: sectors appended later come
// from the free ones.
void Chain::End() {
  ended_ = true;
  passed_ = {};
}

// Whether the chain already passed sector. A short chain is searched; a
// long one (the directory, a large stream) keeps a map of its sectors, so
// that the guard costs neither an allocation per link nor a search.
bool Chain::Passed(uint32_t sector) {
  constexpr size_t kSearched = 64;
  if (sectors_.size() < kSearched) return std::find(sectors_.begin(), sectors_.end(), sector) != sectors_.end();
  if (passed_.empty()) {
    passed_.resize(links_->Limit());
    for (uint32_t passed : sectors_) passed_[passed] = true;
  }
  if (sector >= passed_.size()) passed_.resize(sector + 1ull);
  const bool passed = passed_[sector];
  passed_[sector] = true;
  return passed;
}

// Follows one more link; false at the end of the chain.
bool Chain::WalkOne() {
  if (ended_) return false;
  uint32_t next = sectors_.empty() ? start_ : links_->Next(sectors_.back());
  if (next == kEndOfChain && length_ == kUnknownLength) {
    length_ = sectors_.size();
    End();
    return false;
  }
  if (next >= links_->Limit() || next > kMaxRegularSector || Passed(next)) Corrupt();
  Add(next);
  if (sectors_.size() == length_) End();
  return true;
}

uint32_t Chain::At(uint64_t index) {
  while (index >= sectors_.size()) {
    if (!WalkOne()) Corrupt();
  }
  return sectors_[index];
}

bool Chain::Has(uint64_t index) {
  while (index >= sectors_.size()) {
    if (!WalkOne()) return false;
  }
  return true;
}

uint64_t Chain::Length() {
  while (WalkOne()) {
  }
  return length_;
}

void Chain::Append(uint32_t sector) {
  uint64_t n = Length();
  if (n == 0) {
    start_ = sector;
  } else {
    links_->SetNext(sectors_.back(), sector);
  }
  Add(sector);
  length_ = n + 1;
}

void Chain::Add(uint32_t sector) {
  const uint32_t group = sector / kGroupSectors;
  if (group >= first_in_group_.size()) first_in_group_.resize(group + 1ull, kNotInChain);
  if (first_in_group_[group] == kNotInChain) first_in_group_[group] = static_cast<uint32_t>(sectors_.size());
  sectors_.push_back(sector);
}

void Chain::TakeWalkOf(Chain& earlier, const std::vector<uint32_t>& changed_groups) {
  if (earlier.start_ != start_ || earlier.sectors_.size() <= sectors_.size()) return;
  const uint64_t walked = earlier.sectors_.size();
  uint64_t kept = walked;
  for (uint32_t group : changed_groups) {
    if (group < earlier.first_in_group_.size() && earlier.first_in_group_[group] != kNotInChain) {
      kept = std::min<uint64_t>(kept, earlier.first_in_group_[group] + 1ull);
    }
  }
  kept = std::min(kept, length_);
  sectors_ = std::move(earlier.sectors_);
  sectors_.resize(kept);
  first_in_group_ = std::move(earlier.first_in_group_);
  for (uint32_t& first : first_in_group_) {
    if (first != kNotInChain && first >= kept) first = kNotInChain;
  }
  passed_ = {};
  // The end marker is the last sector's entry: still there when that
  // sector was kept.
  if (length_ == kUnknownLength && earlier.ended_ && kept == walked) length_ = kept;
  ended_ = false;
  if (kept == length_) End();
  earlier = Chain();
}

}  // namespace zrsched::cfb
