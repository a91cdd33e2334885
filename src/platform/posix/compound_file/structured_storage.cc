/*
 * Provides StgOpenStorage, StgCreateDocfile, CoGetMalloc and CoTaskMemFree. The two storage calls
 * check the caller's pointer, path, reserved arguments and mode, then convert the UTF-16 path to a
 * system path. They open or create a CompoundFile and hand it out as the root storage. Memory
 * given to callers, such as the names in STATSTG, is freed with std::free.
 */
#include "platform/structured_storage.h"

#include <cstdlib>
#include <string>

#include "platform/posix/compound_file/compound_file.h"
#include "platform/posix/compound_file/storage_objects.h"

namespace zrsched::cfb {
namespace {

// Standard UTF-8 by range; for example, U+00E9 gives the bytes C3 A9. A lone surrogate is encoded
// in three bytes as it stands.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The system path of a UTF-16 path. Paths made from 8-bit texts (every
// unit below 0x100) give back those bytes unchanged; others are encoded in
// UTF-8. The Windows separator "\" names "/".
std::string SystemPath(const std::u16string& wide) {
  // The choice is made over the whole path first. "é" alone gives the single byte E9, but in a
  // path that also holds a unit of 0x100 or more it becomes C3 A9.
  bool bytes = true;
  for (char16_t c : wide) bytes = bytes && c < 0x100;
  std::string path;
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c == u'\\') c = u'/';
    if (bytes) {
      path += static_cast<char>(c);
    } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
      AppendUtf8(path, 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00));
    } else {
      AppendUtf8(path, c);
    }
  }
  return path;
}

// A null pointer gives STG_E_INVALIDPOINTER and an empty path gives STG_E_INVALIDNAME.
HRESULT ReadPath(const WCHAR* text, std::u16string* path) {
  if (!text) return STG_E_INVALIDPOINTER;
  *path = text;
  return path->empty() ? STG_E_INVALIDNAME : S_OK;
}

// One static allocator whose reference counts are constant, so AddRef and Release never free it.
class TaskAllocator final : public IMalloc {
 public:
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  void Free(void* block) override { std::free(block); }
};

}  // namespace
}  // namespace zrsched::cfb

using zrsched::cfb::CompoundFile;

HRESULT StgOpenStorage(const WCHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                       IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  std::u16string path;
  if (HRESULT result = zrsched::cfb::ReadPath(name, &path); result != S_OK) return result;
  if (priority || exclude || reserved) return STG_E_INVALIDPARAMETER;
  if (HRESULT result = zrsched::cfb::CheckMode(mode, false); result != S_OK) return result;
  std::unique_ptr<CompoundFile> file;
  // The file is opened writable unless the access bits say read-only.
  HRESULT result = CompoundFile::Open(zrsched::cfb::SystemPath(path), (mode & 3) != STGM_READ, &file);
  if (result != S_OK) return result;
  *out = zrsched::cfb::NewRootStorage(std::move(file), std::move(path), mode);
  return S_OK;
}

HRESULT StgCreateDocfile(const WCHAR* name, DWORD mode, DWORD reserved, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  std::u16string path;
  if (HRESULT result = zrsched::cfb::ReadPath(name, &path); result != S_OK) return result;
  if (reserved) return STG_E_INVALIDPARAMETER;
  if (HRESULT result = zrsched::cfb::CheckMode(mode, true); result != S_OK) return result;
  // A new docfile needs write access.
  if ((mode & 3) == STGM_READ) return STG_E_INVALIDFLAG;
  std::string system_path = zrsched::cfb::SystemPath(path);
  std::unique_ptr<CompoundFile> file;
  // Passes whether STGM_CREATE was given.
  HRESULT result = CompoundFile::Create(system_path, (mode & STGM_CREATE) != 0, &file);
  if (result != S_OK) return result;
  *out = zrsched::cfb::NewRootStorage(std::move(file), std::move(path), mode);
  return S_OK;
}

HRESULT CoGetMalloc(DWORD context, IMalloc** out) {
  static zrsched::cfb::TaskAllocator allocator;
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Only context 1 is accepted; any other value gives E_INVALIDARG.
  if (context != 1) return E_INVALIDARG;
  *out = &allocator;
  return S_OK;
}

void CoTaskMemFree(void* block) { std::free(block); }
