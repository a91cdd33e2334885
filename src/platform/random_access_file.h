#pragma once

// A file read and written at chosen offsets, for a file that is updated in
// place rather than replaced. Links are never followed. Every call answers
// kDone or why it failed; errno (GetLastError on Windows) tells more.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/group_access.h"
#include "platform/whole_file.h"

namespace zrsched {

class RandomAccessFile {
 public:
  RandomAccessFile() = default;
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;
  ~RandomAccessFile();

  enum class Access { kReadOnly, kReadWrite };

  // Opens the existing file at path, for reading and writing unless asked
  // for reading only.
  FileOutcome OpenExisting(const std::string& path, Access access = Access::kReadWrite);
  // Makes the file at path, which must not exist (kNameTaken when it
  // does), open to its owner and the scheduler group with permissions. Its
  // name is durable once a SyncData of it answers kDone.
  FileOutcome CreateNew(const std::string& path, FilePermissions permissions);

  // Sets bytes to the size bytes at offset, fewer where the file ends.
  FileOutcome ReadAt(uint64_t offset, size_t size, std::string* bytes) const;
  FileOutcome WriteAt(uint64_t offset, std::string_view bytes) const;
  // Cuts the file to size bytes (or lengthens it with zeros).
  FileOutcome SetSize(uint64_t size) const;
  // Makes what was written durable, with what reading it back needs.
  FileOutcome SyncData() const;
  FileOutcome State(FileState* state) const;
  // Closes the file (if open), answering whether everything written
  // reached it. The destructor closes it too, unchecked.
  FileOutcome Close();

 private:
  intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
};

// Removes the file at path; kMissing when there is none.
FileOutcome RemoveFile(const std::string& path);

}  // namespace zrsched
