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
#include "platform/posix/files/file_calls.h"
#include "platform/posix/files/state_open.h"

namespace zrsched::cfb {
namespace {

// Log header: magic, page size, salt, the file's device, inode and birth
// time, where the sessions end, and a checksum of all that. A new salt is
// drawn each time the log is emptied, so sessions left from before never
// pass for current ones. The log keeps its size: sessions overwrite the
// space of earlier ones, which syncs faster than a file that grows.
constexpr uint8_t kLogMagic[8] = {'Z', 'R', 'C', 'F', 'B', 'W', 'L', '1'};
constexpr size_t kHeaderBytes = 56;
constexpr size_t kPageSizeAt = 8, kSaltAt = 12, kDeviceAt = 20, kInodeAt = 28, kBirthAt = 36, kEndAt = 44,
                 kHeaderSumAt = 52;

// A session: a head (magic, page count), the pages (each a page number and
// the page's bytes), and a trailer: the session's size, the boot it was
// written in, the salt, the file's length after the session, a checksum of
// the file's header before and after it, a checksum of head and pages, and
// one of the trailer. The trailer ends the session, so the last one is read from
// the log's end.
constexpr uint8_t kSessionMagic[4] = {'Z', 'R', 'S', 'N'};
constexpr size_t kHeadBytes = 8, kCountAt = 4;
constexpr size_t kFrameHeadBytes = 8;
constexpr size_t kTrailerBytes = 56;
constexpr size_t kSizeAt = 0, kBootAt = 8, kTrailerSaltAt = 24, kNewLengthAt = 32, kOldHeaderAt = 40,
                 kNewHeaderAt = 44, kBodySumAt = 48, kTrailerSumAt = 52;
constexpr size_t kBootBytes = kBootIdentityBytes;

constexpr size_t kMaxPageSize = 4096;
// The log's size; a session that would pass the stamp at its end empties
// the log first.
constexpr uint64_t kLogCapacity = 1 << 20;

// The stamp, in the log's last bytes (after the sessions, when one session
// alone passes them): the file's change time and length once the library
// had written the last session into it, the end of the sessions it speaks
// for, the hints of that session (where the file's free space begins,
// storages known to be balanced), and a salted checksum. A stamp that speaks for other sessions, or
// none, means the last session may not be in the file.
constexpr size_t kStampBytes = 56;
constexpr uint64_t kStampAt = kLogCapacity - kStampBytes;
constexpr size_t kStampChangedAt = 0, kStampLengthAt = 8, kStampEndAt = 16, kStampFatAt = 24, kStampDirectoryAt = 28,
                 kStampMiniFatAt = 32, kStampBalancedAt = 36, kStampSumAt = 52;

uint64_t StampAt(uint64_t end) { return std::max(kStampAt, end); }

uint32_t Checksum(uint64_t seed, const uint8_t* data, size_t size) {
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ seed;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) hash = (hash ^ Get64(data + i)) * 0x100000001B3ull + (hash >> 29);
  for (; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001B3ull;
  hash ^= hash >> 31;
  hash *= 0xBF58476D1CE4E5B9ull;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

size_t FrameBytes(uint32_t page_size) { return kFrameHeadBytes + page_size; }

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

// The stamp, when it speaks for the sessions that end at end.
std::optional<Settled> ReadStamp(int log_fd, uint64_t salt, uint64_t end) {
  uint8_t stamp[kStampBytes];
  if (ReadAt(log_fd, stamp, sizeof stamp, StampAt(end)) != sizeof stamp) return std::nullopt;
  if (Get32(stamp + kStampSumAt) != Checksum(salt, stamp, kStampSumAt) || Get64(stamp + kStampEndAt) != end) {
    return std::nullopt;
  }
  Settled settled{static_cast<int64_t>(Get64(stamp + kStampChangedAt)), Get64(stamp + kStampLengthAt), {}};
  settled.hints.fat = Get32(stamp + kStampFatAt);
  settled.hints.directory = Get32(stamp + kStampDirectoryAt);
  settled.hints.mini_fat = Get32(stamp + kStampMiniFatAt);
  for (size_t i = 0; i < SessionHints::kBalancedKept; ++i) {
    settled.hints.balanced[i] = Get32(stamp + kStampBalancedAt + 4 * i);
  }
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
  uint32_t page_size = 0;
  uint64_t salt = 0;
  FileStatus file;  // device, inode and birth time only
  uint64_t end = 0;  // where the sessions end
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
  end_ = header.end;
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
  if (std::memcmp(bytes, kLogMagic, sizeof kLogMagic) != 0) return false;
  if (Get32(bytes + kHeaderSumAt) != Checksum(0, bytes, kHeaderSumAt)) return false;
  header->page_size = Get32(bytes + kPageSizeAt);
  header->salt = Get64(bytes + kSaltAt);
  header->file.device = Get64(bytes + kDeviceAt);
  header->file.inode = Get64(bytes + kInodeAt);
  header->file.birth_ns = Get64(bytes + kBirthAt);
  header->end = Get64(bytes + kEndAt);
  return header->page_size >= kHeaderSize && header->page_size <= kMaxPageSize && header->end >= kHeaderBytes;
}

// The whole sessions of the log from offset from, oldest first, up to the
// first torn one.
std::vector<std::vector<uint8_t>> WriteAheadLog::Sessions(uint64_t from) const {
  const size_t frame = FrameBytes(page_size_);
  std::vector<std::vector<uint8_t>> sessions;
  for (uint64_t at = from; at <= end_ && end_ - at >= kHeadBytes + kTrailerBytes;) {
    uint8_t head[kHeadBytes];
    if (ReadAt(fd_, head, sizeof head, at) != sizeof head) break;
    if (std::memcmp(head, kSessionMagic, sizeof kSessionMagic) != 0) break;
    const uint64_t bytes = kHeadBytes + uint64_t{Get32(head + kCountAt)} * frame + kTrailerBytes;
    if (bytes > end_ - at) break;
    std::vector<uint8_t> session(bytes);
    if (ReadAt(fd_, session.data(), bytes, at) != bytes) break;
    const uint8_t* trailer = session.data() + bytes - kTrailerBytes;
    Summary summary;
    if (!ReadTrailer(trailer, salt_, &summary) || Get64(trailer + kSizeAt) != bytes) break;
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
  std::vector<std::vector<uint8_t>> sessions = Sessions(kHeaderBytes);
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
    const uint8_t* frame = session.data() + kHeadBytes;
    for (uint32_t i = 0; i < Get32(session.data() + kCountAt); ++i, frame += FrameBytes(page_size_)) {
      latest[Get64(frame)] = frame + kFrameHeadBytes;
    }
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
  WriteHeader(kHeaderBytes);
  SyncFile(fd_);
  file_holds_log_ = true;
}

// Records where the sessions end; synced with the session it follows.
void WriteAheadLog::WriteHeader(uint64_t end) {
  uint8_t bytes[kHeaderBytes] = {};
  std::memcpy(bytes, kLogMagic, sizeof kLogMagic);
  Put32(bytes + kPageSizeAt, page_size_);
  Put64(bytes + kSaltAt, salt_);
  Put64(bytes + kDeviceAt, main_.device);
  Put64(bytes + kInodeAt, main_.inode);
  Put64(bytes + kBirthAt, main_.birth_ns);
  Put64(bytes + kEndAt, end);
  Put32(bytes + kHeaderSumAt, Checksum(0, bytes, kHeaderSumAt));
  WriteAt(fd_, bytes, sizeof bytes, 0);
  end_ = end;
}

void WriteAheadLog::OpenForWriting() {
  if (fd_ >= 0) return;
  // The log holds what the file holds: whoever may read the file may read
  // the log, and nobody else.
  fd_ = OpenStateFile(path_, StateOpen{O_RDWR, Creation::kIfMissing, main_.permissions & 0666, main_.group});
  if (fd_ < 0) Fail(errno == EACCES || errno == EPERM || errno == EROFS ? STG_E_ACCESSDENIED : STG_E_WRITEFAULT);
  fd_writable_ = true;
  // Written out in full once, so that sessions never grow the log.
  const std::vector<uint8_t> zeros(kLogCapacity);
  WriteAt(fd_, zeros.data(), zeros.size(), 0);
  SyncDirectoryOf(path_);
}

void WriteAheadLog::Commit(const Pages& pages, uint32_t page_size, uint64_t new_length,
                           const SessionHints& hints) {
  if (pages.empty()) return;
  // Room for the file to grow is taken first: a session the log holds is
  // then never kept from the file by a full disk.
  ReserveSpace(main_fd_, main_length_, new_length);
  OpenForWriting();
  // The sessions already in the log reach the disk with the file's sync
  // before the log lets go of them.
  const size_t frame = FrameBytes(page_size);
  const size_t size = kHeadBytes + pages.size() * frame + kTrailerBytes;
  if (salt_ == 0 || page_size_ != page_size || (end_ > kHeaderBytes && end_ + size > kStampAt)) {
    SyncFile(main_fd_);
    Reset(page_size);
  }
  std::vector<uint8_t> session(size);
  std::memcpy(session.data(), kSessionMagic, sizeof kSessionMagic);
  Put32(session.data() + kCountAt, static_cast<uint32_t>(pages.size()));
  uint32_t new_header = main_header_sum_;
  for (size_t i = 0; i < pages.size(); ++i) {
    uint8_t* at = session.data() + kHeadBytes + i * frame;
    Put64(at, pages[i].first);
    std::memcpy(at + kFrameHeadBytes, pages[i].second, page_size);
    if (pages[i].first == 0) new_header = HeaderSum(pages[i].second);
  }
  uint8_t* trailer = session.data() + session.size() - kTrailerBytes;
  Put64(trailer + kSizeAt, session.size());
  if (ThisBoot()) std::memcpy(trailer + kBootAt, ThisBoot()->data(), kBootBytes);
  Put64(trailer + kTrailerSaltAt, salt_);
  Put64(trailer + kNewLengthAt, new_length);
  Put32(trailer + kOldHeaderAt, main_header_sum_);
  Put32(trailer + kNewHeaderAt, new_header);
  Put32(trailer + kBodySumAt, Checksum(salt_, session.data(), session.size() - kTrailerBytes));
  Put32(trailer + kTrailerSumAt, Checksum(salt_, trailer, kTrailerSumAt));
  Append(session);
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

// Adds a session after the others and makes it durable. A failure leaves
// the log speaking for the sessions before it only.
void WriteAheadLog::Append(const std::vector<uint8_t>& session) {
  const uint64_t end = end_;
  WriteAt(fd_, session.data(), session.size(), end);
  try {
    WriteHeader(end + session.size());
    SyncFile(fd_);
  } catch (const Failure&) {
    try {
      WriteHeader(end);
    } catch (const Failure&) {
      // The header could not be put back either; its checksum or the
      // missing stamp still keeps the session from passing for a written one.
    }
    throw;
  }
}

// Records that the file holds every session of the log, as it stands now.
// Not synced: it only spares the next open the comparison of the file with
// the log, and after a restart it is not believed.
void WriteAheadLog::Stamp(const SessionHints& hints) {
  const FileStatus file = StatusOf(main_fd_);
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
  for (const std::vector<uint8_t>& session : Sessions(from.end)) {
    const uint8_t* frame = session.data() + kHeadBytes;
    for (uint32_t i = 0; i < Get32(session.data() + kCountAt); ++i, frame += FrameBytes(page_size_)) {
      pages.push_back(Get64(frame));
    }
    reached += session.size();
  }
  if (reached != end_) return std::nullopt;
  return pages;
}

}  // namespace zrsched::cfb
