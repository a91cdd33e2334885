#pragma once

// The compound file seen as pages of one sector each: page 0 holds the
// header, page s + 1 holds sector s. Pages are read on demand, a 4 KiB
// block of the file at a time, and kept in a small cache; changed pages
// stay in memory until the session commits them through the write-ahead
// log.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/posix/compound_file/sectors/page_cache.h"
#include "platform/posix/compound_file/sectors/write_ahead_log.h"

namespace zrsched::cfb {

class PagedFile {
 public:
  // A session over fd, a file of length bytes.
  PagedFile(int fd, uint32_t page_size, uint64_t length);

  uint32_t PageSize() const { return page_size_; }
  // Pages in the file, those this session added included.
  uint64_t PageCount() const { return page_count_; }

  // Copies bytes of one page. A page past the end of the file is a damaged
  // file (STG_E_DOCFILECORRUPT); a short last page reads as zero-filled.
  void Read(uint64_t page, uint32_t offset, uint32_t size, void* out);
  // Changes bytes of one page; a page past the end is added, zero-filled.
  void Write(uint64_t page, uint32_t offset, uint32_t size, const void* data);

  // Empties the file for a new compound file; the old content stays in the
  // file until the session commits.
  void Clear();

  // Whether this session changed the file.
  uint64_t WriteCount() const { return write_count_; }
  bool HasChanges() const { return !dirty_.empty() || length_ != original_length_; }

  // Makes the session's changes final: durable in the log, then in the file.
  void Commit(WriteAheadLog& log, const SessionHints& hints);
  // Forget the session's changes: the file is as before the session.
  void Discard();

  // The cached pages, for a later session on the unchanged file.
  // REQUIRES: no changed page left (after Commit).
  PageCache ReleaseCache() { return std::move(clean_); }
  // Takes the cached pages of an earlier session, when they are pages of
  // this session's size.
  void AdoptCache(PageCache pages);
  // Takes the cached pages of an earlier state of the file, length bytes
  // long, but those changed since and those past the file's end.
  void AdoptCacheExcept(PageCache pages, const std::vector<uint64_t>& changed, uint64_t earlier_length);

 private:
  struct ReadBlock {
    uint64_t first = 0;  // its first page
    uint64_t count = 0;  // pages it holds, none when forgotten
    std::vector<uint8_t> bytes;
  };

  uint8_t* Cached(uint64_t page);
  uint8_t* Load(uint64_t page);
  const uint8_t* StoredBytes(uint64_t page);
  void ForgetReadBlocks();
  void KeepCommittedPages();
  bool IsUnchanged(uint64_t page, const uint8_t* bytes) const;

  int fd_;
  uint32_t page_size_;
  uint64_t original_length_;
  uint64_t length_;  // the file's length once the session commits
  uint64_t page_count_;
  uint64_t stored_pages_;  // pages whose bytes the file holds for this session
  PageCache clean_;
  std::unordered_map<uint64_t, std::unique_ptr<uint8_t[]>> dirty_;
  uint64_t write_count_ = 0;
  std::array<ReadBlock, 4> read_blocks_;
  size_t next_read_block_ = 0;
};

}  // namespace zrsched::cfb
