/*
 * Reads what the system says of an open file with one statx call on the descriptor itself, through
 * an empty path with AT_EMPTY_PATH. Every device number passes through DeviceNumber, and the birth
 * time through a check of g_birth_untold. Through these two globals, tests can make files look as
 * if the machine had restarted or the file system kept no birth times.
 */
#include "platform/posix/compound_file/sectors/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb {
namespace {

int64_t Nanoseconds(const struct statx_timestamp& time) {
  // Seconds and nanoseconds in one count: 2 s and 5 ns give 2000000005.
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

uint64_t g_device_shift = 0;
bool g_birth_untold = false;

}  // namespace

uint64_t DeviceNumber(uint64_t system_device) { return system_device + g_device_shift; }

void PresentFilesForTesting(uint64_t device_shift, bool birth_untold) {
  g_device_shift = device_shift;
  g_birth_untold = birth_untold;
}

FileStatus StatusOf(int fd) {
  struct statx st;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) Fail(STG_E_READFAULT);
  FileStatus status;
  status.device = DeviceNumber(makedev(st.stx_dev_major, st.stx_dev_minor));
  status.inode = st.stx_ino;
  // Birth time is requested but not always given; when missing or untold, birth_ns stays 0, which
  // MaySameFileAcrossRestarts accepts as unknown.
  if ((st.stx_mask & STATX_BTIME) && !g_birth_untold) {
    status.birth_ns = static_cast<uint64_t>(Nanoseconds(st.stx_btime));
  }
  status.size = st.stx_size;
  status.modified_ns = Nanoseconds(st.stx_mtime);
  status.changed_ns = Nanoseconds(st.stx_ctime);
  status.regular = S_ISREG(st.stx_mode);
  status.permissions = st.stx_mode & 0777;
  status.group = st.stx_gid;
  return status;
}

}  // namespace zrsched::cfb
