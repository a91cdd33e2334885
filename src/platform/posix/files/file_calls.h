#pragma once

// The file-system calls that the settings file, its log and the last-run
// file are made with, each on a name in a folder already open
// (state_path.h). Each behaves as the system call it is named after
// (same result, errno set on failure), except that a test may arrange for
// one of them to fail: that is how every failure path of the files that
// hold the scheduler's configuration is exercised.

#include <sys/types.h>

#include <cstddef>

namespace zrsched::files {

int OpenAt(int folder, const char* name, int flags, mode_t mode = 0);
int Close(int fd);
ssize_t ReadAt(int fd, void* data, size_t size, off_t offset);
ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset);
ssize_t Write(int fd, const void* data, size_t size);
int Truncate(int fd, off_t length);
int Allocate(int fd, int mode, off_t offset, off_t length);  // fallocate
int Sync(int fd);      // data and metadata
int SyncData(int fd);  // data, and the metadata needed to read it
int Lock(int fd, int operation);  // flock
int RenameAt(int from_folder, const char* from, int to_folder, const char* to);
int RemoveAt(int folder, const char* name);  // unlinkat

// A failure made to order: the call-th file call from now fails with
// error; with short_count a read or write moves half its bytes instead
// (other calls fail with error). Once persistent, every later call fails
// too, as a disk that stays full would.
struct Fault {
  long call = 0;  // 1 is the next call; 0 injects nothing
  int error = 0;
  bool short_count = false;
  bool persistent = false;
};

// Arms fault and starts counting calls afresh.
void InjectFault(const Fault& fault);
void ClearFault();
// Whether the armed fault has been met.
bool FaultFired();

}  // namespace zrsched::files
