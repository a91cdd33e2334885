#include "platform/posix/compound_file/compound_file.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <unordered_map>

#include "platform/posix/compound_file/directory_tree.h"
#include "platform/posix/compound_file/sectors/file_io.h"
#include "platform/posix/compound_file/sectors/format.h"
#include "platform/posix/compound_file/session_memory.h"

namespace zrsched::cfb {

// The tree nodes of the directory, read once per operation and written
// back, changed ones only, by Save.
class CompoundFile::Nodes : public TreeNodes {
 public:
  explicit Nodes(Directory& directory) : directory_(directory) {}

  uint32_t Left(uint32_t id) override { return Load(id).left; }
  uint32_t Right(uint32_t id) override { return Load(id).right; }
  Color ColorOf(uint32_t id) override { return Load(id).color; }
  const std::u16string& Name(uint32_t id) override { return Load(id).name; }
  void SetLeft(uint32_t id, uint32_t left) override { Change(id).left = left; }
  void SetRight(uint32_t id, uint32_t right) override { Change(id).right = right; }
  void SetColor(uint32_t id, Color color) override { Change(id).color = color; }

  // Moves an unchanged entry out, once the walk that loaded it is done.
  DirectoryEntry Take(uint32_t id) { return std::move(Load(id)); }

  void Save() {
    for (uint32_t id : changed_) directory_.Put(id, entries_.at(id));
    changed_.clear();
  }

 private:
  DirectoryEntry& Load(uint32_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) {
      it = entries_.emplace(id, directory_.Get(id)).first;
      // A link to an unused entry or to the root is damage.
      if (it->second.type == EntryType::kUnused || it->second.type == EntryType::kRoot) Corrupt();
    }
    return it->second;
  }
  DirectoryEntry& Change(uint32_t id) {
    changed_.insert(id);
    return Load(id);
  }

  Directory& directory_;
  std::unordered_map<uint32_t, DirectoryEntry> entries_;
  std::unordered_set<uint32_t> changed_;
};

HRESULT CompoundFile::Open(const std::string& path, bool writable, std::unique_ptr<CompoundFile>* out) {
  std::unique_ptr<CompoundFile> file(new CompoundFile);
  file->path_ = path;
  HRESULT result = file->file_lock_.Open(path, writable, false);
  if (result != S_OK) return result;
  try {
    result = file->Load();
  } catch (const Failure& failure) {
    result = failure.code;
  } catch (const std::bad_alloc&) {
    result = STG_E_INSUFFICIENTMEMORY;
  }
  if (result != S_OK) return result;
  *out = std::move(file);
  return S_OK;
}

// Reads the file's header bytes (zeros past its end) and brings the file
// up to date from its log, helped by what this process's last session on
// the file kept, if any; the count of header bytes the file holds.
size_t CompoundFile::OpenLog(uint8_t header[kHeaderSize], SessionMemory* memory) {
  std::memset(header, 0, kHeaderSize);
  const int fd = file_lock_.fd();
  size_t got = ReadAt(fd, header, kHeaderSize, 0);
  KeptLog kept;
  std::optional<LogPosition> held;
  if (memory) {
    kept = std::move(memory->log_file);
    if (IsCurrent(*memory, file_lock_.status(), header)) held = memory->log_held;
  }
  log_ = std::make_unique<WriteAheadLog>(path_, fd, file_lock_.writable(), file_lock_.status(), header,
                                         std::move(kept), held);
  if (!log_->ChangedFile()) return got;
  file_lock_.Refresh();
  std::memset(header, 0, kHeaderSize);
  return ReadAt(fd, header, kHeaderSize, 0);
}

HRESULT CompoundFile::Load() {
  uint8_t bytes[kHeaderSize];
  std::unique_ptr<SessionMemory> memory = TakeSessionMemory(file_lock_.status());
  const size_t got = OpenLog(bytes, memory.get());
  const FileStatus& status = file_lock_.status();
  // An empty file is what a creation interrupted before its first write
  // leaves: there is no compound file yet.
  if (status.size == 0) return STG_E_FILENOTFOUND;
  HRESULT result = Header::Parse(bytes, got, &header_);
  if (result != S_OK) return result;
  file_ = std::make_unique<PagedFile>(file_lock_.fd(), header_.SectorSize(), status.size);
  if (memory && IsCurrent(*memory, status, bytes)) {
    Resume(std::move(memory));
  } else {
    std::optional<std::vector<uint64_t>> changed;
    if (memory) changed = KeepUnchangedPages(*memory);
    if (changed) {
      Attach(std::make_unique<Fat>(*file_, header_, *memory->fat, *changed));
      KeepChainWalks(*memory, *changed);
    } else {
      Attach(std::make_unique<Fat>(*file_, header_));
    }
    TakeHints();
  }
  return S_OK;
}

// After another process's sessions, the pages they did not change are as
// this process last saw them (the log tells which ones they changed), and
// the trees this process knew balanced still are: sessions of the library
// keep them so. The pages changed, or none when that cannot be told.
std::optional<std::vector<uint64_t>> CompoundFile::KeepUnchangedPages(SessionMemory& memory) {
  std::optional<std::vector<uint64_t>> changed = log_->PagesWrittenSince(memory.log);
  if (!changed) return std::nullopt;
  file_->AdoptCacheExcept(std::move(memory.pages), *changed, memory.status.size);
  balanced_ = std::move(memory.balanced);
  return changed;
}

// The chains this process walked, checked again only where their links
// lie in table pages the other sessions changed.
void CompoundFile::KeepChainWalks(SessionMemory& memory, const std::vector<uint64_t>& changed) {
  const std::optional<std::vector<uint32_t>> groups = fat_->ChangedGroups(*memory.fat, changed);
  if (!groups) return;
  directory_->TakeWalkOf(*memory.directory, *groups);
  mini_fat_->TakeWalkOf(*memory.mini_fat, *groups);
}

// Goes on from what the last session in this process learned of the file,
// which is unchanged since.
void CompoundFile::Resume(std::unique_ptr<SessionMemory> memory) {
  fat_ = std::move(memory->fat);
  fat_->Rebind(*file_, header_);
  directory_ = std::move(memory->directory);
  directory_->Rebind(*file_, header_, *fat_);
  mini_fat_ = std::move(memory->mini_fat);
  mini_fat_->Rebind(*file_, header_, *fat_);
  balanced_ = std::move(memory->balanced);
  file_->AdoptCache(std::move(memory->pages));
  open_.insert(kRootEntry);
}

// Keeps what this session learned for the next one in this process, when
// there is memory for it.
void CompoundFile::Remember() {
  try {
    Memorize();
  } catch (const std::bad_alloc&) {
  }
}

void CompoundFile::Memorize() {
  auto memory = std::make_unique<SessionMemory>();
  memory->status = file_lock_.status();
  memory->log = log_->Position();
  memory->log_held = log_->PositionHeld();
  memory->log_file = log_->Keep();
  header_.Serialize(memory->header);
  memory->fat = std::move(fat_);
  memory->directory = std::move(directory_);
  memory->mini_fat = std::move(mini_fat_);
  memory->balanced = std::move(balanced_);
  memory->pages = file_->ReleaseCache();
  KeepSessionMemory(std::move(memory));
}

void CompoundFile::Attach(std::unique_ptr<Fat> fat) {
  fat_ = std::move(fat);
  directory_ = std::make_unique<Directory>(*file_, header_, *fat_);
  DirectoryEntry root = directory_->Get(kRootEntry);
  if (root.type != EntryType::kRoot) Corrupt();
  mini_fat_ = std::make_unique<MiniFat>(*file_, header_, *fat_, root.start, root.size);
  open_.insert(kRootEntry);
}

// Where the last session of this library left the file, free space need
// not be searched for from the start, nor the trees it knew balanced
// checked again.
void CompoundFile::TakeHints() {
  const std::optional<SessionHints>& hints = log_->Hints();
  if (!hints) return;
  fat_->free_space().StartAt(hints->fat);
  directory_->free_space().StartAt(hints->directory);
  mini_fat_->free_space().StartAt(hints->mini_fat);
  for (uint32_t storage : hints->balanced) {
    if (storage != kNoEntry) balanced_.insert(storage);
  }
}

// The hints for the next session. The storages kept are the first ones
// made, where the settings file keeps its largest storages.
SessionHints CompoundFile::Hints() {
  SessionHints hints;
  hints.fat = fat_->free_space().Lowest();
  hints.directory = directory_->free_space().Lowest();
  hints.mini_fat = mini_fat_->free_space().Lowest();
  hints.balanced.fill(kNoEntry);
  const size_t kept = std::min(balanced_.size(), hints.balanced.size());
  std::copy_n(balanced_.begin(), kept, hints.balanced.begin());
  return hints;
}

HRESULT CompoundFile::Create(const std::string& path, bool replace, std::unique_ptr<CompoundFile>* out) {
  std::unique_ptr<CompoundFile> file(new CompoundFile);
  file->path_ = path;
  HRESULT result = file->file_lock_.Open(path, true, true);
  if (result != S_OK) return result;
  try {
    uint8_t header[kHeaderSize];
    file->OpenLog(header, nullptr);
    if (!replace && file->file_lock_.status().size > 0) return STG_E_FILEALREADYEXISTS;
    file->InitializeEmpty();
  } catch (const Failure& failure) {
    file->Poison();
    return failure.code;
  } catch (const std::bad_alloc&) {
    file->Poison();
    return STG_E_INSUFFICIENTMEMORY;
  }
  *out = std::move(file);
  return S_OK;
}

// The new file: header, the allocation table in sector 0 and the directory
// with its root entry in sector 1. Its change counter starts at a random
// value, so that the headers of two files never pass for one another: a
// log tells by the header whether a file is the one its sessions belong to.
void CompoundFile::InitializeEmpty() {
  header_ = Header::Empty();
  header_.change_counter = std::random_device{}();
  const uint64_t length = file_lock_.status().size;
  file_ = std::make_unique<PagedFile>(file_lock_.fd(), header_.SectorSize(), length);
  if (length > 0) file_->Clear();
  const uint32_t size = header_.SectorSize();
  std::vector<uint8_t> page(size, 0xFF);
  Put32(page.data(), kFatSector);
  Put32(page.data() + 4, kEndOfChain);
  file_->Write(1, 0, size, page.data());
  DirectoryEntry root;
  root.name = u"Root Entry";
  root.type = EntryType::kRoot;
  std::vector<uint8_t> directory(size);
  root.Serialize(directory.data());
  for (uint32_t at = kEntrySize; at < size; at += kEntrySize) DirectoryEntry().Serialize(directory.data() + at);
  file_->Write(2, 0, size, directory.data());
  header_.Serialize(page.data());
  file_->Write(0, 0, kHeaderSize, page.data());
  Attach(std::make_unique<Fat>(*file_, header_));
}

CompoundFile::~CompoundFile() { Close(); }

void CompoundFile::Commit() {
  if (!file_->HasChanges()) return;
  ++header_.change_counter;
  uint8_t bytes[kHeaderSize];
  header_.Serialize(bytes);
  file_->Write(0, 0, kHeaderSize, bytes);
  file_->Commit(*log_, Hints());
  // The session is durable now. One the file lags behind, or whose file
  // can no longer be examined, is not remembered: the next open completes
  // the file from the log first.
  try {
    if (log_->FileAsStamped()) {
      file_lock_.Refresh(*log_->FileAsStamped());
    } else {
      file_lock_.Refresh();
    }
  } catch (const Failure&) {
    poisoned_ = true;
  }
  if (log_->FileBehind()) poisoned_ = true;
}

void CompoundFile::Revert() {
  // A session without changes has nothing to forget, and what it learned
  // of the file stays good for the next one.
  if (!file_ || !file_->HasChanges()) return;
  poisoned_ = true;
  file_->Discard();
  listed_.Clear();
}

HRESULT CompoundFile::Flush() {
  if (closed_ || poisoned_) return STG_E_REVERTED;
  if (!file_ || !mini_fat_) return S_OK;
  try {
    Commit();
    return S_OK;
  } catch (const Failure& failure) {
    Revert();
    return failure.code;
  } catch (const std::bad_alloc&) {
    Revert();
    return STG_E_INSUFFICIENTMEMORY;
  }
}

void CompoundFile::Close() {
  if (closed_) return;
  // A session that never got its tables and directory (a damaged file)
  // changed nothing and has nothing to remember.
  if (file_ && mini_fat_) {
    if (Flush() == S_OK && !poisoned_) Remember();
    // Whoever needed to know whether the changes were kept asked Flush.
    if (poisoned_) file_->Discard();
  }
  closed_ = true;
  mini_fat_.reset();
  directory_.reset();
  fat_.reset();
  file_.reset();
  log_.reset();
  file_lock_.Close();
}

uint32_t CompoundFile::FindChild(uint32_t storage, const std::u16string& name) {
  if (std::optional<uint32_t> listed = listed_.Find(storage, name)) return *listed;
  Nodes nodes(*directory_);
  uint32_t child = tree::Find(nodes, Entry(storage).child, name);
  if (child == storage) Corrupt();
  return child;
}

std::vector<DirectoryEntry> CompoundFile::Children(uint32_t storage) {
  Nodes nodes(*directory_);
  const std::vector<uint32_t> order = tree::InOrder(nodes, Entry(storage).child);
  std::vector<DirectoryEntry> children;
  children.reserve(order.size());
  for (uint32_t id : order) {
    if (id == storage) Corrupt();  // a storage inside itself
    children.push_back(nodes.Take(id));
  }
  listed_.Keep(storage, children, order);
  return children;
}

// A tree that another writer left unbalanced is rebuilt balanced the first
// time it changes.
void CompoundFile::BalanceOnce(uint32_t storage) {
  if (balanced_.count(storage)) return;
  DirectoryEntry parent = Entry(storage);
  Nodes nodes(*directory_);
  if (!tree::IsValid(nodes, parent.child)) {
    tree::Rebuild(nodes, &parent.child, tree::InOrder(nodes, parent.child));
    nodes.Save();
    directory_->Put(storage, parent);
  }
  balanced_.insert(storage);
}

uint32_t CompoundFile::AddChild(uint32_t storage, const std::u16string& name, EntryType type) {
  BalanceOnce(storage);
  uint32_t id = directory_->Allocate();
  DirectoryEntry entry;
  entry.name = name;
  entry.type = type;
  entry.start = type == EntryType::kStream ? kEndOfChain : 0;
  directory_->Put(id, entry);
  DirectoryEntry parent = Entry(storage);
  Nodes nodes(*directory_);
  tree::Insert(nodes, &parent.child, id);
  nodes.Save();
  directory_->Put(storage, parent);
  listed_.Forget(storage);
  if (type == EntryType::kStorage) balanced_.insert(id);
  return id;
}

// The element and everything below it; an entry met twice is damage.
std::vector<uint32_t> CompoundFile::Subtree(uint32_t id) {
  std::vector<uint32_t> all{id};
  std::unordered_set<uint32_t> seen{id};
  Nodes nodes(*directory_);
  for (size_t i = 0; i < all.size(); ++i) {
    DirectoryEntry entry = Entry(all[i]);
    if (!entry.IsStorage()) continue;
    for (uint32_t child : tree::InOrder(nodes, entry.child)) {
      if (!seen.insert(child).second) Corrupt();
      all.push_back(child);
    }
  }
  return all;
}

void CompoundFile::FreeStreamSectors(const DirectoryEntry& entry) {
  if (!entry.IsStream() || entry.size == 0) return;
  if (entry.size < kMiniStreamCutoff) {
    Chain chain(mini_fat_.get(), entry.start, (entry.size + kMiniSectorSize - 1) / kMiniSectorSize);
    mini_fat_->FreeChain(chain);
  } else {
    Chain chain(fat_.get(), entry.start, (entry.size + header_.SectorSize() - 1) / header_.SectorSize());
    fat_->FreeChain(chain);
  }
}

// A damaged element can still be destroyed: what cannot be followed
// below it (a tree that loops, a chain that leaves the file or ends early)
// stays allocated, unreachable, rather than being freed on a guess that
// might hand out sectors or entries still in use elsewhere.
bool CompoundFile::DestroyChild(uint32_t storage, uint32_t id) {
  std::vector<uint32_t> doomed;
  try {
    doomed = Subtree(id);
  } catch (const Failure& failure) {
    if (failure.code != STG_E_DOCFILECORRUPT) throw;
    doomed = {id};
  }
  for (uint32_t element : doomed) {
    if (open_.count(element)) return false;
  }
  BalanceOnce(storage);
  DirectoryEntry parent = Entry(storage);
  Nodes nodes(*directory_);
  tree::Remove(nodes, &parent.child, id);
  nodes.Save();
  directory_->Put(storage, parent);
  listed_.Forget(storage);
  for (uint32_t element : doomed) {
    listed_.Forget(element);
    FreeSectorsOf(element);
    directory_->Release(element);
    balanced_.erase(element);
  }
  return true;
}

void CompoundFile::FreeSectorsOf(uint32_t element) {
  try {
    FreeStreamSectors(Entry(element));
  } catch (const Failure& failure) {
    if (failure.code != STG_E_DOCFILECORRUPT) throw;
  }
}

StreamData CompoundFile::OpenStreamData(uint32_t id) {
  DirectoryEntry entry = Entry(id);
  StreamData stream;
  stream.id = id;
  stream.size = entry.size;
  stream.mini = entry.size < kMiniStreamCutoff;
  if (stream.mini) {
    uint64_t sectors = (entry.size + kMiniSectorSize - 1) / kMiniSectorSize;
    if (sectors > mini_fat_->Limit()) Corrupt();
    stream.chain = Chain(mini_fat_.get(), entry.start, sectors);
  } else {
    uint64_t sectors = (entry.size + header_.SectorSize() - 1) / header_.SectorSize();
    if (entry.size > kMaxStreamSize || sectors > fat_->Limit()) Corrupt();
    stream.chain = Chain(fat_.get(), entry.start, sectors);
  }
  return stream;
}

// Calls piece(page, offset in page, count, offset from the start of the
// range) for each run of the range that lies in one sector.
template <typename Piece>
void CompoundFile::ForEachPiece(StreamData& stream, uint64_t offset, size_t size, Piece&& piece) {
  const uint32_t unit = stream.mini ? kMiniSectorSize : header_.SectorSize();
  for (size_t done = 0; done < size;) {
    uint64_t at = offset + done;
    uint32_t sector = stream.chain.At(at / unit);
    uint32_t in_unit = static_cast<uint32_t>(at % unit);
    uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(size - done, unit - in_unit));
    uint64_t page = sector + 1ull;
    uint32_t in_page = in_unit;
    if (stream.mini) mini_fat_->Locate(uint64_t{sector} * kMiniSectorSize + in_unit, &page, &in_page);
    piece(page, in_page, count, done);
    done += count;
  }
}

void CompoundFile::ReadRange(StreamData& stream, uint64_t offset, uint8_t* out, size_t size) {
  ForEachPiece(stream, offset, size, [&](uint64_t page, uint32_t in_page, uint32_t count, size_t done) {
    file_->Read(page, in_page, count, out + done);
  });
}

void CompoundFile::WriteRange(StreamData& stream, uint64_t offset, const uint8_t* data, size_t size) {
  ForEachPiece(stream, offset, size, [&](uint64_t page, uint32_t in_page, uint32_t count, size_t done) {
    file_->Write(page, in_page, count, data + done);
  });
}

size_t CompoundFile::ReadStream(StreamData& stream, uint64_t offset, void* out, size_t size) {
  if (offset >= stream.size) return 0;
  size = static_cast<size_t>(std::min<uint64_t>(size, stream.size - offset));
  ReadRange(stream, offset, static_cast<uint8_t*>(out), size);
  return size;
}

void CompoundFile::MoveOutOfMiniStream(StreamData& stream, uint64_t new_size) {
  std::vector<uint8_t> bytes(stream.size);
  ReadRange(stream, 0, bytes.data(), bytes.size());
  Chain old = std::move(stream.chain);
  mini_fat_->FreeChain(old);
  stream.mini = false;
  stream.chain = Chain(fat_.get(), kEndOfChain, 0);
  uint64_t sectors = (new_size + header_.SectorSize() - 1) / header_.SectorSize();
  while (stream.chain.Length() < sectors) stream.chain.Append(fat_->Allocate());
  WriteRange(stream, 0, bytes.data(), bytes.size());
}

void CompoundFile::Grow(StreamData& stream, uint64_t size) {
  if (stream.mini && size >= kMiniStreamCutoff) {
    MoveOutOfMiniStream(stream, size);
  } else {
    const uint32_t unit = stream.mini ? kMiniSectorSize : header_.SectorSize();
    uint64_t sectors = (size + unit - 1) / unit;
    while (stream.chain.Length() < sectors) {
      stream.chain.Append(stream.mini ? mini_fat_->Allocate() : fat_->Allocate());
    }
  }
  stream.size = size;
  DirectoryEntry entry = Entry(stream.id);
  entry.start = stream.chain.Length() ? stream.chain.Start() : kEndOfChain;
  entry.size = size;
  directory_->Put(stream.id, entry);
  UpdateRootEntry();
}

void CompoundFile::UpdateRootEntry() {
  DirectoryEntry root = Entry(kRootEntry);
  uint32_t start = mini_fat_->StreamSize() ? mini_fat_->StreamStart() : kEndOfChain;
  if (root.start == start && root.size == mini_fat_->StreamSize()) return;
  root.start = start;
  root.size = mini_fat_->StreamSize();
  directory_->Put(kRootEntry, root);
}

void CompoundFile::WriteStream(StreamData& stream, uint64_t offset, const void* data, size_t size) {
  if (size == 0) return;
  uint64_t end = offset + size;
  if (offset > kMaxStreamSize || end > kMaxStreamSize) Fail(STG_E_MEDIUMFULL);
  uint64_t old_size = stream.size;
  if (end > old_size) Grow(stream, end);
  // Bytes between the old end and a write beyond it read as zeros.
  if (offset > old_size) {
    std::vector<uint8_t> zeros(offset - old_size);
    WriteRange(stream, old_size, zeros.data(), zeros.size());
  }
  WriteRange(stream, offset, static_cast<const uint8_t*>(data), size);
}

}  // namespace zrsched::cfb
