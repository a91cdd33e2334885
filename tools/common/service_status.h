#pragma once

// The service's status file: whether the service runs, since when, and which
// task it will start next. The running service holds an exclusive lock on
// the file for as long as it runs, so a service that was killed is never
// taken for a running one, and a second service on the same state folder
// refuses to start. The file lives in the service's folder:
// $ZRSCHED_STATE_DIR/zrschedd/status (/var/lib/zrsched by default).

#include <cstdint>
#include <optional>

#include "owned_fd.h"
#include "service_folders.h"

namespace zrtools {

struct ServiceStatus {
  int64_t pid = 0;
  int64_t started = 0;     // seconds since 1970
  uint32_t next_task = 0;  // 0: no task is due
  int64_t next_due = 0;    // seconds since 1970, when next_task is not 0
};

// The status of the running service, or nothing when no service holds the
// status file. It only reads, so members of the scheduler group may ask.
std::optional<ServiceStatus> ReadRunningStatus();

// The running service's hold on its status file.
class StatusFile {
 public:
  // Opens the status file in the service's folder and locks it, waiting
  // up to about 0.2 s for a reader's brief lock to go. Throws
  // std::runtime_error with the reason when that fails, or when another
  // service holds the file.
  explicit StatusFile(const ServiceFolders& folders);
  StatusFile(const StatusFile&) = delete;
  StatusFile& operator=(const StatusFile&) = delete;

  // Replaces what the file says; false when it could not. Such a failure
  // is not fatal: the text is for people, the lock is what matters.
  bool Write(const ServiceStatus& status);

 private:
  OwnedFd fd_;
};

}  // namespace zrtools
