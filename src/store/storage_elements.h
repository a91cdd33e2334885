#pragma once

// Walking and opening the elements of a storage, for the store's readers.
// Each routine throws a storage failure when a structured-storage call
// fails, and releases everything it opened on every path.

#include <functional>

#include "platform/com_ptr.h"
#include "platform/structured_storage.h"
#include "zrsched/cstring.h"

namespace zrsched {

// Calls visit with the name (as 8-bit text) and kind (STGTY_*) of each
// direct child of storage, in enumeration order, until visit answers false
// or the enumeration ends.
void ForEachElement(IStorage* storage, const std::function<bool(const CString& name, DWORD type)>& visit);

// The child storage or stream name, opened with mode. Throws a storage
// failure when it cannot be opened.
ComPtr<IStorage> OpenChildStorage(IStorage* parent, const CString& name, DWORD mode);
ComPtr<IStream> OpenChildStream(IStorage* parent, const CString& name, DWORD mode);

// As OpenChildStorage, but gives none when parent holds no storage of that
// name.
ComPtr<IStorage> OpenChildStorageIfPresent(IStorage* parent, const CString& name, DWORD mode);

// Opens every stream below storage, at any depth, read-only, and hands it
// to read_value with its name; sub-storages are walked in turn as they are
// met. An element of any other kind is a general failure.
void ReadValueStreams(IStorage* storage, const std::function<void(IStream* stream, const CString& name)>& read_value);

}  // namespace zrsched
