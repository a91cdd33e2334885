#pragma once

// Notices changes to the settings file that reach the service without a
// message (made by a program other than zrsched): the file and its
// write-ahead log change their size, times or inode with every session
// that writes them. Looking costs two stat calls.

#include <sys/stat.h>

#include <array>
#include <string>

namespace zrschedd {

class StoreWatch {
 public:
  // root: the scheduler's root directory, with its final separator.
  explicit StoreWatch(const std::string& root);

  // Whether the files changed since the last call (or since made).
  bool Changed();

 private:
  struct Look {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
    bool operator==(const Look&) const;
  };
  std::array<Look, 2> LookNow() const;

  std::array<std::string, 2> paths_;
  std::array<Look, 2> last_;
};

}  // namespace zrschedd
