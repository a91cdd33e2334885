#include "store/settings_file.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "frame/globals.h"
#include "platform/ansi_text.h"
#include "platform/group_access.h"
#include "platform/path_separators.h"
#include "platform/random_access_file.h"
#include "store/damaged_file.h"
#include "store/store_frame.h"
#include "store/value_encoding.h"
#include "zrsched/frame.h"

namespace zrsched {
namespace {

// A file is replaced only when its bytes prove that it is not a readable
// compound file. Every other failure (a read fault, no room, access
// refused, a file held by another opener) may pass, and the file is
// someone's live settings: it is left as it is and the failure is the
// operation's.
bool ProvesDamage(HRESULT hr) {
  return hr == STG_E_FILEALREADYEXISTS || hr == STG_E_INVALIDHEADER || hr == STG_E_DOCFILECORRUPT;
}

// Takes away a new settings file whose access could not be restricted. A
// file that stays is open to whoever the folder lets in, and the next
// operation would use it as it is: the administrator is told.
void RemoveUnrestrictedFile(const std::string& host_path) {
  const FileOutcome removed = RemoveFile(host_path);
  if (removed == FileOutcome::kDone || removed == FileOutcome::kMissing) return;
  constexpr DWORD kTextEntry = 100;  // "%1." in the library's message table
  const std::string text = "The new settings file " + host_path +
                           " could neither be restricted to the scheduler's accounts nor removed: remove it";
  LogEvent(EVENTLOG_ERROR_TYPE, kTextEntry, text.c_str(), nullptr, nullptr);
}

// The new, empty file is made durable at once: it stays whatever becomes
// of the operation that made it.
HRESULT CreateSettingsFile(const WideText& path, ComPtr<IStorage>* root) {
  HRESULT hr = StgCreateDocfile(path.c_str(), kCreateReadWrite, 0, root->Receive());
  if (FAILED(hr)) return hr;
  // The file holds passwords: the scheduler's accounts only, or no file at
  // all, since the next operation would open a file left behind as it is.
  const std::string host_path = ToHostPath(g_szZEDORIR);
  if (!RestrictToSchedulerGroup(host_path, kSchedulerReadWrite)) {
    root->Reset();
    RemoveUnrestrictedFile(host_path);
    return STG_E_ACCESSDENIED;
  }
  hr = (*root)->Commit(STGC_DEFAULT);
  if (FAILED(hr)) root->Reset();
  return hr;
}

// Opens the settings file. Holding the read/write mutex, a file that
// another opener holds can only be a store user that died inside an
// operation: the mutex comes back abandoned as soon as its thread is gone,
// the file only once its process has closed it. That opener is waited
// for, a few seconds at most.
HRESULT OpenSettingsFile(const WideText& path, ComPtr<IStorage>* root) {
  constexpr auto kLongestWait = std::chrono::seconds(3);
  constexpr auto kLongestPause = std::chrono::milliseconds(50);
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  for (auto pause = std::chrono::milliseconds(1);; pause = std::min(2 * pause, kLongestPause)) {
    const HRESULT hr = StgOpenStorage(path.c_str(), nullptr, kOpenReadWrite, nullptr, 0, root->Receive());
    if (hr != STG_E_SHAREVIOLATION || !HoldsReadWriteMutex() || std::chrono::steady_clock::now() >= deadline) {
      return hr;
    }
    std::this_thread::sleep_for(pause);
  }
}

// Opens the settings file, creating it when there is none and replacing
// it when it is damaged.
HRESULT OpenOrCreateSettingsFile(ComPtr<IStorage>* root) {
  const WideText path = AnsiToWide(g_szZEDORIR);
  const HRESULT hr = OpenSettingsFile(path, root);
  if (SUCCEEDED(hr)) return hr;
  if (hr == STG_E_FILENOTFOUND) return CreateSettingsFile(path, root);
  if (!ProvesDamage(hr)) return hr;
  if (!KeepDamagedFileAside(ToHostPath(g_szZEDORIR))) return STG_E_ACCESSDENIED;
  return CreateSettingsFile(path, root);
}

}  // namespace

ComPtr<IStorage> GetCompoundFile() {
  ComPtr<IStorage> root;
  if (FAILED(OpenOrCreateSettingsFile(&root))) root.Reset();
  return root;
}

SettingsSession::SettingsSession() : root_(GetCompoundFile()) {
  if (!root_) ThrowGeneralFailure();
}

SettingsSession::~SettingsSession() {
  if (!committed_) root_->Revert();
}

void SettingsSession::Commit() {
  committed_ = true;
  CheckStorageCall(root_->Commit(STGC_DEFAULT));
}

ComPtr<IStorage> WriteStorage(IStorage* parent, const CString& name) {
  ComPtr<IStorage> child;
  CheckStorageCall(parent->CreateStorage(AnsiToWide(name).c_str(), kCreateReadWrite, 0, 0, child.Receive()));
  return child;
}

void WriteStreamBytes(IStorage* storage, const CString& name, const void* bytes, ULONG count) {
  ComPtr<IStream> stream;
  const HRESULT opened = storage->OpenStream(AnsiToWide(name).c_str(), nullptr, kOpenReadWrite, 0, stream.Receive());
  if (opened == STG_E_FILENOTFOUND) return WriteNewStream(storage, name, bytes, count);
  CheckStorageCall(opened);
  WriteStreamAtStart(stream.Get(), bytes, count);
}

void WriteNewStream(IStorage* storage, const CString& name, const void* bytes, ULONG count) {
  ComPtr<IStream> stream;
  CheckStorageCall(storage->CreateStream(AnsiToWide(name).c_str(), kCreateReadWrite, 0, 0, stream.Receive()));
  WriteStreamAtStart(stream.Get(), bytes, count);
}

void WriteStreamAtStart(IStream* stream, const void* bytes, ULONG count) {
  CheckStorageCall(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
  if (count == 0) return;
  ULONG written = 0;
  CheckStorageCall(stream->Write(bytes, count, &written));
  if (written != count) ThrowStorageFailure(STG_E_WRITEFAULT);
}

void WriteStream(IStorage* storage, const CString& name, const CString& value) {
  const std::string stored = EncodeValue(value);
  WriteStreamBytes(storage, name, stored.data(), static_cast<ULONG>(stored.size()));
}

ULONG ReadStreamBytes(IStream* stream, void* buffer, ULONG count) {
  ULONG read = 0;
  CheckStorageCall(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
  CheckStorageCall(stream->Read(buffer, count, &read));
  if (read > count) ThrowStorageFailure(STG_E_READFAULT);
  return read;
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
