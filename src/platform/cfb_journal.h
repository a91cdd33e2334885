#pragma once

// The rollback journal that makes the direct mode of a compound file
// crash-safe. Before the first byte of the file changes in an
// open-to-release session, the journal beside the file ("<file>-journal")
// holds the file's original length and, before each page is overwritten,
// that page's original bytes; the journal is synced before the file is
// written. Removing the journal once the file is synced is the session's
// commit point. An open that finds a journal puts the original pages back
// and cuts the file to its original length, so an interrupted session leaves
// the file exactly as it was before that session.

#include <cstdint>
#include <string>
#include <vector>

namespace zrsched::cfb {

class RollbackJournal {
 public:
  explicit RollbackJournal(std::string main_path);
  ~RollbackJournal();
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  bool Active() const { return fd_ >= 0; }

  // Creates the journal for a session over main_fd of original_length bytes.
  void Begin(int main_fd, uint64_t original_length, uint32_t page_size);
  // Queues the original bytes of one page; written by the next Sync.
  void Add(uint64_t page, const uint8_t* data);
  // Makes every queued page durable; only then may the file change.
  void Sync();
  // Commits the session: the journal is removed.
  void Finish();
  // Abandons the session: the file is put back as it was and the journal
  // removed.
  void RollBack(int main_fd);

  // Called by every open while it holds the file's lock: a journal left
  // by an interrupted session is played back into main_fd. A journal that
  // is incomplete (the file was never changed under it) or belongs to
  // another file is removed. Fails with STG_E_ACCESSDENIED when a journal
  // must be played back but the file is not writable.
  static void Recover(const std::string& main_path, int main_fd, bool writable);

 private:
  std::string path_;
  int fd_ = -1;
  uint32_t page_size_ = 0;
  uint64_t nonce_ = 0;
  uint64_t end_ = 0;  // journal bytes already written
  std::vector<uint8_t> queued_;
};

}  // namespace zrsched::cfb
