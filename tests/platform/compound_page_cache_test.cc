// The cache of file pages: which pages a full cache drops (a table of
// short scripts), how it is sized from the file, and random adds, changes
// and erases against a plain map of what it may hold: a page found must
// hold the bytes last put in it, whatever slots were dropped, given back
// and handed out again meanwhile.

#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/compound_file/sectors/page_cache.h"

namespace {

using zrsched::cfb::PageCache;

constexpr uint32_t kPageSize = 16;

void Fill(uint8_t* bytes, uint32_t stamp) {
  for (uint32_t i = 0; i < kPageSize; i += sizeof stamp) std::memcpy(bytes + i, &stamp, sizeof stamp);
}

bool Holds(const uint8_t* bytes, uint32_t stamp) {
  uint8_t want[kPageSize];
  Fill(want, stamp);
  return std::memcmp(bytes, want, kPageSize) == 0;
}

// One step of a script: add a page, find it (which keeps it one more round
// of the sweep), erase it, or size the cache for a file of that many pages.
struct Step {
  enum Kind { kAdd, kFind, kErase, kFitTo } kind;
  uint64_t page;
};

struct EvictionCase {
  const char* name;
  uint64_t file_pages;
  std::vector<Step> steps;
  std::vector<uint64_t> kept;     // in the cache at the end
  std::vector<uint64_t> dropped;  // added, and no longer there
};

Step Add(uint64_t page) { return {Step::kAdd, page}; }
Step Find(uint64_t page) { return {Step::kFind, page}; }
Step Erase(uint64_t page) { return {Step::kErase, page}; }
Step FitTo(uint64_t pages) { return {Step::kFitTo, pages}; }

TEST(PageCache, FullCacheDropsOnePageNotUsedSinceTheSweepPassedIt) {
  const EvictionCase cases[] = {
      {"fills up to the file's size without dropping", 4, {Add(1), Add(2), Add(3), Add(4)}, {1, 2, 3, 4}, {}},
      {"drops the first page added when none was used since", 3, {Add(1), Add(2), Add(3), Add(4)}, {2, 3, 4}, {1}},
      {"is never emptied whole", 3, {Add(1), Add(2), Add(3), Add(4), Add(5), Add(6), Add(7)}, {5, 6, 7}, {1, 2, 3, 4}},
      {"drops the next page the sweep comes to", 3, {Add(1), Add(2), Add(3), Add(4), Add(5)}, {3, 4, 5}, {1, 2}},
      {"keeps that page one more round when it was found since",
       3,
       {Add(1), Add(2), Add(3), Add(4), Find(2), Add(5)},
       {2, 4, 5},
       {1, 3}},
      {"drops a page found again once the sweep passed it",
       2,
       {Add(1), Add(2), Add(3), Find(2), Add(4)},
       {3, 4},
       {1, 2}},
      {"takes a slot given back before dropping anything",
       3,
       {Add(1), Add(2), Add(3), Erase(2), Add(4)},
       {1, 3, 4},
       {2}},
      {"sweeps over a slot given back and taken again",
       3,
       {Add(1), Add(2), Add(3), Erase(2), Add(4), Add(5)},
       {3, 4, 5},
       {1, 2}},
      {"drops down to the size of a smaller file, past slots given back",
       4,
       {Add(1), Add(2), Add(3), Add(4), Erase(1), FitTo(2)},
       {3, 4},
       {1, 2}},
      {"keeps more once sized for a larger file", 2, {Add(1), Add(2), FitTo(4), Add(3), Add(4)}, {1, 2, 3, 4}, {}},
  };
  for (const EvictionCase& c : cases) {
    SCOPED_TRACE(c.name);
    PageCache cache(kPageSize);
    cache.FitTo(c.file_pages);
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kAdd: Fill(cache.Add(step.page), static_cast<uint32_t>(step.page)); break;
        case Step::kFind: ASSERT_NE(cache.Find(step.page), nullptr) << step.page; break;
        case Step::kErase: cache.Erase(step.page); break;
        case Step::kFitTo: cache.FitTo(step.page); break;
      }
    }
    for (const uint64_t page : c.kept) {
      const uint8_t* bytes = cache.Find(page);
      ASSERT_NE(bytes, nullptr) << page;
      EXPECT_TRUE(Holds(bytes, static_cast<uint32_t>(page))) << page;
    }
    for (const uint64_t page : c.dropped) EXPECT_EQ(cache.Find(page), nullptr) << page;
    EXPECT_EQ(cache.size(), c.kept.size());
  }
}

// Room for the whole file, within a bound of memory, whatever the page
// size: a file of 4 KiB sectors keeps fewer of them than one of 512 bytes.
TEST(PageCache, SizedFromTheFileWithinTheMemoryBound) {
  struct Case {
    uint32_t page_size;
    uint64_t file_pages;
    size_t limit;
  } const cases[] = {
      {512, 0, 1},
      {512, 10, 10},
      {512, 105'207, 32'768},
      {4096, 10, 10},
      {4096, 105'207, 4'096},
      {512, uint64_t{1} << 40, 32'768},
  };
  for (const Case& c : cases) {
    PageCache cache(c.page_size);
    cache.FitTo(c.file_pages);
    EXPECT_EQ(cache.Limit(), c.limit) << c.page_size << " x " << c.file_pages;
    EXPECT_LE(cache.Limit() * c.page_size, PageCache::kBoundBytes);
  }
}

// Random adds, changes and erases of the given pages in a cache sized for
// a file of limit pages. A page it no longer holds was dropped for room;
// a page it holds has the bytes last put in it.
void DriveAgainstAMap(const std::vector<uint64_t>& pages, size_t limit, uint32_t steps) {
  PageCache cache(kPageSize);
  cache.FitTo(limit);
  std::map<uint64_t, uint32_t> put;  // what the cache may hold
  std::mt19937 random(7);
  auto check = [&] {
    for (const uint64_t page : pages) {
      const uint8_t* found = cache.Find(page);
      const auto it = put.find(page);
      if (!found) {
        if (it != put.end()) put.erase(it);  // dropped for room
        continue;
      }
      ASSERT_NE(it, put.end()) << "page " << page << " was never put or was erased";
      ASSERT_TRUE(Holds(found, it->second)) << "page " << page;
    }
    ASSERT_EQ(cache.size(), put.size());
    ASSERT_LE(cache.size(), limit);
  };
  for (uint32_t step = 1; step <= steps; ++step) {
    const uint64_t page = pages[random() % pages.size()];
    switch (random() % 8) {
      case 0:
        cache.Erase(page);
        put.erase(page);
        break;
      case 1:
        if (step % 1000 == 0) {
          cache.EraseFrom(page);
          put.erase(put.lower_bound(page), put.end());
        }
        break;
      default:
        if (uint8_t* kept = cache.Find(page)) {
          Fill(kept, step);
        } else {
          Fill(cache.Add(page), step);
        }
        put[page] = step;
    }
    if (step % 1000 == 0 && pages.size() < 1000) check();
    ASSERT_LE(cache.size(), limit);
  }
  check();
  // Most of the pages put last are still there: dropping is one page at a
  // time, never the whole cache.
  EXPECT_GE(cache.size(), std::min(limit, pages.size()) / 2);
  cache.Clear();
  check();
  EXPECT_EQ(cache.size(), 0u);
}

// A hundred thousand pages in a row overflow a cache of a thousand; a
// hundred pages scattered over a wide range crowd a small table, where
// searches run into each other and past its end, with and without room for
// all of them.
TEST(PageCache, KeepsWhatWasPutThroughDropsAndErases) {
  std::vector<uint64_t> in_a_row(100'000);
  std::iota(in_a_row.begin(), in_a_row.end(), 0);
  std::vector<uint64_t> scattered(100);
  std::mt19937_64 random(11);
  for (uint64_t& page : scattered) page = random() % (uint64_t{1} << 40);
  DriveAgainstAMap(in_a_row, 1000, 300'000);
  DriveAgainstAMap(scattered, 64, 300'000);
  DriveAgainstAMap(scattered, 1000, 300'000);
}

}  // namespace
