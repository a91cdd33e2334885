#include "store/settings_file.h"

#include <algorithm>
#include <memory>
#include <string>

#include "frame/globals.h"
#include "platform/ansi_text.h"
#include "platform/group_access.h"
#include "platform/path_separators.h"
#include "store/damaged_file.h"
#include "store/store_frame.h"
#include "store/value_encoding.h"

namespace zrsched {
namespace {

enum class OpenFailure { kNoFile, kUnreadable, kLeaveAlone };

// Why the settings file could not be opened decides whether it may be
// replaced: a file held by another opener (the dump, another process) or
// one we may not open is someone's live settings and is never touched.
OpenFailure ClassifyOpenFailure(HRESULT hr) {
  switch (hr) {
    case STG_E_FILENOTFOUND:
    case STG_E_PATHNOTFOUND:
      return OpenFailure::kNoFile;
    case STG_E_SHAREVIOLATION:
    case STG_E_LOCKVIOLATION:
    case STG_E_ACCESSDENIED:
    case STG_E_TOOMANYOPENFILES:
    case STG_E_INSUFFICIENTMEMORY:
    case E_OUTOFMEMORY:
      return OpenFailure::kLeaveAlone;
    default:
      return OpenFailure::kUnreadable;
  }
}

ComPtr<IStorage> CreateSettingsFile(const std::u16string& path) {
  ComPtr<IStorage> root;
  if (FAILED(StgCreateDocfile(path.c_str(), kCreateReadWrite, 0, root.Receive()))) return {};
  // The file holds passwords: the scheduler's accounts only.
  RestrictToSchedulerGroup(ToHostPath(g_szZEDORIR), kSchedulerReadWrite);
  return root;
}

}  // namespace

ComPtr<IStorage> GetCompoundFile() {
  const std::u16string path = AnsiToWide(g_szZEDORIR);
  ComPtr<IStorage> root;
  const HRESULT hr = StgOpenStorage(path.c_str(), nullptr, kOpenReadWrite, nullptr, 0, root.Receive());
  if (SUCCEEDED(hr)) return root;
  switch (ClassifyOpenFailure(hr)) {
    case OpenFailure::kNoFile:
      return CreateSettingsFile(path);
    case OpenFailure::kUnreadable:
      if (!KeepDamagedFileAside(ToHostPath(g_szZEDORIR))) return {};
      return CreateSettingsFile(path);
    case OpenFailure::kLeaveAlone:
      break;
  }
  return {};
}

ComPtr<IStorage> OpenSettingsFile() {
  ComPtr<IStorage> root = GetCompoundFile();
  if (!root) ThrowGeneralFailure();
  return root;
}

ComPtr<IStorage> WriteStorage(IStorage* parent, const CString& name) {
  ComPtr<IStorage> child;
  CheckStorageCall(parent->CreateStorage(AnsiToWide(name).c_str(), kCreateReadWrite, 0, 0, child.Receive()));
  return child;
}

void WriteStreamBytes(IStorage* storage, const CString& name, const void* bytes, ULONG count) {
  const std::u16string wide_name = AnsiToWide(name);
  ComPtr<IStream> stream;
  if (FAILED(storage->OpenStream(wide_name.c_str(), nullptr, kOpenReadWrite, 0, stream.Receive()))) {
    CheckStorageCall(storage->CreateStream(wide_name.c_str(), kCreateReadWrite, 0, 0, stream.Receive()));
  }
  stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
  if (count > 0) stream->Write(bytes, count, nullptr);
}

void WriteStream(IStorage* storage, const CString& name, const CString& value) {
  const std::string stored = EncodeValue(value);
  WriteStreamBytes(storage, name, stored.data(), static_cast<ULONG>(stored.size()));
}

ULONG ReadStreamBytes(IStream* stream, void* buffer, ULONG count) {
  ULONG read = 0;
  stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
  if (FAILED(stream->Read(buffer, count, &read))) return 0;
  return std::min(read, count);
}

CString ReadStream(IStream* stream) {
  // Allocated per read rather than kept: the store keeps no state between
  // operations and may run on several threads.
  const auto buffer = std::make_unique_for_overwrite<char[]>(kValueReadLimit + 1);
  const ULONG read = ReadStreamBytes(stream, buffer.get(), kValueReadLimit);
  buffer[read] = '\0';
  if (read == 0 || buffer[0] == '\0') return CString();
  return DecodeValue(buffer.get(), read);
}

}  // namespace zrsched
