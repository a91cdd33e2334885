#include "store/last_run_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "frame/globals.h"
#include "platform/group_access.h"
#include "platform/path_separators.h"
#include "store/last_run_copy.h"
#include "store/store_frame.h"
#include "zrsched/config_store.h"

namespace zrsched {
namespace {

constexpr size_t kRecordBytes = 12;
constexpr size_t kRecordsPerRead = 4096;
constexpr int32_t kNoLastRunValue = -1;

using Records = std::vector<LastRunRecord>;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Closes a descriptor and, unless it was kept, removes the file it names.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path_template) : path_(std::move(path_template)) {
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) ThrowGeneralFailure();
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!kept_) unlink(path_.c_str());
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the file, answering whether everything written reached it.
  bool Close() { return close(std::exchange(fd_, -1)) == 0; }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

std::string LastRunPath() { return ToHostPath(g_sLastRunDat); }

uint32_t LoadWord(const unsigned char* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

void StoreWord(uint32_t word, std::string& bytes) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(word >> shift));
}

Records DecodeRecords(const std::string& bytes) {
  Records records(bytes.size() / kRecordBytes);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < records.size(); ++i, data += kRecordBytes) {
    records[i] = {LoadWord(data), static_cast<int32_t>(LoadWord(data + 4)), static_cast<int32_t>(LoadWord(data + 8))};
  }
  return records;
}

std::string EncodeRecords(const Records& records) {
  std::string bytes;
  bytes.reserve(records.size() * kRecordBytes);
  for (const LastRunRecord& record : records) {
    StoreWord(record.nTaskId, bytes);
    StoreWord(static_cast<uint32_t>(record.LastRunTime), bytes);
    StoreWord(static_cast<uint32_t>(record.LastRunValue), bytes);
  }
  return bytes;
}

// Every whole record of the file; none when there is no file. A file that
// exists but cannot be read is a failure: treating it as missing would let
// the next rewrite drop every other task's record.
std::optional<Records> ReadRecords() {
  const FileHandle file(std::fopen(LastRunPath().c_str(), "rb"));
  if (!file) {
    if (errno == ENOENT) return std::nullopt;
    ThrowGeneralFailure();
  }
  if (std::fseek(file.get(), 0, SEEK_END) != 0) ThrowGeneralFailure();
  const long size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) ThrowGeneralFailure();
  std::string bytes(static_cast<size_t>(size) / kRecordBytes * kRecordBytes, '\0');
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) ThrowGeneralFailure();
  return DecodeRecords(bytes);
}

// Reads the file up to the first record of nIdTask, a block at a time, so
// that finding a task costs what lies before its record. False when there
// is no file; a file that cannot be read is a failure.
bool FindRecordInFile(unsigned int nIdTask, std::optional<LastRunRecord>* found) {
  const FileHandle file(std::fopen(LastRunPath().c_str(), "rb"));
  if (!file) {
    if (errno == ENOENT) return false;
    ThrowGeneralFailure();
  }
  std::vector<unsigned char> block(kRecordsPerRead * kRecordBytes);
  size_t carried = 0;  // bytes of a record cut by the previous read
  for (;;) {
    const size_t got = std::fread(block.data() + carried, 1, block.size() - carried, file.get());
    if (std::ferror(file.get())) ThrowGeneralFailure();
    const size_t filled = carried + got;
    const size_t whole = filled / kRecordBytes * kRecordBytes;
    for (size_t at = 0; at < whole; at += kRecordBytes) {
      const unsigned char* record = block.data() + at;
      if (LoadWord(record) != nIdTask) continue;
      *found = LastRunRecord{nIdTask, static_cast<int32_t>(LoadWord(record + 4)),
                             static_cast<int32_t>(LoadWord(record + 8))};
      return true;
    }
    if (got == 0) return true;  // bytes after the last whole record are ignored
    carried = filled - whole;
    std::memmove(block.data(), block.data() + whole, carried);
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

void SyncDirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Replaces the file by the records: they are written to a temporary file
// beside it, synced, and renamed over it, so that an interruption leaves
// either the old file or the new one, never a shortened one.
void RewriteRecords(const Records& records) {
  const std::string path = LastRunPath();
  TemporaryFile temporary(path + ".XXXXXX");
  if (!RestrictToSchedulerGroup(temporary.fd(), kSchedulerReadWrite) ||
      !WriteAll(temporary.fd(), EncodeRecords(records)) || fsync(temporary.fd()) != 0 || !temporary.Close() ||
      std::rename(temporary.path().c_str(), path.c_str()) != 0) {
    ThrowGeneralFailure();
  }
  temporary.Keep();
  SyncDirectoryOf(path);
}

// Finds the first record of nIdTask: in the process's copy of the file
// while the file is unchanged, else in the file, whose records are copied
// when its last change is old enough. False when there is no file.
bool FindRecordOf(unsigned int nIdTask, std::optional<LastRunRecord>* found) {
  const std::string path = LastRunPath();
  const std::optional<LastRunFileState> state = StateOfLastRunFile(path);
  if (!state) return false;
  if (FindInLastRunCopy(path, *state, nIdTask, found)) return true;
  if (!IsSettled(*state)) return FindRecordInFile(nIdTask, found);
  std::optional<Records> records = ReadRecords();
  if (!records) return false;
  const LastRunRecord* record = FirstRecordOf(*records, nIdTask);
  *found = record ? std::optional<LastRunRecord>(*record) : std::nullopt;
  KeepLastRunCopy(path, *state, std::move(*records));
  return true;
}

// The last-run time of a task that has never run, as a new task holds it.
CTime NeverRunTime() { return CTaskConfig().LastRunTime; }

}  // namespace

LastRunRecord* FirstRecordOf(std::vector<LastRunRecord>& records, unsigned int nIdTask) {
  for (LastRunRecord& record : records) {
    if (record.nTaskId == nIdTask) return &record;
  }
  return nullptr;
}

void WriteTaskLRI(const CTaskConfig& task, unsigned int nIdTask) {
  Records records = ReadRecords().value_or(Records{});
  const LastRunRecord written{nIdTask, task.LastRunTime.GetTime(), task.LastRunValue};
  if (LastRunRecord* record = FirstRecordOf(records, nIdTask)) {
    *record = written;
  } else {
    records.push_back(written);
  }
  RewriteRecords(records);
}

void ReadTaskLRI(unsigned int nIdTask, CTaskConfig& task) {
  std::optional<LastRunRecord> record;
  if (!FindRecordOf(nIdTask, &record)) return;
  if (record) {
    task.LastRunTime = record->LastRunTime;
    task.LastRunValue = record->LastRunValue;
  } else {
    task.LastRunTime = NeverRunTime();
    task.LastRunValue = kNoLastRunValue;
  }
}

void DeleteTaskLRI(unsigned int nIdTask) {
  std::optional<Records> records = ReadRecords();
  if (!records) return;
  std::erase_if(*records, [&](const LastRunRecord& record) { return record.nTaskId == nIdTask; });
  RewriteRecords(*records);
}

}  // namespace zrsched

unsigned int ConfigWriteTaskLRI(unsigned int nIdTask, CTaskConfig& task) {
  return zrsched::RunStoreOperation([&] {
    zrsched::WriteTaskLRI(task, nIdTask);
    return zrsched::kStoreSuccess;
  });
}
