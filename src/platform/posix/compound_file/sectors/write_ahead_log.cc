#include "platform/posix/compound_file/sectors/write_ahead_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <utility>

#include "platform/boot_identity.h"
#include "platform/posix/compound_file/sectors/file_io.h"
#include "platform/posix/compound_file/sectors/format.h"
#include "platform/posix/compound_file/sectors/log_format.h"
#include "platform/posix/files/file_calls.h"
#include "platform/posix/files/state_open.h"

namespace zrsched::cfb {
namespace {

using namespace log_format;

uint32_t HeaderSum(const uint8_t* header) { return Checksum(0, header, kHeaderSize); }

// Writes pages (in ascending order) into the file of that length, which
// becomes new_length: the length first when it shrinks, then the pages in
// runs of neighbours, the header page last, so that the header shows the
// change only once all of it is there.
void WriteIntoFile(int main_fd, uint64_t length, const WriteAheadLog::Pages& pages, uint32_t page_size,
                   uint64_t new_length) {
  if (length > new_length) Truncate(main_fd, new_length);
  std::vector<uint8_t> run;
  const uint8_t* header_page = nullptr;
  for (size_t i = 0; i < pages.size();) {
    if (pages[i].first == 0) {
      header_page = pages[i++].second;
      continue;
    }
    size_t j = i;
    run.clear();
    while (j < pages.size() && pages[j].first == pages[i].first + (j - i)) {
      run.insert(run.end(), pages[j].second, pages[j].second + page_size);
      ++j;
    }
    WriteAt(main_fd, run.data(), run.size(), pages[i].first * page_size);
    i = j;
  }
  if (header_page) WriteAt(main_fd, header_page, page_size, 0);
}

// What a session's trailer says of the file around it.
struct Summary {
  bool this_boot = false;
  uint32_t old_header = 0, new_header = 0;
};

bool ReadTrailer(const uint8_t* trailer, uint64_t salt, Summary* summary) {
  if (Get32(trailer + kTrailerSumAt) != Checksum(salt, trailer, kTrailerSumAt)) return false;
  if (Get64(trailer + kTrailerSaltAt) != salt) return false;
  summary->this_boot = ThisBoot() && std::memcmp(trailer + kBootAt, ThisBoot()->data(), kBootBytes) == 0;
  summary->old_header = Get32(trailer + kOldHeaderAt);
  summary->new_header = Get32(trailer + kNewHeaderAt);
  return true;
}

enum class Holds { kAll, kPart, kOther };

// The file as the library last left it, when the stamp speaks for the
// last session.
struct Settled {
  int64_t changed_ns = 0;
  uint64_t length = 0;
  uint64_t end = 0;  // of the sessions it speaks for
  SessionHints hints;
};

// Whether the file holds all of the log (sessions is the log's sessions,
// oldest first, at least one), part of it (a writer stopped or failed
// while writing the file, or the machine stopped before the file reached
// the disk), or neither (the file was written by something else since:
// the log is stale). Within the boot of the last session, whose writes
// the system's cache holds, the stamp tells: the file still shows the
// change time, length and header the library left, or it was changed by
// someone else since (a backup copied over it, say); without a stamp the
// library never finished writing the last session into the file, which
// then shows a header a session knew. After a restart neither the stamp
// nor the file's time can be trusted, and any header a session knew means
// the log is this file's.
Holds Judge(const std::vector<Summary>& sessions, const std::optional<Settled>& settled, const FileStatus& file,
            uint32_t file_header) {
  const Summary& last = sessions.back();
  if (last.this_boot && settled) {
    const bool untouched = settled->changed_ns == file.changed_ns && settled->length == file.size;
    return untouched && file_header == last.new_header ? Holds::kAll : Holds::kOther;
  }
  // A session is written into the file header last, so a file the log's
  // sessions were being written into shows a header one of them knows; a
  // file that shows none (a new one given the inode of a removed one) is
  // not the log's.
  for (const Summary& session : sessions) {
    if (file_header == session.old_header || file_header == session.new_header) return Holds::kPart;
  }
  return Holds::kOther;
}

// The stamp found at offset at, when it is one of this salt.
std::optional<Settled> ReadStampAt(int log_fd, uint64_t salt, uint64_t at) {
  uint8_t stamp[kStampBytes];
  if (ReadAt(log_fd, stamp, sizeof stamp, at) != sizeof stamp) return std::nullopt;
  if (Get32(stamp + kStampSumAt) != Checksum(salt, stamp, kStampSumAt)) return std::nullopt;
  Settled settled{static_cast<int64_t>(Get64(stamp + kStampChangedAt)), Get64(stamp + kStampLengthAt),
                  Get64(stamp + kStampEndAt), {}};
  settled.hints.fat = Get32(stamp + kStampFatAt);
  settled.hints.directory = Get32(stamp + kStampDirectoryAt);
  settled.hints.mini_fat = Get32(stamp + kStampMiniFatAt);
  for (size_t i = 0; i < SessionHints::kBalancedKept; ++i) {
    settled.hints.balanced[i] = Get32(stamp + kStampBalancedAt + 4 * i);
  }
  return settled;
}

// The stamp, when it speaks for the sessions that end at end.
std::optional<Settled> ReadStamp(int log_fd, uint64_t salt, uint64_t end) {
  std::optional<Settled> settled = ReadStampAt(log_fd, salt, StampAt(end));
  if (settled && settled->end != end) return std::nullopt;
  return settled;
}

// The common case, read from the log's end without scanning: the file
// holds the last session, written in this boot, and is as the stamp says.
std::optional<Settled> FileHoldsLastSession(int log_fd, uint64_t salt, uint64_t log_end, const FileStatus& file,
                                            uint32_t file_header) {
  if (log_end < kHeaderBytes + kHeadBytes + kTrailerBytes) return std::nullopt;
  uint8_t trailer[kTrailerBytes];
  Summary last;
  if (ReadAt(log_fd, trailer, sizeof trailer, log_end - kTrailerBytes) != sizeof trailer) return std::nullopt;
  if (!ReadTrailer(trailer, salt, &last) || !last.this_boot) return std::nullopt;
  std::optional<Settled> settled = ReadStamp(log_fd, salt, log_end);
  if (Judge({last}, settled, file, file_header) != Holds::kAll) return std::nullopt;
  return settled;
}

}  // namespace

struct WriteAheadLog::Header {
  bool first_form = false;
  uint32_t page_size = 0;
  uint64_t salt = 0;
  FileStatus file;  // device, inode and birth time only
  uint64_t offset = 0;  // where the sessions end (first form) or begin
};

WriteAheadLog::WriteAheadLog(const std::string& main_path, int main_fd, bool writable, const FileStatus& main,
                             const uint8_t* main_header, KeptLog kept, const std::optional<LogPosition>& held)
    : path_(main_path + "-log"),
      main_fd_(main_fd),
      main_(main),
      main_header_sum_(HeaderSum(main_header)),
      main_length_(main.size) {
  Open(std::move(kept), writable);
  if (fd_ < 0) return;
  Header header;
  // A log without a whole header was being made when its writer stopped; one
  // naming another file belongs to a file since replaced. Neither says
  // anything about this file: the next commit starts the log anew. The log
  // may have been written in an earlier boot, under another device number.
  if (!ReadHeader(&header) || !header.file.MaySameFileAcrossRestarts(main)) return;
  salt_ = header.salt;
  page_size_ = header.page_size;
  first_form_ = header.first_form;
  end_ = first_form_ ? header.offset : FindEnd(held);
  // Every session of the library appends to the log or empties it under a
  // new salt: a log where it stood last time has had no session since.
  const bool unchanged = held && held->salt == salt_ && held->end == end_;
  if (end_ > kHeaderBytes && !unchanged) BringFileUpToDate(writable);
}

// Opens the log, read-write when the file may be written; no log leaves
// the descriptor closed.
void WriteAheadLog::Open(KeptLog kept, bool writable) {
  fd_ = kept.Take(path_, writable);
  if (fd_ >= 0) {
    identity_ = kept.identity();
    fd_writable_ = kept.writable();
    return;
  }
  fd_ = OpenStateFile(path_, StateOpen{writable ? O_RDWR : O_RDONLY});
  fd_writable_ = writable;
  if (fd_ >= 0 || errno == ENOENT) return;
  Fail(errno == EACCES || errno == EPERM || errno == EROFS ? STG_E_ACCESSDENIED : STG_E_READFAULT);
}

WriteAheadLog::~WriteAheadLog() {
  if (fd_ >= 0) files::Close(fd_);
}

bool WriteAheadLog::ReadHeader(Header* header) const {
  uint8_t bytes[kHeaderBytes];
  if (ReadAt(fd_, bytes, sizeof bytes, 0) != sizeof bytes) return false;
  header->first_form = std::memcmp(bytes, kFirstMagic, sizeof kFirstMagic) == 0;
  if (!header->first_form && std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
  if (Get32(bytes + kHeaderSumAt) != Checksum(0, bytes, kHeaderSumAt)) return false;
  header->page_size = Get32(bytes + kPageSizeAt);
  header->salt = Get64(bytes + kSaltAt);
  header->file.device = Get64(bytes + kDeviceAt);
  header->file.inode = Get64(bytes + kInodeAt);
  header->file.birth_ns = Get64(bytes + kBirthAt);
  header->offset = Get64(bytes + kOffsetAt);
  const bool offset_valid = header->first_form ? header->offset >= kHeaderBytes : header->offset == kHeaderBytes;
  return header->page_size >= kHeaderSize && header->page_size <= kMaxPageSize && offset_valid;
}

// Where the sessions of a log of the current form end: from a point known
// to end whole sessions (where this process left the log, else where the
// stamp says the library's last session ended, else the start) on over the
// whole sessions of this salt that follow. Each session reached the log
// only once those before it were durable, so the first one torn or of
// another salt ends them.
uint64_t WriteAheadLog::FindEnd(const std::optional<LogPosition>& held) const {
  uint64_t from = kHeaderBytes;
  if (held && held->salt == salt_ && held->end >= kHeaderBytes) {
    from = held->end;
  } else if (const std::optional<Settled> stamp = ReadStampAt(fd_, salt_, kStampAt);
             stamp && stamp->end >= kHeaderBytes && stamp->end <= kStampAt) {
    from = stamp->end;
  }
  for (const std::vector<uint8_t>& session : Sessions(from, UINT64_MAX)) from += session.size();
  return from;
}

size_t WriteAheadLog::HeadBytes() const { return first_form_ ? kFirstHeadBytes : kHeadBytes; }

bool WriteAheadLog::IsHead(const uint8_t* head) const {
  if (first_form_) return std::memcmp(head, kFirstSessionMagic, sizeof kFirstSessionMagic) == 0;
  return std::memcmp(head, kSessionMagic, sizeof kSessionMagic) == 0 && Get64(head + kHeadSaltAt) == salt_;
}

// The page numbers and bytes of a session, in the order it holds them.
WriteAheadLog::Pages WriteAheadLog::PagesOf(const std::vector<uint8_t>& session) const {
  Pages pages;
  const uint8_t* frame = session.data() + HeadBytes();
  for (uint32_t i = 0; i < Get32(session.data() + kCountAt); ++i, frame += FrameBytes(page_size_)) {
    pages.emplace_back(Get64(frame), frame + kFrameHeadBytes);
  }
  return pages;
}

// The whole sessions of the log from offset from up to offset until at
// most, oldest first, up to the first torn one. A session's trailer is
// checked before the session is read, so that a torn head never has a
// size believed.
std::vector<std::vector<uint8_t>> WriteAheadLog::Sessions(uint64_t from, uint64_t until) const {
  const size_t frame = FrameBytes(page_size_), head_bytes = HeadBytes();
  std::vector<std::vector<uint8_t>> sessions;
  for (uint64_t at = from; at <= until && until - at >= head_bytes + kTrailerBytes;) {
    uint8_t head[kHeadBytes];
    if (ReadAt(fd_, head, head_bytes, at) != head_bytes || !IsHead(head)) break;
    const uint64_t bytes = head_bytes + uint64_t{Get32(head + kCountAt)} * frame + kTrailerBytes;
    uint8_t trailer[kTrailerBytes];
    Summary summary;
    if (bytes > until - at || ReadAt(fd_, trailer, sizeof trailer, at + bytes - kTrailerBytes) != sizeof trailer ||
        !ReadTrailer(trailer, salt_, &summary) || Get64(trailer + kSizeAt) != bytes) {
      break;
    }
    std::vector<uint8_t> session(bytes);
    if (ReadAt(fd_, session.data(), bytes, at) != bytes) break;
    if (Get32(session.data() + bytes - kTrailerBytes + kTrailerSumAt) != Get32(trailer + kTrailerSumAt)) break;
    if (Get32(trailer + kBodySumAt) != Checksum(salt_, session.data(), bytes - kTrailerBytes)) break;
    sessions.push_back(std::move(session));
    at += bytes;
  }
  return sessions;
}

// Writes the log's sessions into the file when it lacks some, syncs the
// file and empties the log. The sessions are whole pages: the last bytes
// of each page are written, the header last, so that a writer stopped in
// the middle leaves the file as this found it, to be judged the same way.
// A log the file does not come from is emptied without being written.
void WriteAheadLog::BringFileUpToDate(bool writable) {
  if (const std::optional<Settled> settled = FileHoldsLastSession(fd_, salt_, end_, main_, main_header_sum_)) {
    hints_ = settled->hints;
    return;
  }
  file_holds_log_ = false;
  std::vector<std::vector<uint8_t>> sessions = Sessions(kHeaderBytes, end_);
  std::vector<Summary> summaries;
  for (const auto& session : sessions) {
    summaries.emplace_back();
    ReadTrailer(session.data() + session.size() - kTrailerBytes, salt_, &summaries.back());
  }
  const Holds holds =
      summaries.empty() ? Holds::kOther : Judge(summaries, ReadStamp(fd_, salt_, end_), main_, main_header_sum_);
  if (holds == Holds::kPart && !writable) Fail(STG_E_ACCESSDENIED);
  if (!writable) return;
  if (holds == Holds::kPart) WriteSessions(sessions);
  // Whatever the verdict, the file may hold sessions of this boot that are
  // not on disk yet: it is synced before the log lets go of them.
  SyncFile(main_fd_);
  Reset(page_size_);
}

// Writes the sessions into the file as one change, header last, so that a
// writer stopped in the middle leaves the file showing the header it had,
// to be judged the same way at the next open: the file is cut to the
// shortest length a session left, then the last bytes of every page that
// a session wrote and none cut away after are written.
void WriteAheadLog::WriteSessions(const std::vector<std::vector<uint8_t>>& sessions) {
  std::map<uint64_t, const uint8_t*> latest;
  uint64_t cut = main_length_;
  for (const auto& session : sessions) {
    const uint64_t length = Get64(session.data() + session.size() - kTrailerBytes + kNewLengthAt);
    latest.erase(latest.lower_bound((length + page_size_ - 1) / page_size_), latest.end());
    cut = std::min(cut, length);
    for (const auto& [page, bytes] : PagesOf(session)) latest[page] = bytes;
  }
  WriteIntoFile(main_fd_, main_length_, Pages(latest.begin(), latest.end()), page_size_, cut);
  uint8_t header[kHeaderSize] = {};
  ReadAt(main_fd_, header, sizeof header, 0);
  main_header_sum_ = HeaderSum(header);
  main_length_ = FileLength(main_fd_);
  changed_file_ = true;
}

// Empties the log under a new salt. The file must hold every session of
// the log durably before this.
void WriteAheadLog::Reset(uint32_t page_size) {
  salt_ = ((static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()) | 1;
  page_size_ = page_size;
  first_form_ = false;
  WriteHeader();
  SyncFile(fd_);
  end_ = kHeaderBytes;
  file_holds_log_ = true;
}

// Written only when the log is emptied: sessions carry the salt that tells
// them from older ones, so that adding one leaves the header as it was.
void WriteAheadLog::WriteHeader() {
  uint8_t bytes[kHeaderBytes] = {};
  std::memcpy(bytes, kMagic, sizeof kMagic);
  Put32(bytes + kPageSizeAt, page_size_);
  Put64(bytes + kSaltAt, salt_);
  Put64(bytes + kDeviceAt, main_.device);
  Put64(bytes + kInodeAt, main_.inode);
  Put64(bytes + kBirthAt, main_.birth_ns);
  Put64(bytes + kOffsetAt, kHeaderBytes);
  Put32(bytes + kHeaderSumAt, Checksum(0, bytes, kHeaderSumAt));
  WriteAt(fd_, bytes, sizeof bytes, 0);
}

void WriteAheadLog::OpenForWriting() {
  if (fd_ >= 0) return;
  // The log holds what the file holds: whoever may read the file may read
  // the log, and nobody else.
  fd_ = OpenStateFile(path_, StateOpen{O_RDWR, Creation::kIfMissing, main_.permissions & 0666, main_.group});
  if (fd_ < 0) Fail(errno == EACCES || errno == EPERM || errno == EROFS ? STG_E_ACCESSDENIED : STG_E_WRITEFAULT);
  fd_writable_ = true;
  // Written out in full once, so that sessions never grow the log.
  const std::vector<uint8_t> zeros(kCapacity);
  WriteAt(fd_, zeros.data(), zeros.size(), 0);
  SyncDirectoryOf(path_);
}

void WriteAheadLog::Commit(const Pages& pages, uint32_t page_size, uint64_t new_length,
                           const SessionHints& hints) {
  if (pages.empty()) return;
  stamped_.reset();
  // Room for the file to grow is taken first: a session the log holds is
  // then never kept from the file by a full disk.
  ReserveSpace(main_fd_, main_length_, new_length);
  OpenForWriting();
  // The sessions already in the log reach the disk with the file's sync
  // before the log lets go of them. A log of the first form is emptied
  // before the first session of this form joins it.
  const size_t size = kHeadBytes + pages.size() * FrameBytes(page_size) + kTrailerBytes;
  if (salt_ == 0 || first_form_ || page_size_ != page_size || (end_ > kHeaderBytes && end_ + size > kStampAt)) {
    SyncFile(main_fd_);
    Reset(page_size);
  }
  uint32_t new_header = main_header_sum_;
  Append(Session(pages, new_length, &new_header));
  file_holds_log_ = false;
  const uint64_t old_length = std::exchange(main_length_, new_length);
  main_header_sum_ = new_header;
  try {
    WriteIntoFile(main_fd_, old_length, pages, page_size, new_length);
    Stamp(hints);
    file_holds_log_ = true;
  } catch (const Failure&) {
    // The session is durable in the log, which the next open writes into
    // the file again: the file may lag behind, the change is not lost.
    file_behind_ = true;
  }
}

// The bytes of a session of the file's pages that leaves it new_length
// long; new_header becomes the checksum of the header it leaves.
std::vector<uint8_t> WriteAheadLog::Session(const Pages& pages, uint64_t new_length, uint32_t* new_header) const {
  const size_t frame = FrameBytes(page_size_);
  std::vector<uint8_t> session(kHeadBytes + pages.size() * frame + kTrailerBytes);
  std::memcpy(session.data(), kSessionMagic, sizeof kSessionMagic);
  Put32(session.data() + kCountAt, static_cast<uint32_t>(pages.size()));
  Put64(session.data() + kHeadSaltAt, salt_);
  for (size_t i = 0; i < pages.size(); ++i) {
    uint8_t* at = session.data() + kHeadBytes + i * frame;
    Put64(at, pages[i].first);
    std::memcpy(at + kFrameHeadBytes, pages[i].second, page_size_);
    if (pages[i].first == 0) *new_header = HeaderSum(pages[i].second);
  }
  uint8_t* trailer = session.data() + session.size() - kTrailerBytes;
  Put64(trailer + kSizeAt, session.size());
  if (ThisBoot()) std::memcpy(trailer + kBootAt, ThisBoot()->data(), kBootBytes);
  Put64(trailer + kTrailerSaltAt, salt_);
  Put64(trailer + kNewLengthAt, new_length);
  Put32(trailer + kOldHeaderAt, main_header_sum_);
  Put32(trailer + kNewHeaderAt, *new_header);
  Put32(trailer + kBodySumAt, Checksum(salt_, session.data(), session.size() - kTrailerBytes));
  Put32(trailer + kTrailerSumAt, Checksum(salt_, trailer, kTrailerSumAt));
  return session;
}

// Adds a session after the others and makes it durable: one write, one
// sync. A failure leaves the log speaking for the sessions before it only:
// what reached the log loses its head, so that it is never taken for a
// session (and, should that fail too, a torn one fails its checksums).
void WriteAheadLog::Append(const std::vector<uint8_t>& session) {
  try {
    WriteAt(fd_, session.data(), session.size(), end_);
    SyncFile(fd_);
  } catch (const Failure&) {
    try {
      const uint8_t cleared[kHeadBytes] = {};
      WriteAt(fd_, cleared, sizeof cleared, end_);
    } catch (const Failure&) {
    }
    throw;
  }
  end_ += session.size();
}

// Records that the file holds every session of the log, as it stands now.
// Not synced: it only spares the next open the comparison of the file with
// the log, and after a restart it is not believed.
void WriteAheadLog::Stamp(const SessionHints& hints) {
  const FileStatus& file = stamped_.emplace(StatusOf(main_fd_));
  uint8_t stamp[kStampBytes] = {};
  Put64(stamp + kStampChangedAt, static_cast<uint64_t>(file.changed_ns));
  Put64(stamp + kStampLengthAt, file.size);
  Put64(stamp + kStampEndAt, end_);
  Put32(stamp + kStampFatAt, hints.fat);
  Put32(stamp + kStampDirectoryAt, hints.directory);
  Put32(stamp + kStampMiniFatAt, hints.mini_fat);
  for (size_t i = 0; i < SessionHints::kBalancedKept; ++i) Put32(stamp + kStampBalancedAt + 4 * i, hints.balanced[i]);
  Put32(stamp + kStampSumAt, Checksum(salt_, stamp, kStampSumAt));
  WriteAt(fd_, stamp, sizeof stamp, StampAt(end_));
}

std::optional<LogPosition> WriteAheadLog::PositionHeld() const {
  if (!file_holds_log_) return std::nullopt;
  return Position();
}

KeptLog WriteAheadLog::Keep() {
  if (fd_ < 0) return {};
  if (!identity_) {
    struct stat st;
    if (fstat(fd_, &st) != 0) return {};
    identity_ = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }
  return KeptLog(std::exchange(fd_, -1), *identity_, fd_writable_);
}

std::optional<std::vector<uint64_t>> WriteAheadLog::PagesWrittenSince(const LogPosition& from) const {
  if (!hints_ || from.salt != salt_ || from.end < kHeaderBytes || from.end > end_) return std::nullopt;
  std::vector<uint64_t> pages;
  uint64_t reached = from.end;
  for (const std::vector<uint8_t>& session : Sessions(from.end, end_)) {
    for (const auto& [page, bytes] : PagesOf(session)) pages.push_back(page);
    reached += session.size();
  }
  if (reached != end_) return std::nullopt;
  return pages;
}

}  // namespace zrsched::cfb
