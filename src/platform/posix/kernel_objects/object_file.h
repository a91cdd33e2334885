#pragma once

// The backing file of one named kernel object, and one process's hold on it.
//
// Every handle (and every mapped view) holds the object's file open with a
// shared open-file-description lock. The lock is what "a process holds the
// object" means: the kernel drops it when the descriptor is closed, so a
// crashed holder lets go as surely as one that closes its handle. Creating
// and opening are serialised by an exclusive lock on the namespace's lock
// file; under it, an exclusive lock that can be taken on an
// object file proves that nobody holds the object, so the creator starts it
// afresh. A file whose holders have all gone stays where it is until a
// creator of that name starts it afresh.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "zrsched/win_types.h"

namespace zrsched {

// The first page of every object file: its kind and, for file mappings, the
// size of the data that follows the page. The kind's own state follows the
// header inside the same page.
struct ObjectFileHeader {
  DWORD magic;
  DWORD kind;
  unsigned long long data_size;
};
inline constexpr size_t kObjectPageSize = 4096;
inline constexpr size_t kObjectStateOffset = 64;

class ObjectFile {
 public:
  // Prepares a freshly created object's first page (already zero-filled).
  using Initializer = std::function<void(void* page)>;

  // Opens the object file `file_name` of `directory`, or creates it (or
  // starts it afresh when nobody holds it) with `data_size` zero bytes after
  // the first page, prepared by `initialize`. *created tells which. Null
  // with *error set when the file cannot be opened or is not of `kind`.
  static std::unique_ptr<ObjectFile> OpenOrCreate(const std::string& directory, const std::string& file_name,
                                                  DWORD kind, unsigned long long data_size,
                                                  const Initializer& initialize, bool* created, DWORD* error);
  // A new object that has no name and lives in this process only.
  static std::unique_ptr<ObjectFile> CreateUnnamed(DWORD kind, unsigned long long data_size,
                                                   const Initializer& initialize, DWORD* error);

  ObjectFile(const ObjectFile&) = delete;
  ObjectFile& operator=(const ObjectFile&) = delete;
  // Lets go of the hold.
  ~ObjectFile();

  // A second hold on the same object, which lasts until both are let go (a
  // mapped view keeps the object alive after its mapping handle is closed).
  std::unique_ptr<ObjectFile> Reopen(DWORD* error) const;

  // Leaves the first page mapped after the hold ends: a mutex that a thread
  // of this process still owns stays linked into that thread's robust list.
  void KeepPageMapped() { keep_page_mapped_ = true; }

  int fd() const { return fd_; }
  // Identifies the object among all live objects of the machine.
  ino_t id() const { return id_; }
  // The mapped first page: the header, then the kind's state.
  ObjectFileHeader* header() const { return static_cast<ObjectFileHeader*>(page_); }
  void* state() const { return static_cast<char*>(page_) + kObjectStateOffset; }

 private:
  ObjectFile(int fd, ino_t id, void* page);

  int fd_;
  ino_t id_;
  void* page_;
  bool keep_page_mapped_ = false;
};

}  // namespace zrsched
