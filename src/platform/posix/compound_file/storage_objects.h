#pragma once

// The IStorage, IStream and IEnumSTATSTG objects of a compound file
// session. The root storage ends the session when it is released; objects
// still held after that answer STG_E_REVERTED.

#include <memory>
#include <string>

#include "platform/posix/compound_file/compound_file.h"
#include "platform/structured_storage.h"

namespace zrsched::cfb {

// Hands out the root storage of a session opened with grfMode; path is the
// name that Stat reports.
IStorage* NewRootStorage(std::unique_ptr<CompoundFile> file, std::u16string path, DWORD mode);

// Checks grfMode: share-exclusive, direct, read, write or read-write,
// create only where allowed. S_OK or STG_E_INVALIDFLAG.
HRESULT CheckMode(DWORD mode, bool create_allowed);

WCHAR* CopyName(const std::u16string& name);

}  // namespace zrsched::cfb
