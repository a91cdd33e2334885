#include "platform/posix/compound_file/sectors/paged_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/posix/compound_file/sectors/file_io.h"
#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb {
namespace {

constexpr uint64_t kReadBlockBytes = 4096;

}  // namespace

PagedFile::PagedFile(int fd, uint32_t page_size, uint64_t length)
    : fd_(fd),
      page_size_(page_size),
      original_length_(length),
      length_(original_length_),
      page_count_((original_length_ + page_size - 1) / page_size),
      stored_pages_(page_count_),
      clean_(page_size) {
  clean_.FitTo(page_count_);
}

uint8_t* PagedFile::Cached(uint64_t page) {
  if (!dirty_.empty()) {
    if (auto it = dirty_.find(page); it != dirty_.end()) return it->second.get();
  }
  return clean_.Find(page);
}

uint8_t* PagedFile::Load(uint64_t page) {
  if (uint8_t* bytes = Cached(page)) return bytes;
  if (page >= page_count_) Corrupt();
  // Pages past the stored ones (a cleared file, a gap left by growth) read
  // as zeros.
  const uint8_t* stored = page < stored_pages_ ? StoredBytes(page) : nullptr;
  uint8_t* copy = clean_.Add(page);
  if (stored) {
    std::memcpy(copy, stored, page_size_);
  } else {
    std::memset(copy, 0, page_size_);
  }
  return copy;
}

// The file is read a block at a time, and the last blocks read are kept
// for the session: the entries of one storage, the values of one element
// and the sectors of one chain mostly lie close together, so that their
// pages cost one read. Only the pages asked for join the cache.
const uint8_t* PagedFile::StoredBytes(uint64_t page) {
  for (const ReadBlock& block : read_blocks_) {
    if (page >= block.first && page - block.first < block.count) {
      return block.bytes.data() + (page - block.first) * page_size_;
    }
  }
  const uint64_t per_block = std::max<uint64_t>(1, kReadBlockBytes / page_size_);
  ReadBlock& block = read_blocks_[next_read_block_];
  next_read_block_ = (next_read_block_ + 1) % read_blocks_.size();
  block.count = 0;
  block.first = page / per_block * per_block;
  const uint64_t count = std::min(per_block, stored_pages_ - block.first);
  block.bytes.resize(count * page_size_);
  const size_t read = ReadAt(fd_, block.bytes.data(), block.bytes.size(), block.first * page_size_);
  std::fill(block.bytes.begin() + static_cast<ptrdiff_t>(read), block.bytes.end(), 0);  // a short last page
  block.count = count;
  return block.bytes.data() + (page - block.first) * page_size_;
}

void PagedFile::ForgetReadBlocks() {
  for (ReadBlock& block : read_blocks_) block.count = 0;
}

void PagedFile::Read(uint64_t page, uint32_t offset, uint32_t size, void* out) {
  std::memcpy(out, Load(page) + offset, size);
}

void PagedFile::Write(uint64_t page, uint32_t offset, uint32_t size, const void* data) {
  ++write_count_;
  auto it = dirty_.find(page);
  if (it == dirty_.end()) {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[page_size_]);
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
  ForgetReadBlocks();
  clean_.Clear();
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
  const uint8_t* clean = clean_.Find(page);
  return clean && std::memcmp(clean, bytes, page_size_) == 0;
}

void PagedFile::Commit(WriteAheadLog& log, const SessionHints& hints) {
  if (!HasChanges()) return;
  WriteAheadLog::Pages pages;
  pages.reserve(dirty_.size());
  for (const auto& [page, bytes] : dirty_) {
    if (!IsUnchanged(page, bytes.get())) pages.emplace_back(page, bytes.get());
  }
  std::sort(pages.begin(), pages.end());
  ForgetReadBlocks();
  log.Commit(pages, page_size_, length_, hints);
  original_length_ = length_;
  stored_pages_ = page_count_;
  KeepCommittedPages();
}

// The committed pages join the cache, sized again for the file's new
// length. Without memory for that, the cache is
// emptied instead, dropping any older copy: the change is made all the same.
void PagedFile::KeepCommittedPages() {
  try {
    clean_.FitTo(page_count_);
    for (const auto& [page, bytes] : dirty_) {
      uint8_t* clean = clean_.Find(page);
      std::memcpy(clean ? clean : clean_.Add(page), bytes.get(), page_size_);
    }
  } catch (const std::bad_alloc&) {
    clean_.Clear();
  }
  dirty_.clear();
}

// A cache of an earlier state of the file is sized again for the file as
// it is now.
void PagedFile::AdoptCache(PageCache pages) {
  if (pages.PageSize() != page_size_) return;
  clean_ = std::move(pages);
  clean_.FitTo(page_count_);
}

void PagedFile::AdoptCacheExcept(PageCache pages, const std::vector<uint64_t>& changed, uint64_t earlier_length) {
  for (uint64_t page : changed) pages.Erase(page);
  if (original_length_ < earlier_length) pages.EraseFrom(stored_pages_);
  AdoptCache(std::move(pages));
}

void PagedFile::Discard() {
  ForgetReadBlocks();
  dirty_.clear();
  clean_.Clear();
  length_ = original_length_;
  page_count_ = stored_pages_ = (original_length_ + page_size_ - 1) / page_size_;
}

}  // namespace zrsched::cfb
