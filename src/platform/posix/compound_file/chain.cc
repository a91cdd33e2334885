#include "platform/posix/compound_file/chain.h"

#include <algorithm>

#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb {
namespace {

constexpr uint32_t kNotInChain = ~0u;

}  // namespace

Chain::Chain(ChainLinks* links, uint32_t start, uint64_t length, Walk walk)
    : links_(links), start_(start), length_(length), walk_(walk) {
  if (length == 0 || (length == kUnknownLength && start == kEndOfChain)) {
    length_ = 0;
    ended_ = true;
  }
}

// A whole chain needs no loop guard any more: sectors appended later come
// from the free ones. A walk that a later session may take over keeps its
// map, for that session goes on along links another process wrote.
void Chain::End() {
  ended_ = true;
  if (walk_ == Walk::kThisSession) passed_ = {};
}

// Whether the chain already passed sector. A short chain is searched; a
// long one (the directory, a large stream) keeps a map of its sectors, so
// that the guard costs neither an allocation per link nor a search.
bool Chain::Passed(uint32_t sector) {
  if (sectors_.size() < kSearched) return std::find(sectors_.begin(), sectors_.end(), sector) != sectors_.end();
  if (passed_.empty()) {
    passed_.resize(links_->Limit());
    for (uint32_t passed : sectors_) passed_[passed] = true;
  }
  const bool passed = sector < passed_.size() && passed_[sector];
  Mark(sector);
  return passed;
}

// Enters sector in the map of the chain's sectors, once there is one.
void Chain::Mark(uint32_t sector) {
  if (passed_.empty()) return;
  if (sector >= passed_.size()) passed_.resize(sector + 1ull);
  passed_[sector] = true;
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
  Mark(sector);
  length_ = n + 1;
}

void Chain::Add(uint32_t sector) {
  if (walk_ == Walk::kThisSession) {
    sectors_.push_back(sector);
    return;
  }
  if (sectors_.empty()) ReserveForWalk();
  const uint32_t group = sector / kGroupSectors;
  if (group >= first_in_group_.size()) {
    first_in_group_.resize(group + 1ull, kNotInChain);
    last_in_group_.resize(group + 1ull, kNotInChain);
  }
  const auto position = static_cast<uint32_t>(sectors_.size());
  if (first_in_group_[group] == kNotInChain) first_in_group_[group] = position;
  last_in_group_[group] = position;
  sectors_.push_back(sector);
}

// A chain walked for later sessions is mostly walked whole: room for as
// many sectors as the table holds (up to a bound, for a damaged file can
// claim any size), so that growing seldom copies it.
void Chain::ReserveForWalk() {
  constexpr uint64_t kReservedSectors = uint64_t{1} << 20;
  const uint64_t limit = std::min<uint64_t>(links_->Limit(), kReservedSectors);
  sectors_.reserve(std::min(length_, limit));
  first_in_group_.reserve(limit / kGroupSectors + 1);
  last_in_group_.reserve(limit / kGroupSectors + 1);
}

// How many of this chain's walked sectors are still its first ones, given
// that only the links of sectors in changed_groups may differ; and whether
// the last one still ends it.
uint64_t Chain::UnchangedPrefix(const std::vector<uint32_t>& changed_groups, bool* end_unchanged) {
  uint64_t kept = sectors_.size();
  *end_unchanged = ended_;
  for (uint32_t group : changed_groups) {
    if (group >= first_in_group_.size() || first_in_group_[group] == kNotInChain) continue;
    for (uint64_t i = first_in_group_[group]; i <= last_in_group_[group] && i < kept; ++i) {
      if (sectors_[i] / kGroupSectors != group) continue;
      const uint32_t next = links_->Next(sectors_[i]);
      if (i + 1 < sectors_.size() ? next != sectors_[i + 1] : next != kEndOfChain) {
        *end_unchanged = false;
        kept = i + 1;
      }
    }
  }
  return kept;
}

void Chain::TakeWalkOf(Chain& earlier, const std::vector<uint32_t>& changed_groups) {
  if (earlier.walk_ != Walk::kTakenOver || earlier.start_ != start_ || earlier.sectors_.size() <= sectors_.size()) {
    return;
  }
  earlier.links_ = links_;
  bool end_unchanged = false;
  const uint64_t kept = std::min(earlier.UnchangedPrefix(changed_groups, &end_unchanged), length_);
  sectors_ = std::move(earlier.sectors_);
  passed_ = kept < kSearched ? std::vector<bool>() : std::move(earlier.passed_);
  for (uint64_t i = kept; i < sectors_.size() && !passed_.empty(); ++i) passed_[sectors_[i]] = false;
  sectors_.resize(kept);
  first_in_group_ = std::move(earlier.first_in_group_);
  last_in_group_ = std::move(earlier.last_in_group_);
  for (size_t group = 0; group < first_in_group_.size(); ++group) {
    if (first_in_group_[group] == kNotInChain) continue;
    if (first_in_group_[group] >= kept) {
      first_in_group_[group] = last_in_group_[group] = kNotInChain;
    } else {
      last_in_group_[group] = std::min<uint32_t>(last_in_group_[group], static_cast<uint32_t>(kept - 1));
    }
  }
  // The end marker is the last sector's entry: still there when that
  // sector was kept and its entry did not change.
  if (length_ == kUnknownLength && end_unchanged && kept == sectors_.size()) length_ = kept;
  ended_ = false;
  if (kept == length_) End();
  earlier = Chain();
}

}  // namespace zrsched::cfb
