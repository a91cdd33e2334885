/*
 * Writes and plays back the rollback journal kept beside a compound file. Begin creates or
 * truncates the journal, writes its header and syncs both it and its directory; Add only queues a
 * record in memory, and Sync appends the queue at end_ and syncs. Finish closes and removes the
 * journal, RollBack plays the open journal back before finishing, and Recover plays back any
 * journal found at open; PlayBack serves both paths.
 */
#include "platform/cfb_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/cfb_file_io.h"
#include "platform/cfb_format.h"

namespace zrsched::cfb {
namespace {

constexpr uint8_t kMagic[8] = {'Z', 'R', 'C', 'F', 'B', 'J', 'N', '1'};
// Journal header: magic, page size, the file's original length, device and
// inode, the session's nonce, then a checksum of all that. Each record that
// follows is a page number, the page's original bytes and a checksum seeded
// with the nonce, so a torn record or one left from another session ends the
// play-back.
constexpr size_t kHeaderBytes = 48;
// Byte offsets: 8 bytes of magic, 4 of page size, four 8-byte fields, then the 4-byte checksum, 48
// bytes in all.
constexpr size_t kPageSizeAt = 8, kLengthAt = 12, kDeviceAt = 20, kInodeAt = 28, kNonceAt = 36, kSumAt = 44;
constexpr size_t kMaxPageSize = 4096;

uint32_t Checksum(uint64_t seed, const uint8_t* data, size_t size) {
  // A byte-wise xor-and-multiply hash whose start value is mixed with seed and folded to 32 bits
  // by xoring its halves; the header uses seed 0, records the session's nonce.
  uint64_t hash = 14695981039346656037ull ^ seed;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

struct FileIdentity {
  uint64_t device, inode;
};

FileIdentity IdentityOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) Fail(STG_E_READFAULT);
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::string JournalPath(const std::string& main_path) { return main_path + "-journal"; }

struct JournalHeader {
  uint32_t page_size;
  uint64_t original_length;
  FileIdentity identity;
  uint64_t nonce;
};

void EncodeHeader(const JournalHeader& h, uint8_t out[kHeaderBytes]) {
  std::memset(out, 0, kHeaderBytes);
  std::memcpy(out, kMagic, sizeof kMagic);
  Put32(out + kPageSizeAt, h.page_size);
  Put64(out + kLengthAt, h.original_length);
  Put64(out + kDeviceAt, h.identity.device);
  Put64(out + kInodeAt, h.identity.inode);
  Put64(out + kNonceAt, h.nonce);
  Put32(out + kSumAt, Checksum(0, out, kSumAt));
}

bool DecodeHeader(const uint8_t in[kHeaderBytes], JournalHeader* h) {
  if (std::memcmp(in, kMagic, sizeof kMagic) != 0 || Get32(in + kSumAt) != Checksum(0, in, kSumAt)) return false;
  h->page_size = Get32(in + kPageSizeAt);
  h->original_length = Get64(in + kLengthAt);
  h->identity = {Get64(in + kDeviceAt), Get64(in + kInodeAt)};
  h->nonce = Get64(in + kNonceAt);
  // Page sizes outside kHeaderSize to kMaxPageSize are refused, which bounds the record buffer
  // PlayBack allocates.
  return h->page_size >= kHeaderSize && h->page_size <= kMaxPageSize;
}

// Page number, page bytes, checksum: with 512-byte pages a record is 8 + 512 + 4 = 524 bytes.
size_t RecordSize(uint32_t page_size) { return 8 + page_size + 4; }

// Plays the journal at fd back into main_fd; false when the journal holds
// no valid header (the file was never changed under it).
bool PlayBack(int fd, int main_fd, bool writable) {
  uint8_t head[kHeaderBytes];
  JournalHeader h;
  if (ReadAt(fd, head, sizeof head, 0) != sizeof head || !DecodeHeader(head, &h)) return false;
  FileIdentity main = IdentityOf(main_fd);
  // A journal made for another device and inode is not played back, so a file that replaced the
  // journaled one keeps its content.
  if (main.device != h.identity.device || main.inode != h.identity.inode) return false;
  // Write access is demanded only once the journal is known to belong to this file.
  if (!writable) Fail(STG_E_ACCESSDENIED);
  std::vector<uint8_t> record(RecordSize(h.page_size));
  for (uint64_t at = kHeaderBytes;; at += record.size()) {
    // The first short read or bad checksum ends play-back; any records after it are ignored.
    if (ReadAt(fd, record.data(), record.size(), at) != record.size()) break;
    uint64_t page = Get64(record.data());
    if (Get32(record.data() + 8 + h.page_size) != Checksum(h.nonce, record.data(), 8 + h.page_size)) break;
    // Pages starting at or past the original length need no restoring, since the cut below removes
    // them: with 512-byte pages and 1000 bytes, page 1 is written back in full and then trimmed to
    // byte 1000, while page 2 is skipped.
    if (page * h.page_size < h.original_length) {
      WriteAt(main_fd, record.data() + 8, h.page_size, page * h.page_size);
    }
  }
  Truncate(main_fd, h.original_length);
  SyncFile(main_fd);
  return true;
}

}  // namespace

RollbackJournal::RollbackJournal(std::string main_path) : path_(JournalPath(main_path)) {}

RollbackJournal::~RollbackJournal() {
  if (fd_ >= 0) close(fd_);
}

void RollbackJournal::Begin(int main_fd, uint64_t original_length, uint32_t page_size) {
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (fd_ < 0) Fail(errno == EACCES || errno == EPERM || errno == EROFS ? STG_E_ACCESSDENIED : STG_E_WRITEFAULT);
  RestrictToOwnerAndGroup(fd_);
  page_size_ = page_size;
  // Two draws combined into one 64-bit nonce, so records left from an earlier session fail this
  // session's checksums.
  nonce_ = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  uint8_t head[kHeaderBytes];
  EncodeHeader({page_size, original_length, IdentityOf(main_fd), nonce_}, head);
  queued_.assign(head, head + sizeof head);
  end_ = 0;
  // Only the header is written here; it and the directory entry are synced, so the journal exists
  // on disk before any page of the file changes.
  Sync();
  SyncDirectoryOf(path_);
}

void RollbackJournal::Add(uint64_t page, const uint8_t* data) {
  size_t at = queued_.size();
  queued_.resize(at + RecordSize(page_size_));
  uint8_t* record = queued_.data() + at;
  Put64(record, page);
  std::memcpy(record + 8, data, page_size_);
  Put32(record + 8 + page_size_, Checksum(nonce_, record, 8 + page_size_));
}

void RollbackJournal::Sync() {
  if (queued_.empty()) return;
  // Writing at end_ appends after the header and earlier records.
  WriteAt(fd_, queued_.data(), queued_.size(), end_);
  end_ += queued_.size();
  queued_.clear();
  SyncFile(fd_);
}

void RollbackJournal::Finish() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  if (!RemoveFile(path_)) Fail(STG_E_WRITEFAULT);
  SyncDirectoryOf(path_);
}

void RollbackJournal::RollBack(int main_fd) {
  if (fd_ < 0) return;
  // Queued records never reached the journal, so only synced records are played back.
  queued_.clear();
  PlayBack(fd_, main_fd, true);
  Finish();
}

void RollbackJournal::Recover(const std::string& main_path, int main_fd, bool writable) {
  std::string path = JournalPath(main_path);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  PlayBack(fd, main_fd, writable);
  // The journal is removed whether or not it was played back; a failed removal is left for a later
  // open.
  if (RemoveFile(path)) SyncDirectoryOf(path);
}

}  // namespace zrsched::cfb
