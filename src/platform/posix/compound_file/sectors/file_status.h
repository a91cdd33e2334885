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

  // Within one boot of the machine.
  bool SameFile(const FileStatus& other) const {
    return device == other.device && inode == other.inode && birth_ns == other.birth_ns;
  }
  // Whatever restarts lie between the two: a device number may change at a
  // restart (partition numbering, device mapper, btrfs), so only the inode
  // counts, with the birth time where the system tells it for both.
  bool MaySameFileAcrossRestarts(const FileStatus& other) const {
    return inode == other.inode && (birth_ns == other.birth_ns || birth_ns == 0 || other.birth_ns == 0);
  }
  bool operator==(const FileStatus&) const = default;
};

// Fails with STG_E_READFAULT.
FileStatus StatusOf(int fd);

// The device number the system gives, as the library sees it.
uint64_t DeviceNumber(uint64_t system_device);

// For tests: from now on every device number is seen shifted by
// device_shift, and birth times are untold when birth_untold is set, as a
// restart under another device number or a file system without birth
// times presents a file.
void PresentFilesForTesting(uint64_t device_shift, bool birth_untold);

}  // namespace zrsched::cfb
