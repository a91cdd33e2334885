#pragma once

// Reaching a state path without trusting the names of its folders. Members
// of the scheduler group may change the entries of the state folders, so a
// folder on the way to a state file (Config, kernel, registry) may have
// been swapped for a link to a folder of their choosing. A state path is
// therefore walked from "/" one name at a time, each folder opened on the
// descriptor of the one before, and a symbolic link met on the way is
// followed only where the folder holding it is trusted (MayFollowLinkIn).
// Whatever is then done to the path's last name is done relative to the
// folder reached, so a folder swapped after the walk is never followed.
// The last name itself is left to the caller, which never follows a link
// there.

#include <sys/stat.h>

#include <string>

namespace zrsched {

// Whether a folder on the way that is missing is made (mode 0755, less the
// umask) or ends the walk with ENOENT.
enum class MissingFolders { kEndWalk, kMake };

// Whether a symbolic link in the folder with status `folder`, the link
// having status `link`, may be followed: no one but root and the caller may
// change the folder's entries (it is theirs, and neither its group nor
// others may write it), or the folder is sticky, as /tmp is, and the link
// belongs to root or the caller, so that nobody else may replace it.
bool MayFollowLinkIn(const struct stat& folder, const struct stat& link);

// The folder holding a state path's last name, reached by the walk, and
// that name ("." for a path ending in "/", "." or ".."). A ".." goes back to
// the folder the walk came from, never to wherever a folder has been moved
// since.
class StateLocation {
 public:
  // Walks to the folder. It fails with EPERM, after a "refused state path"
  // line in the system log, at a link in a folder others may change; with
  // ELOOP after more than 40 links; otherwise with the errno of the step
  // that failed (ENOENT, ENOTDIR, EACCES).
  explicit StateLocation(const std::string& path, MissingFolders missing = MissingFolders::kEndWalk);
  ~StateLocation();
  StateLocation(const StateLocation&) = delete;
  StateLocation& operator=(const StateLocation&) = delete;

  // Whether the folder was reached; when not, errno is set again to why.
  bool Reached() const;
  // The folder (opened O_PATH: a base for the *at calls and fstat only),
  // and the name in it.
  int folder() const { return folder_; }
  const char* name() const { return name_.c_str(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string name_;
  // Closed by the system's close, not the file calls a test may make fail:
  // the walk is no file call of the files it reaches.
  int folder_ = -1;
  int error_ = 0;
};

}  // namespace zrsched
