#pragma once

// A chain of sectors as an allocation table links them: walked on demand,
// one link at a time, so that reaching position n costs n links once and
// nothing afterwards. A link outside the table, a chain that ends early or
// one that comes back to a sector it already passed is a damaged file.

#include <cstdint>
#include <vector>

namespace zrsched::cfb {

// The links of an allocation table (the FAT or the mini FAT).
class ChainLinks {
 public:
  // The entry of a sector: the next sector or a marker. Fails with
  // STG_E_DOCFILECORRUPT for a sector the table does not hold.
  virtual uint32_t Next(uint32_t sector) = 0;
  virtual void SetNext(uint32_t sector, uint32_t next) = 0;
  // Sector numbers below this name existing sectors.
  virtual uint32_t Limit() = 0;

 protected:
  ~ChainLinks() = default;
};

class Chain {
 public:
  static constexpr uint64_t kUnknownLength = ~0ull;
  // Sector numbers are grouped by this many to tell where a chain's links
  // lie in its table.
  static constexpr uint32_t kGroupSectors = 128;

  // A chain whose walk a later session may take over (see TakeWalkOf)
  // keeps where its sectors lie in the table; others need not.
  enum class Walk { kThisSession, kTakenOver };

  Chain() = default;
  // length: the sectors the chain must have, or kUnknownLength to follow it
  // to its end marker.
  Chain(ChainLinks* links, uint32_t start, uint64_t length, Walk walk = Walk::kThisSession);

  uint32_t Start() const { return start_; }
  // Points the chain at the links of another session on the same file.
  void Rebind(ChainLinks* links) { links_ = links; }
  // The sector at position index; fails when the chain is shorter.
  uint32_t At(uint64_t index);
  // Whether the chain reaches position index.
  bool Has(uint64_t index);
  uint64_t Length();

  // Links sector (already marked end of chain) after the last one.
  void Append(uint32_t sector);

  // Goes on from an earlier walk of the same chain over an earlier state of
  // its table, where the table entries of the sectors in changed_groups may
  // differ since: the links of those sectors are read again, the sectors up
  // to the first link that changed stay the chain's (that one included, as
  // the link to it is unchanged), and the walk continues from there.
  // earlier is left empty. Both must be kTakenOver chains.
  void TakeWalkOf(Chain& earlier, const std::vector<uint32_t>& changed_groups);
  // Calls fn with each sector of the chain, in order.
  template <typename FreeFn>
  void ForEach(FreeFn&& fn) {
    uint64_t n = Length();
    for (uint64_t i = 0; i < n; ++i) fn(At(i));
  }

 private:
  // Chains shorter than this are searched for a sector already passed.
  static constexpr uint64_t kSearched = 64;

  bool WalkOne();
  uint64_t UnchangedPrefix(const std::vector<uint32_t>& changed_groups, bool* end_unchanged);
  bool Passed(uint32_t sector);
  void Mark(uint32_t sector);
  void End();
  void Add(uint32_t sector);
  void ReserveForWalk();

  ChainLinks* links_ = nullptr;
  uint32_t start_ = 0;
  uint64_t length_ = kUnknownLength;
  bool ended_ = false;  // the end was reached (length_ is then known)
  Walk walk_ = Walk::kThisSession;
  std::vector<uint32_t> sectors_;
  std::vector<bool> passed_;  // of a long chain being walked: the sectors in it
  // By group of sector numbers, the first and the last position of the
  // chain in it.
  std::vector<uint32_t> first_in_group_;
  std::vector<uint32_t> last_in_group_;
};

}  // namespace zrsched::cfb
