/*
 * Implements the IStorage, IStream and IEnumSTATSTG objects over one shared CompoundFile session.
 * Every object holds a shared_ptr to the session, so the session lives as long as any of them, and
 * each call that touches the file goes through Run. Storage hands out children through Create and
 * OpenChild, which mark the entry open with MarkOpen; a child's destructor calls MarkClosed, and
 * the root storage's destructor closes the whole session. After that every other object answers
 * STG_E_REVERTED. Reference counts start at 1 for the caller that receives the object.
 */
#include "platform/posix/compound_file/storage_objects.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb {
namespace {

using Session = std::shared_ptr<CompoundFile>;

// The low two bits hold the access mode: STGM_READ, STGM_WRITE or STGM_READWRITE. CheckMode
// refuses the fourth value, 3.
constexpr DWORD kAccessMask = 0x3;
// The share bits. CheckMode accepts only STGM_SHARE_EXCLUSIVE here.
constexpr DWORD kShareMask = 0x70;

// Read-only and read-write both allow reading; only write-only refuses it.
bool CanRead(DWORD mode) { return (mode & kAccessMask) != STGM_WRITE; }
bool CanWrite(DWORD mode) { return (mode & kAccessMask) != STGM_READ; }

// Runs one call of an object: a session that was closed or damaged by an
// earlier failure refuses it, a failure becomes the call's result, and a
// failure after the call began changing the file marks the session, so that
// Close undoes its changes rather than keep a half-made one.
template <typename Call>
HRESULT Run(CompoundFile& file, Call&& call) {
  if (file.IsClosed() || file.IsPoisoned()) return STG_E_REVERTED;
  // The counter is taken before the call so that a thrown failure can be told apart: did it happen
  // before or after the file began to change?
  uint64_t changes = file.ChangeCount();
  HRESULT result;
  try {
    // A call that returns normally, even with an error code, is never poisoned. Only a thrown
    // Failure or bad_alloc reaches the check below.
    return call();
  } catch (const Failure& failure) {
    result = failure.code;
  } catch (const std::bad_alloc&) {
    result = STG_E_INSUFFICIENTMEMORY;
  }
  // A failure that left the change counter unchanged keeps the session usable. One that changed it
  // poisons the session, so later calls get STG_E_REVERTED.
  if (file.ChangeCount() != changes) file.Poison();
  return result;
}

// Reads a caller's element name: S_OK, STG_E_INVALIDPOINTER or
// STG_E_INVALIDNAME.
HRESULT ReadName(const WCHAR* text, std::u16string* name) {
  if (!text) return STG_E_INVALIDPOINTER;
  name->clear();
  for (; *text; ++text) {
    // Copying stops once the name is already longer than kMaxNameLength, so a very long caller
    // string is not copied whole. A name just one unit over the limit is still copied, and
    // IsValidName gives the verdict.
    if (name->size() > kMaxNameLength) return STG_E_INVALIDNAME;
    name->push_back(*text);
  }
  return IsValidName(*name) ? S_OK : STG_E_INVALIDNAME;
}

// Fills a STATSTG from a directory entry. Only streams report a size; storages report 0. The 16
// stored class-id bytes are laid into Data1, Data2, Data3 and Data4 as they stand.
void FillStat(const DirectoryEntry& entry, const std::u16string& name, DWORD mode, DWORD flags, STATSTG* stat) {
  std::memset(stat, 0, sizeof *stat);
  // The name is allocated with malloc, and the caller frees it through CoTaskMemFree. It is null
  // when STATFLAG_NONAME is given or when the allocation fails.
  stat->pwcsName = (flags & STATFLAG_NONAME) ? nullptr : CopyName(name);
  stat->type = entry.IsStream() ? STGTY_STREAM : STGTY_STORAGE;
  stat->cbSize.QuadPart = entry.IsStream() ? entry.size : 0;
  stat->grfMode = mode;
  std::memcpy(&stat->clsid.Data1, entry.clsid, 4);
  std::memcpy(&stat->clsid.Data2, entry.clsid + 4, 2);
  std::memcpy(&stat->clsid.Data3, entry.clsid + 6, 2);
  std::memcpy(stat->clsid.Data4, entry.clsid + 8, 8);
  stat->grfStateBits = entry.state_bits;
}

template <typename Interface>
class Object : public Interface {
 public:
  // The count is atomic, so objects may be added and released from several threads. Release
  // deletes the object when the count reaches 0 and returns 0.
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> references_{1};
};

// Enumerates a copy of a storage's children taken when EnumElements ran. Later changes to the
// storage do not show here.
class Enumerator final : public Object<IEnumSTATSTG> {
 public:
  // The children as they were when the enumeration began.
  Enumerator(Session file, std::vector<DirectoryEntry> children)
      : file_(std::move(file)), children_(std::move(children)) {}

  HRESULT Next(ULONG count, STATSTG* out, ULONG* fetched) override {
    // As in COM, fetched may be null only when a single element is asked for.
    if (!out || (count != 1 && !fetched)) return STG_E_INVALIDPOINTER;
    ULONG done = 0;
    HRESULT result = Run(*file_, [&] {
      // next_ carries over between calls. With 3 children, Next(2) returns S_OK with 2 entries,
      // and a second Next(2) returns S_FALSE with 1.
      while (done < count && next_ < children_.size()) {
        const DirectoryEntry& entry = children_[next_++];
        FillStat(entry, entry.name, 0, STATFLAG_DEFAULT, &out[done++]);
      }
      return done == count ? S_OK : S_FALSE;
    });
    // fetched is set even when Run reports a failure, counting the entries filled before it.
    if (fetched) *fetched = done;
    return result;
  }

 private:
  Session file_;
  std::vector<DirectoryEntry> children_;
  size_t next_ = 0;
};

class Stream final : public Object<IStream> {
 public:
  Stream(Session file, uint32_t id, DWORD mode) : file_(std::move(file)), id_(id), mode_(mode) {}
  // Clears the open mark set by Create or OpenChild, so the stream can be opened again.
  ~Stream() override { file_->MarkClosed(id_); }

  HRESULT Read(void* out, ULONG size, ULONG* read) override {
    // read is zeroed before any check, so every early return reports 0 bytes.
    if (read) *read = 0;
    if (!out) return STG_E_INVALIDPOINTER;
    if (!CanRead(mode_)) return STG_E_ACCESSDENIED;
    return Run(*file_, [&] {
      // ReadStream may return fewer bytes than asked, for example near the end of the stream. The
      // call still returns S_OK, and the position moves only by what was read.
      size_t got = file_->ReadStream(Data(), position_, out, size);
      position_ += got;
      if (read) *read = static_cast<ULONG>(got);
      return S_OK;
    });
  }

  HRESULT Write(const void* data, ULONG size, ULONG* written) override {
    if (written) *written = 0;
    if (!data) return STG_E_INVALIDPOINTER;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    return Run(*file_, [&] {
      // The position advances by the full size only once WriteStream has returned. A throw leaves
      // position_ and *written unchanged.
      file_->WriteStream(Data(), position_, data, size);
      position_ += size;
      if (written) *written = size;
      return S_OK;
    });
  }

  // Seek does not check the access mode. A position past the end of the stream is accepted; for
  // example, STREAM_SEEK_END with -30 on a 100-byte stream gives 70.
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return Run(*file_, [&] {
      int64_t base = 0;
      switch (origin) {
        case STREAM_SEEK_SET: break;
        case STREAM_SEEK_CUR: base = static_cast<int64_t>(position_); break;
        case STREAM_SEEK_END: base = static_cast<int64_t>(Data().size); break;
        default: return STG_E_INVALIDFUNCTION;
      }
      int64_t target = base + move.QuadPart;
      // A target below 0 is refused, and a positive move whose sum comes out below its base is
      // refused too.
      if (target < 0 || (move.QuadPart > 0 && target < base)) return STG_E_INVALIDFUNCTION;
      position_ = static_cast<uint64_t>(target);
      if (position) position->QuadPart = position_;
      return S_OK;
    });
  }

  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    return Run(*file_, [&] {
      DirectoryEntry entry = file_->Entry(id_);
      FillStat(entry, entry.name, mode_, flags, stat);
      return S_OK;
    });
  }

 private:
  // The stream data is opened on first use and kept for the object's life. Every caller reaches it
  // inside Run, so a failure to open it becomes the call's result.
  StreamData& Data() {
    if (!data_) data_ = file_->OpenStreamData(id_);
    return *data_;
  }

  Session file_;
  uint32_t id_;
  DWORD mode_;
  uint64_t position_ = 0;
  std::optional<StreamData> data_;
};

class Storage final : public Object<IStorage> {
 public:
  Storage(Session file, uint32_t id, DWORD mode, std::u16string root_name = {})
      : file_(std::move(file)), id_(id), mode_(mode), root_name_(std::move(root_name)) {}
  // Releasing the root ends the session. Releasing any other storage only clears its open mark.
  ~Storage() override {
    if (id_ == kRootEntry) {
      file_->Close();
    } else {
      file_->MarkClosed(id_);
    }
  }

  HRESULT CreateStream(const WCHAR* name, DWORD mode, DWORD, DWORD, IStream** out) override {
    return Create(name, mode, EntryType::kStream, reinterpret_cast<void**>(out));
  }
  HRESULT OpenStream(const WCHAR* name, void*, DWORD mode, DWORD, IStream** out) override {
    return OpenChild(name, mode, EntryType::kStream, reinterpret_cast<void**>(out));
  }
  HRESULT CreateStorage(const WCHAR* name, DWORD mode, DWORD, DWORD, IStorage** out) override {
    return Create(name, mode, EntryType::kStorage, reinterpret_cast<void**>(out));
  }
  HRESULT OpenStorage(const WCHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD,
                      IStorage** out) override {
    // Priority storages and exclusion lists are not supported.
    if (priority || exclude) return STG_E_INVALIDPARAMETER;
    return OpenChild(name, mode, EntryType::kStorage, reinterpret_cast<void**>(out));
  }

  HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    // All reserved arguments must be zero. *out has already been set to null for every failure
    // after the pointer check.
    if (reserved1 || reserved2 || reserved3) return STG_E_INVALIDPARAMETER;
    return Run(*file_, [&] {
      *out = new Enumerator(file_, file_->Children(id_));
      return S_OK;
    });
  }

  // A false result from DestroyChild is reported as STG_E_ACCESSDENIED, and a missing name as
  // STG_E_FILENOTFOUND.
  HRESULT DestroyElement(const WCHAR* text) override {
    std::u16string name;
    if (HRESULT result = ReadName(text, &name); result != S_OK) return result;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    return Run(*file_, [&] {
      uint32_t child = file_->FindChild(id_, name);
      if (child == kNoEntry) return STG_E_FILENOTFOUND;
      return file_->DestroyChild(id_, child) ? S_OK : STG_E_ACCESSDENIED;
    });
  }

  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    return Run(*file_, [&] {
      DirectoryEntry entry = file_->Entry(id_);
      FillStat(entry, id_ == kRootEntry ? root_name_ : entry.name, mode_, flags, stat);
      return S_OK;
    });
  }

  // CheckMode refuses STGM_TRANSACTED, so a substorage has nothing of its own to commit: it only
  // reports whether the session is still usable. Only the root flushes the session.
  HRESULT Commit(DWORD flags) override {
    if (flags != STGC_DEFAULT) return STG_E_INVALIDFLAG;
    if (id_ == kRootEntry) return file_->Flush();
    return file_->IsClosed() || file_->IsPoisoned() ? STG_E_REVERTED : S_OK;
  }

  // Only the root reverts the session. For a substorage, Revert succeeds and does nothing.
  HRESULT Revert() override {
    if (file_->IsClosed()) return STG_E_REVERTED;
    if (id_ == kRootEntry) file_->Revert();
    return S_OK;
  }

 private:
  // The pointer is converted to the interface type before becoming void*, so the caller's
  // reinterpret_cast back to IStream* or IStorage* yields the right pointer.
  void* NewChild(uint32_t id, DWORD mode, EntryType type) {
    if (type == EntryType::kStream) return static_cast<IStream*>(new Stream(file_, id, mode));
    return static_cast<IStorage*>(new Storage(file_, id, mode));
  }

  // Checks run in this order: the name, then the child's mode, then this storage's write access.
  // With STGM_CREATE an existing element of the same name is destroyed first; without it the call
  // fails with STG_E_FILEALREADYEXISTS.
  HRESULT Create(const WCHAR* text, DWORD mode, EntryType type, void** out) {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    std::u16string name;
    if (HRESULT result = ReadName(text, &name); result != S_OK) return result;
    if (HRESULT result = CheckMode(mode, true); result != S_OK) return result;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    return Run(*file_, [&] {
      uint32_t existing = file_->FindChild(id_, name);
      if (existing != kNoEntry) {
        if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
        if (!file_->DestroyChild(id_, existing)) return STG_E_ACCESSDENIED;
      }
      uint32_t id = file_->AddChild(id_, name, type);
      file_->MarkOpen(id);
      *out = NewChild(id, mode, type);
      return S_OK;
    });
  }

  // Write access on this storage is needed only when the child is opened for writing. An element
  // of the other type counts as not found.
  HRESULT OpenChild(const WCHAR* text, DWORD mode, EntryType type, void** out) {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    std::u16string name;
    if (HRESULT result = ReadName(text, &name); result != S_OK) return result;
    if (HRESULT result = CheckMode(mode, false); result != S_OK) return result;
    if (CanWrite(mode) && !CanWrite(mode_)) return STG_E_ACCESSDENIED;
    return Run(*file_, [&] {
      uint32_t id = file_->FindChild(id_, name);
      if (id == kNoEntry || file_->Entry(id).type != type) return STG_E_FILENOTFOUND;
      // MarkOpen refuses an element that is already open, and the call then answers
      // STG_E_ACCESSDENIED.
      if (!file_->MarkOpen(id)) return STG_E_ACCESSDENIED;
      *out = NewChild(id, mode, type);
      return S_OK;
    });
  }

  Session file_;
  uint32_t id_;
  DWORD mode_;
  std::u16string root_name_;
};

}  // namespace

// For example, STGM_READWRITE | STGM_SHARE_EXCLUSIVE passes. STGM_READ alone fails, because its
// share bits are not exclusive. STGM_CREATE passes only where create_allowed is set.
HRESULT CheckMode(DWORD mode, bool create_allowed) {
  const DWORD known = kAccessMask | kShareMask | STGM_CREATE | STGM_TRANSACTED;
  if ((mode & ~known) || (mode & STGM_TRANSACTED) || (mode & kAccessMask) == kAccessMask) return STG_E_INVALIDFLAG;
  if ((mode & kShareMask) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
  if ((mode & STGM_CREATE) && !create_allowed) return STG_E_INVALIDFLAG;
  return S_OK;
}

// Returns null when malloc fails. The copy is freed with std::free, through CoTaskMemFree or the
// task allocator.
WCHAR* CopyName(const std::u16string& name) {
  auto* copy = static_cast<WCHAR*>(std::malloc((name.size() + 1) * sizeof(WCHAR)));
  if (!copy) return nullptr;
  std::memcpy(copy, name.data(), name.size() * sizeof(WCHAR));
  copy[name.size()] = 0;
  return copy;
}

// The root storage takes ownership of the session. path is kept only as the name that Stat reports
// for the root.
IStorage* NewRootStorage(std::unique_ptr<CompoundFile> file, std::u16string path, DWORD mode) {
  return new Storage(Session(std::move(file)), kRootEntry, mode, std::move(path));
}

}  // namespace zrsched::cfb
