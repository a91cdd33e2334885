#pragma once

// What the system says of an open file, read with one call: which file it
// is (device, inode, and birth time where the system records it, which
// tells a file from a later one given the inode of a removed one), its
// state (size, modification and change times) and who may use it.

#include <cstdint>

namespace zrsched::cfb {

struct FileStatus {
  uint64_t device = 0, inode = 0, birth_ns = 0, size = 0;
  int64_t modified_ns = 0, changed_ns = 0;
  bool regular = false;
  uint32_t permissions = 0, group = 0;

  bool SameFile(const FileStatus& other) const {
    return device == other.device && inode == other.inode && birth_ns == other.birth_ns;
  }
  bool operator==(const FileStatus&) const = default;
};

// Fails with STG_E_READFAULT.
FileStatus StatusOf(int fd);

}  // namespace zrsched::cfb
