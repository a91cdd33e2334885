#pragma once

// The write-ahead log that makes the direct mode of a compound file
// crash-safe with one write and one sync per session. A committing session
// appends its changed pages, the file's new length and its change counter
// to the log beside the file ("<file>-log", of a fixed size) in one write
// and syncs the log: the session is then durable. Only after that are the
// pages written into the file, the header page last, without syncing the file. The file is synced when the log is
// emptied, which happens once the log passes a size or after recovery.
//
// Every open, while it holds the file's lock, checks the log. Within the
// boot of the last session, a stamp written after the file was brought up
// to date tells whether the file still is as the library left it (it then
// holds everything), was changed by something else since (it keeps what it
// holds, and the log is emptied), or was never finished (a writer stopped
// or failed while writing it: every whole session of the log is written
// into the file again, in order; a torn last session was never begun in
// the file). After a restart, a file showing a header the log knows has
// the sessions written again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/compound_file/sectors/file_status.h"
#include "platform/posix/compound_file/sectors/kept_log.h"

namespace zrsched::cfb {

// What a session may take from the library's last session on the file
// without reading it: where free space begins (no free FAT sector,
// directory entry or mini sector lies below these) and storages whose
// trees are known to be balanced (kNoEntry where there is none).
struct SessionHints {
  static constexpr size_t kBalancedKept = 4;
  uint32_t fat = 0, directory = 0, mini_fat = 0;
  std::array<uint32_t, kBalancedKept> balanced;
};

// A point in the log's history: its salt and where its sessions ended.
struct LogPosition {
  uint64_t salt = 0;
  uint64_t end = 0;
};

class WriteAheadLog {
 public:
  // The changed pages of a session, in ascending page order.
  using Pages = std::vector<std::pair<uint64_t, const uint8_t*>>;

  // Opens the log of main_path (through kept, when it still serves) and
  // brings the file up to date from it; main and main_header (its first
  // 512 bytes, zeros past its end) are the file as found under its lock.
  // held is where the log stood when this process last found the file
  // holding all of it, given when the file is unchanged since: a log still
  // standing there is not read further. Fails with STG_E_ACCESSDENIED when
  // sessions must be written into a file that is not writable.
  WriteAheadLog(const std::string& main_path, int main_fd, bool writable, const FileStatus& main,
                const uint8_t* main_header, KeptLog kept, const std::optional<LogPosition>& held);
  ~WriteAheadLog();
  WriteAheadLog(const WriteAheadLog&) = delete;
  WriteAheadLog& operator=(const WriteAheadLog&) = delete;

  // Makes a session durable, then writes it into the file: its pages
  // (page 0, the header, among them), and the file's length afterwards;
  // hints are kept for the next session on the file so written.
  // Fails, the log and the file as they were, when the session could not
  // be made durable. Once it is, a failure to write it into the file is
  // not the session's: FileBehind tells, and the next open completes it.
  void Commit(const Pages& pages, uint32_t page_size, uint64_t new_length, const SessionHints& hints);

  // Whether opening the log wrote sessions into the file.
  bool ChangedFile() const { return changed_file_; }
  // Whether a durable session could not be written into the file.
  bool FileBehind() const { return file_behind_; }
  // The file's status as the last commit left it, when it wrote it whole.
  const std::optional<FileStatus>& FileAsStamped() const { return stamped_; }
  // The hints of the library's last session, when the file is as it left
  // it; none when that is not known.
  const std::optional<SessionHints>& Hints() const { return hints_; }

  // Where the log stands now.
  LogPosition Position() const { return {salt_, end_}; }
  // Where the log stands, when the file is known to hold every session of
  // it; none otherwise.
  std::optional<LogPosition> PositionHeld() const;
  // Hands the log's descriptor over, for the process's next session on
  // the file; this object must not be used afterwards.
  KeptLog Keep();
  // The pages the sessions written after from changed, when the file is as
  // the library's last session left it and the log still holds every one
  // of those sessions; none when that cannot be told.
  std::optional<std::vector<uint64_t>> PagesWrittenSince(const LogPosition& from) const;

 private:
  struct Header;
  bool ReadHeader(Header* header) const;
  void BringFileUpToDate(bool writable);
  uint64_t FindEnd(const std::optional<LogPosition>& held) const;
  size_t HeadBytes() const;
  bool IsHead(const uint8_t* head) const;
  std::vector<std::vector<uint8_t>> Sessions(uint64_t from, uint64_t until) const;
  Pages PagesOf(const std::vector<uint8_t>& session) const;
  void WriteSessions(const std::vector<std::vector<uint8_t>>& sessions);
  void Reset(uint32_t page_size);
  void WriteHeader();
  void Open(KeptLog kept, bool writable);
  void OpenForWriting();
  std::vector<uint8_t> Session(const Pages& pages, uint64_t new_length, uint32_t* new_header) const;
  void Append(const std::vector<uint8_t>& session);
  void Stamp(const SessionHints& hints);

  std::string path_;
  int main_fd_;
  FileStatus main_;
  uint32_t main_header_sum_;  // the file's header, as the last session left it
  uint64_t main_length_;
  bool changed_file_ = false;
  bool file_behind_ = false;
  bool file_holds_log_ = true;  // every session of the log is in the file
  std::optional<SessionHints> hints_;
  std::optional<FileStatus> stamped_;
  int fd_ = -1;
  bool fd_writable_ = false;
  std::optional<FileIdentity> identity_;  // of the log, once known
  bool first_form_ = false;  // a log written by an earlier version of the library
  uint64_t salt_ = 0;
  uint32_t page_size_ = 0;
  uint64_t end_ = 0;  // where the next session goes
};

}  // namespace zrsched::cfb
