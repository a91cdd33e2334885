// The cache of file pages, driven by random adds and erases past the point
// where it fills and empties, against a plain map of what it should hold:
// a page found must hold the bytes last put in it, whatever slots were
// given back and handed out again meanwhile.

#include <cstring>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "platform/posix/cfb_page_cache.h"

namespace {

using zrsched::cfb::PageCache;

constexpr uint32_t kPageSize = 16;

void Fill(uint8_t* bytes, uint32_t stamp) {
  for (uint32_t i = 0; i < kPageSize; i += sizeof stamp) std::memcpy(bytes + i, &stamp, sizeof stamp);
}

void ExpectHolds(const PageCache& cache, const std::map<uint64_t, uint32_t>& expected, uint64_t pages) {
  for (uint64_t page = 0; page < pages; ++page) {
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

TEST(PageCache, KeepsWhatWasPutThroughErasesAndEmptying) {
  constexpr uint64_t kPages = 100'000;
  PageCache cache(kPageSize);
  std::map<uint64_t, uint32_t> expected;
  std::mt19937 random(7);
  for (uint32_t step = 1; step <= 300'000; ++step) {
    const uint64_t page = random() % kPages;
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
    if (step % 50'000 == 0) ExpectHolds(cache, expected, kPages);
  }
  ExpectHolds(cache, expected, kPages);
  cache.Clear();
  ExpectHolds(cache, {}, kPages);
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
