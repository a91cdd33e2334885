#pragma once

// One open-to-release session on a compound file: the locked file, its
// header, allocation tables and directory, the elements open in it, and
// the data of its streams. Every call may throw Failure; the interface
// objects turn it into their HRESULT.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/posix/compound_file/chain.h"
#include "platform/posix/compound_file/directory.h"
#include "platform/posix/compound_file/fat.h"
#include "platform/posix/compound_file/header.h"
#include "platform/posix/compound_file/listed_children.h"
#include "platform/posix/compound_file/mini_fat.h"
#include "platform/posix/compound_file/sectors/file_lock.h"
#include "platform/posix/compound_file/sectors/format.h"
#include "platform/posix/compound_file/sectors/paged_file.h"
#include "platform/posix/compound_file/sectors/write_ahead_log.h"
#include "platform/posix/compound_file/session_memory.h"

namespace zrsched::cfb {

inline constexpr uint32_t kRootEntry = 0;

// The data of one open stream: where its bytes lie.
struct StreamData {
  uint32_t id = kNoEntry;
  uint64_t size = 0;
  bool mini = true;
  Chain chain;
};

class CompoundFile {
 public:
  // Opens an existing compound file. Results: those of LockedFile::Open,
  // STG_E_FILEALREADYEXISTS (not a compound file), STG_E_INVALIDHEADER,
  // STG_E_DOCFILECORRUPT.
  static HRESULT Open(const std::string& path, bool writable, std::unique_ptr<CompoundFile>* out);
  // Makes a new, empty compound file at path. A file already there is
  // replaced when replace is set, else the result is
  // STG_E_FILEALREADYEXISTS.
  static HRESULT Create(const std::string& path, bool replace, std::unique_ptr<CompoundFile>* out);

  ~CompoundFile();

  // Makes the session's changes so far final (durable unless syncing is
  // switched off). A failure undoes them all and ends the session's
  // changes: later calls on its objects fail with STG_E_REVERTED. A
  // session made durable whose writing into the file failed answers S_OK
  // and ends the same way; the next open completes the file.
  HRESULT Flush();
  // Forgets every change since the last Flush and, when there were any,
  // ends the session's changes as a failing Flush does.
  void Revert();
  // Ends the session: the changes are made final as Flush makes them, or
  // undone when an operation failed halfway; the lock is released. Later
  // calls on the session's objects fail. Whoever must know whether the
  // changes were kept calls Flush first.
  void Close();
  bool IsClosed() const { return closed_; }
  bool IsWritable() const { return file_lock_.writable(); }
  // An operation that changed the file failed halfway: the session's
  // changes will be undone at Close.
  void Poison() { poisoned_ = true; }
  bool IsPoisoned() const { return poisoned_; }
  // Grows with every change made to the file's pages.
  uint64_t ChangeCount() const { return file_ ? file_->WriteCount() : 0; }

  DirectoryEntry Entry(uint32_t id) { return directory_->Get(id); }
  // The child of that name in a storage, or kNoEntry.
  uint32_t FindChild(uint32_t storage, const std::u16string& name);
  // The children of a storage in name order.
  std::vector<DirectoryEntry> Children(uint32_t storage);
  // A new, empty child; REQUIRES: no child of that name.
  uint32_t AddChild(uint32_t storage, const std::u16string& name, EntryType type);
  // Removes a child with everything below it; its sectors and entries
  // become free. False, changing nothing, when an element of it is open.
  bool DestroyChild(uint32_t storage, uint32_t id);

  // Open elements: an element is open at most once.
  bool MarkOpen(uint32_t id) { return open_.insert(id).second; }
  void MarkClosed(uint32_t id) { open_.erase(id); }

  StreamData OpenStreamData(uint32_t id);
  size_t ReadStream(StreamData& stream, uint64_t offset, void* out, size_t size);
  // Writes at offset, growing the stream (never shortening it).
  void WriteStream(StreamData& stream, uint64_t offset, const void* data, size_t size);

 private:
  class Nodes;

  CompoundFile() = default;
  size_t OpenLog(uint8_t header[kHeaderSize], SessionMemory* memory);
  HRESULT Load();
  void InitializeEmpty();
  void Attach(std::unique_ptr<Fat> fat);
  void TakeHints();
  SessionHints Hints();
  void Resume(std::unique_ptr<SessionMemory> memory);
  std::optional<std::vector<uint64_t>> KeepUnchangedPages(SessionMemory& memory);
  void KeepChainWalks(SessionMemory& memory, const std::vector<uint64_t>& changed);
  void Remember();
  void Memorize();
  std::vector<uint32_t> Subtree(uint32_t id);
  void BalanceOnce(uint32_t storage);
  void FreeStreamSectors(const DirectoryEntry& entry);
  void FreeSectorsOf(uint32_t element);
  template <typename Piece>
  void ForEachPiece(StreamData& stream, uint64_t offset, size_t size, Piece&& piece);
  void ReadRange(StreamData& stream, uint64_t offset, uint8_t* out, size_t size);
  void WriteRange(StreamData& stream, uint64_t offset, const uint8_t* data, size_t size);
  void Grow(StreamData& stream, uint64_t size);
  void MoveOutOfMiniStream(StreamData& stream, uint64_t new_size);
  void UpdateRootEntry();
  void Commit();

  std::string path_;
  LockedFile file_lock_;
  std::unique_ptr<WriteAheadLog> log_;
  Header header_;
  std::unique_ptr<PagedFile> file_;
  std::unique_ptr<Fat> fat_;
  std::unique_ptr<Directory> directory_;
  std::unique_ptr<MiniFat> mini_fat_;
  std::unordered_set<uint32_t> open_;
  std::set<uint32_t> balanced_;  // storages whose tree was checked
  ListedChildren listed_;
  bool closed_ = false;
  bool poisoned_ = false;
};

}  // namespace zrsched::cfb
