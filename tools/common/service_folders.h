#pragma once

// The service's own folders in the state folder: zrschedd, which holds the
// status file, and zrschedd/logs, which holds each task's output. The
// service runs as root while the scheduler group may write the state
// folder, so a name there may lead wherever a member chose: none of these
// entries is reached by its path. Each is opened relative to the folder
// that holds it, without following a link and without waiting on a FIFO,
// and checked on its descriptor; the folders' descriptors are kept for the
// service's life. Only the service writes in its folders: they are 02750
// and its files 0640, so the group may still read the status and the logs.

#include <functional>
#include <string>

#include "owned_fd.h"

namespace zrtools {

// $ZRSCHED_STATE_DIR, or /var/lib/zrsched when it is not set.
std::string StateFolder();

// The state folder followed by "/zrschedd".
std::string ServiceFolder();

// Told, in a line for people, of each entry that was set aside.
using SetAsideReport = std::function<void(const std::string&)>;

class ServiceFolders {
 public:
  // Opens the folders, making them when missing. Whatever holds the name
  // of a folder or of the status file without being the service's own (a
  // link, a FIFO, another account's folder or file, a hard link) is renamed
  // "<name>.taken-<time>" beside it, never followed nor deleted, and the
  // entry is made afresh; report is told. Throws std::runtime_error with
  // the reason when a folder cannot be had.
  explicit ServiceFolders(SetAsideReport report);

  // The status file, open for reading and writing, made when missing, set
  // aside and made afresh as a folder is. Throws std::runtime_error.
  OwnedFd OpenStatus() const;

  // A task's log in the logs folder, open for appending, made when missing.
  // Anything but a regular file of the service's own with a single link is
  // refused: nothing is opened, and error says why.
  OwnedFd OpenLog(const std::string& name, std::string& error) const;

 private:
  SetAsideReport report_;
  OwnedFd service_;
  OwnedFd logs_;
};

}  // namespace zrtools
