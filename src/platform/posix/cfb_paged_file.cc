#include "platform/posix/cfb_paged_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/posix/cfb_file_io.h"
#include "platform/posix/cfb_format.h"

namespace zrsched::cfb {
namespace {

constexpr size_t kCleanPagesKept = 65536;
constexpr uint64_t kReadAheadBytes = 4096;

}  // namespace

PagedFile::PagedFile(int fd, uint32_t page_size, uint64_t length)
    : fd_(fd),
      page_size_(page_size),
      original_length_(length),
      length_(original_length_),
      page_count_((original_length_ + page_size - 1) / page_size),
      stored_pages_(page_count_) {}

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
  if (page >= page_count_) Corrupt();
  if (clean_.size() >= kCleanPagesKept) clean_.clear();
  const uint64_t block = page == last_miss_ + 1 ? std::max<uint64_t>(1, kReadAheadBytes / page_size_) : 1;
  last_miss_ = page;
  const uint64_t first = page, count = std::min(block, page_count_ - first);
  // Pages past the stored ones (a cleared file, a gap left by growth) read
  // as zeros.
  std::vector<uint8_t> bytes(count * page_size_);
  if (first < stored_pages_) {
    ReadAt(fd_, bytes.data(), std::min(count, stored_pages_ - first) * page_size_, first * page_size_);
  }
  for (uint64_t i = 0; i < count; ++i) {
    if (Cached(first + i)) continue;
    PageBytes copy(new uint8_t[page_size_]);
    std::memcpy(copy.get(), bytes.data() + i * page_size_, page_size_);
    clean_.emplace(first + i, std::move(copy));
  }
  return Cached(page);
}

void PagedFile::Read(uint64_t page, uint32_t offset, uint32_t size, void* out) {
  std::memcpy(out, Load(page) + offset, size);
}

void PagedFile::Write(uint64_t page, uint32_t offset, uint32_t size, const void* data) {
  ++write_count_;
  auto it = dirty_.find(page);
  if (it == dirty_.end()) {
    PageBytes bytes(new uint8_t[page_size_]);
    if (page < page_count_) {
      std::memcpy(bytes.get(), Load(page), page_size_);  // the clean copy stays, to compare at commit
    } else {
      std::memset(bytes.get(), 0, page_size_);
      page_count_ = page + 1;
    }
    it = dirty_.emplace(page, std::move(bytes)).first;
    length_ = std::max(length_, (page + 1) * page_size_);
  }
  std::memcpy(it->second.get() + offset, data, size);
}

void PagedFile::Clear() {
  ++write_count_;
  clean_.clear();
  dirty_.clear();
  page_count_ = 0;
  stored_pages_ = 0;
  length_ = 0;
}

// Whether a changed page holds what the file holds already: a storage
// rewritten with mostly the same values leaves most of its pages so, and
// they need not be written.
bool PagedFile::IsUnchanged(uint64_t page, const uint8_t* bytes) const {
  if (page >= stored_pages_) return false;
  auto it = clean_.find(page);
  return it != clean_.end() && std::memcmp(it->second.get(), bytes, page_size_) == 0;
}

void PagedFile::Commit(WriteAheadLog& log, const SessionHints& hints) {
  if (!HasChanges()) return;
  WriteAheadLog::Pages pages;
  pages.reserve(dirty_.size());
  for (const auto& [page, bytes] : dirty_) {
    if (!IsUnchanged(page, bytes.get())) pages.emplace_back(page, bytes.get());
  }
  std::sort(pages.begin(), pages.end());
  log.Commit(pages, page_size_, length_, hints);
  original_length_ = length_;
  stored_pages_ = page_count_;
  if (clean_.size() + dirty_.size() > kCleanPagesKept) clean_.clear();
  for (auto& [page, bytes] : dirty_) clean_[page] = std::move(bytes);
  dirty_.clear();
}

void PagedFile::AdoptCacheExcept(PageCache pages, const std::vector<uint64_t>& changed, uint64_t earlier_length) {
  for (uint64_t page : changed) pages.erase(page);
  if (original_length_ < earlier_length) {
    std::erase_if(pages, [&](const auto& entry) { return entry.first >= stored_pages_; });
  }
  clean_ = std::move(pages);
}

void PagedFile::Discard() {
  dirty_.clear();
  clean_.clear();
  length_ = original_length_;
  page_count_ = stored_pages_ = (original_length_ + page_size_ - 1) / page_size_;
}

}  // namespace zrsched::cfb
