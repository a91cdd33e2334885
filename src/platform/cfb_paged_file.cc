/*
 * Caches the pages of a file and keeps every change in memory until Flush. Reads go through Load,
 * which fills the clean map from disk; the first Write to a page moves a private copy into the
 * dirty map. Flush journals the original bytes of each dirty page that existed at the start,
 * writes the dirty pages, syncs the file and turns them clean. Commit then removes the journal;
 * Discard drops both maps and rolls the file back.
 */
#include "platform/cfb_paged_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/cfb_file_io.h"
#include "platform/cfb_format.h"

namespace zrsched::cfb {
namespace {

// The clean map is emptied wholesale, not entry by entry, once it reaches this count.
constexpr size_t kCleanPagesKept = 16384;
constexpr size_t kDirtyPagesBeforeFlush = 4096;
// With 512-byte pages a sequential miss reads 8 pages; with 4096-byte pages, 1.
constexpr uint64_t kReadAheadBytes = 4096;

}  // namespace

// The count rounds up: 1000 bytes of 512-byte pages make 2 pages.
PagedFile::PagedFile(int fd, const std::string& path, uint32_t page_size)
    : fd_(fd),
      page_size_(page_size),
      original_length_(FileLength(fd)),
      page_count_((original_length_ + page_size - 1) / page_size),
      journal_(path) {}

uint8_t* PagedFile::Cached(uint64_t page) {
  if (auto it = dirty_.find(page); it != dirty_.end()) return it->second.get();
  if (auto it = clean_.find(page); it != clean_.end()) return it->second.get();
  return nullptr;
}

// A miss right after the page of the previous miss reads the following
// pages too, with one call: the entries of one storage and the sectors of
// one chain mostly lie side by side. Scattered misses read one page each,
// so that they do not crowd the cache.
uint8_t* PagedFile::Load(uint64_t page) {
  if (uint8_t* bytes = Cached(page)) return bytes;
  // A page written past the old end is found in dirty_ above, so only pages never written reach
  // this check.
  if (page >= page_count_) Corrupt();
  if (clean_.size() >= kCleanPagesKept) clean_.clear();
  const uint64_t block = page == last_miss_ + 1 ? std::max<uint64_t>(1, kReadAheadBytes / page_size_) : 1;
  last_miss_ = page;
  const uint64_t first = page, count = std::min(block, page_count_ - first);
  std::vector<uint8_t> bytes(count * page_size_);
  size_t got = ReadAt(fd_, bytes.data(), bytes.size(), first * page_size_);
  // A short read at the file's end leaves zeros: writing page 5 of a 2-page file makes the count
  // 6, and pages 2 to 4 then load as zeros.
  std::memset(bytes.data() + got, 0, bytes.size() - got);
  for (uint64_t i = 0; i < count; ++i) {
    // Cached pages keep their entry, so a dirty page is never replaced by its older disk bytes.
    if (Cached(first + i)) continue;
    PageBytes copy(new uint8_t[page_size_]);
    std::memcpy(copy.get(), bytes.data() + i * page_size_, page_size_);
    clean_.emplace(first + i, std::move(copy));
  }
  return Cached(page);
}

void PagedFile::Read(uint64_t page, uint32_t offset, uint32_t size, void* out) {
  // offset + size must stay within one page.
  std::memcpy(out, Load(page) + offset, size);
}

void PagedFile::Write(uint64_t page, uint32_t offset, uint32_t size, const void* data) {
  ++write_count_;
  auto it = dirty_.find(page);
  if (it == dirty_.end()) {
    PageBytes bytes(new uint8_t[page_size_]);
    if (page < page_count_) {
      std::memcpy(bytes.get(), Load(page), page_size_);
      clean_.erase(page);
    } else {
      std::memset(bytes.get(), 0, page_size_);
      page_count_ = page + 1;
    }
    it = dirty_.emplace(page, std::move(bytes)).first;
  }
  std::memcpy(it->second.get() + offset, data, size);
  if (dirty_.size() >= kDirtyPagesBeforeFlush) Flush();
}

void PagedFile::Clear() {
  if (!journal_.Active()) journal_.Begin(fd_, original_length_, page_size_);
  std::vector<uint8_t> bytes(page_size_);
  uint64_t length = FileLength(fd_);
  // Only pages present both now and at the start need saving; play-back cuts anything past the
  // original length.
  for (uint64_t page = 0; page * page_size_ < std::min(length, original_length_); ++page) {
    if (!journaled_.insert(page).second) continue;
    size_t got = ReadAt(fd_, bytes.data(), page_size_, page * page_size_);
    std::memset(bytes.data() + got, 0, page_size_ - got);
    journal_.Add(page, bytes.data());
  }
  // The journal is synced before the truncation it protects.
  journal_.Sync();
  Truncate(fd_, 0);
  clean_.clear();
  dirty_.clear();
  page_count_ = 0;
}

void PagedFile::JournalOriginals() {
  if (!journal_.Active()) journal_.Begin(fd_, original_length_, page_size_);
  std::vector<uint8_t> original(page_size_);
  for (const auto& [page, bytes] : dirty_) {
    // journaled_ keeps only a page's first saved bytes, its originals; a later flush would read
    // bytes this session already wrote.
    if (page * page_size_ >= original_length_ || !journaled_.insert(page).second) continue;
    size_t got = ReadAt(fd_, original.data(), page_size_, page * page_size_);
    std::memset(original.data() + got, 0, page_size_ - got);
    journal_.Add(page, original.data());
  }
  journal_.Sync();
}

// Writes runs of consecutive pages with one call each.
void PagedFile::WriteDirtyPages() {
  std::vector<uint64_t> pages;
  pages.reserve(dirty_.size());
  for (const auto& entry : dirty_) pages.push_back(entry.first);
  std::sort(pages.begin(), pages.end());
  std::vector<uint8_t> run;
  for (size_t i = 0; i < pages.size();) {
    size_t j = i;
    run.clear();
    // A run ends at a gap in the page numbers or once it holds 1 MiB.
    while (j < pages.size() && pages[j] == pages[i] + (j - i) && run.size() < (1u << 20)) {
      const uint8_t* bytes = dirty_[pages[j]].get();
      run.insert(run.end(), bytes, bytes + page_size_);
      ++j;
    }
    WriteAt(fd_, run.data(), run.size(), pages[i] * page_size_);
    i = j;
  }
}

void PagedFile::Flush() {
  if (dirty_.empty()) return;
  JournalOriginals();
  WriteDirtyPages();
  SyncFile(fd_);
  if (clean_.size() + dirty_.size() > kCleanPagesKept) clean_.clear();
  for (auto& [page, bytes] : dirty_) clean_[page] = std::move(bytes);
  dirty_.clear();
}

void PagedFile::Commit() {
  Flush();
  journal_.Finish();
}

void PagedFile::Discard() {
  dirty_.clear();
  clean_.clear();
  // The maps are emptied first, since they may hold bytes that play-back replaces on disk.
  journal_.RollBack(fd_);
}

}  // namespace zrsched::cfb
