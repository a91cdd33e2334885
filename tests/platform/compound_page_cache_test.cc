// The cache of file pages, driven by random adds and erases past the point
// where it fills and empties, against a plain map of what it should hold:
// a page found must hold the bytes last put in it, whatever slots were
// given back and handed out again meanwhile.

#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/compound_file/page_cache.h"

namespace {

using zrsched::cfb::PageCache;

constexpr uint32_t kPageSize = 16;

void Fill(uint8_t* bytes, uint32_t stamp) {
  for (uint32_t i = 0; i < kPageSize; i += sizeof stamp) std::memcpy(bytes + i, &stamp, sizeof stamp);
}

void ExpectHolds(const PageCache& cache, const std::map<uint64_t, uint32_t>& expected,
                 const std::vector<uint64_t>& pages) {
  for (const uint64_t page : pages) {
    const uint8_t* found = cache.Find(page);
    const auto it = expected.find(page);
    ASSERT_EQ(found != nullptr, it != expected.end()) << "page " << page;
    if (!found) continue;
    uint8_t want[kPageSize];
    Fill(want, it->second);
    ASSERT_EQ(std::memcmp(found, want, kPageSize), 0) << "page " << page;
  }
  EXPECT_EQ(cache.size(), expected.size());
}

// Random adds, changes and erases of the given pages.
void DriveAgainstAMap(const std::vector<uint64_t>& pages, uint32_t steps) {
  PageCache cache(kPageSize);
  std::map<uint64_t, uint32_t> expected;
  std::mt19937 random(7);
  for (uint32_t step = 1; step <= steps; ++step) {
    const uint64_t page = pages[random() % pages.size()];
    switch (random() % 8) {
      case 0:
        cache.Erase(page);
        expected.erase(page);
        break;
      case 1:
        if (step % 1000 == 0) {
          cache.EraseFrom(page);
          expected.erase(expected.lower_bound(page), expected.end());
        }
        break;
      default:
        if (uint8_t* kept = cache.Find(page)) {
          Fill(kept, step);
        } else {
          const size_t before = cache.size();
          Fill(cache.Add(page), step);
          if (cache.size() == 1 && before != 0) expected.clear();  // it was full and emptied
        }
        expected[page] = step;
    }
    if (step % 1000 == 0 && pages.size() < 1000) ExpectHolds(cache, expected, pages);
  }
  ExpectHolds(cache, expected, pages);
  cache.Clear();
  ExpectHolds(cache, {}, pages);
}

// A hundred thousand pages in a row fill and empty the cache; a hundred
// pages scattered over a wide range crowd a small table, where searches run
// into each other and past its end.
TEST(PageCache, KeepsWhatWasPutThroughErasesAndEmptying) {
  std::vector<uint64_t> in_a_row(100'000);
  std::iota(in_a_row.begin(), in_a_row.end(), 0);
  std::vector<uint64_t> scattered(100);
  std::mt19937_64 random(11);
  for (uint64_t& page : scattered) page = random() % (uint64_t{1} << 40);
  DriveAgainstAMap(in_a_row, 300'000);
  DriveAgainstAMap(scattered, 300'000);
}

TEST(PageCache, FullCacheEmptiesWholeBeforeTakingANewPage) {
  PageCache cache(kPageSize);
  uint64_t page = 0;
  while (cache.size() == page) Fill(cache.Add(page++), 1);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_NE(cache.Find(page - 1), nullptr);
  EXPECT_EQ(cache.Find(0), nullptr);
  EXPECT_GT(page, 1000u);
}

}  // namespace
