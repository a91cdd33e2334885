#pragma once

// Access to the settings file (path g_szZEDORIR) and to the values in it.
// Every open is read-write and share-exclusive; no routine here takes the
// read/write mutex: they run inside the store operation frame.

#include <cstddef>

#include "platform/com_ptr.h"
#include "platform/structured_storage.h"
#include "zrsched/cstring.h"

namespace zrsched {

inline constexpr DWORD kOpenReadOnly = STGM_READ | STGM_SHARE_EXCLUSIVE;
inline constexpr DWORD kOpenReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
inline constexpr DWORD kCreateReadWrite = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// ReadStream reads at most this many bytes of a value stream: a text of up
// to 5000 characters reads back whole.
inline constexpr ULONG kValueReadLimit = 10000;

// The root storage of the settings file, or none. A missing file is
// created; a file whose bytes show it is not a readable compound file is
// kept aside under a dated name and replaced by an empty one. Any other
// failure (another opener holds it, access refused, a read fault, no
// room) leaves the file alone and gives none. A new file is opened to the
// owner and the scheduler group only.
ComPtr<IStorage> GetCompoundFile();
// The settings file open for one store operation. What the operation
// changes is kept only when it commits: an operation that fails before,
// whatever stops it, leaves the file as it was.
class SettingsSession {
 public:
  // Opens the file as GetCompoundFile does; throws the general failure
  // when it gives none.
  SettingsSession();
  SettingsSession(const SettingsSession&) = delete;
  SettingsSession& operator=(const SettingsSession&) = delete;
  // Forgets the changes unless they were committed.
  ~SettingsSession();

  IStorage* root() const { return root_.Get(); }
  // Makes the changes durable; throws the storage failure when they could
  // not be kept (they are then undone).
  void Commit();

 private:
  ComPtr<IStorage> root_;
  bool committed_ = false;
};

// A new, empty child storage name of parent; an element of that name is
// destroyed first, with everything below it. Throws a storage failure.
ComPtr<IStorage> WriteStorage(IStorage* parent, const CString& name);

// Writes count bytes at the start of the stream name of storage, opening it
// or creating it. The stream is never shortened: older bytes beyond the new
// ones stay. Throws a storage failure when the stream can be neither opened
// nor created, or the bytes not all written.
void WriteStreamBytes(IStorage* storage, const CString& name, const void* bytes, ULONG count);
// Makes the stream name of storage holding count bytes, over any element
// of that name; throws a storage failure when it cannot be made or the
// bytes not all written.
void WriteNewStream(IStorage* storage, const CString& name, const void* bytes, ULONG count);
// Writes count bytes at the start of an open stream; throws a storage
// failure unless all of them were written.
void WriteStreamAtStart(IStream* stream, const void* bytes, ULONG count);
// Writes the stored form of value into the stream name; an empty value
// writes nothing (a new stream stays empty, an existing one keeps its
// bytes).
void WriteStream(IStorage* storage, const CString& name, const CString& value);

// Reads up to count bytes from the start of stream (fewer when the stream
// is shorter); throws a storage failure when the read fails.
ULONG ReadStreamBytes(IStream* stream, void* buffer, ULONG count);
// The text held by a value stream (its first kValueReadLimit bytes); the
// empty text when the stream is empty or starts with 0x00.
CString ReadStream(IStream* stream);

}  // namespace zrsched
