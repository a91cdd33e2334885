/*
 * Wraps structured-storage enumeration and opening for the store's readers. ForEachElement walks
 * the direct children, the open routines turn a failing call into a thrown storage failure, and
 * ReadValueStreams builds on both to recurse through sub-storages. Each enumerated name is freed
 * by ElementName, even when visit throws.
 */
#include "store/storage_elements.h"

#include "platform/ansi_text.h"
#include "store/settings_file.h"
#include "store/store_frame.h"

namespace zrsched {
namespace {

// Owns the name that the enumerator allocated for one element.
class ElementName {
 public:
  // Takes ownership of the name the enumerator allocated; the destructor frees it with
  // CoTaskMemFree.
  explicit ElementName(WCHAR* name) : name_(name) {}
  ElementName(const ElementName&) = delete;
  ElementName& operator=(const ElementName&) = delete;
  ~ElementName() { CoTaskMemFree(name_); }

  CString Text() const { return WideToAnsi(name_); }

 private:
  WCHAR* name_;
};

}  // namespace

void ForEachElement(IStorage* storage, const std::function<bool(const CString& name, DWORD type)>& visit) {
  ComPtr<IEnumSTATSTG> elements;
  CheckStorageCall(storage->EnumElements(0, nullptr, 0, elements.Receive()));
  for (;;) {
    STATSTG element{};
    // One element per call: S_FALSE ends the walk, and any other failure throws.
    const HRESULT hr = elements->Next(1, &element, nullptr);
    if (hr == S_FALSE) return;
    CheckStorageCall(hr);
    // The name is wrapped before visit runs, so it is freed however visit leaves.
    const ElementName name(element.pwcsName);
    if (!visit(name.Text(), element.type)) return;
  }
}

ComPtr<IStorage> OpenChildStorage(IStorage* parent, const CString& name, DWORD mode) {
  ComPtr<IStorage> child;
  CheckStorageCall(parent->OpenStorage(AnsiToWide(name).c_str(), nullptr, mode, nullptr, 0, child.Receive()));
  return child;
}

ComPtr<IStream> OpenChildStream(IStorage* parent, const CString& name, DWORD mode) {
  ComPtr<IStream> child;
  CheckStorageCall(parent->OpenStream(AnsiToWide(name).c_str(), nullptr, mode, 0, child.Receive()));
  return child;
}

ComPtr<IStorage> OpenChildStorageIfPresent(IStorage* parent, const CString& name, DWORD mode) {
  ComPtr<IStorage> child;
  const HRESULT hr = parent->OpenStorage(AnsiToWide(name).c_str(), nullptr, mode, nullptr, 0, child.Receive());
  // Only a missing storage gives none; any other failure still throws.
  if (hr == STG_E_FILENOTFOUND) return {};
  CheckStorageCall(hr);
  return child;
}

void ReadValueStreams(IStorage* storage,
                      const std::function<void(IStream* stream, const CString& name)>& read_value) {
  ForEachElement(storage, [&](const CString& name, DWORD type) {
    switch (type) {
      case STGTY_STORAGE:
        // The child is opened read-only and released once its whole subtree has been read;
        // recursion depth follows the nesting.
        ReadValueStreams(OpenChildStorage(storage, name, kOpenReadOnly).Get(), read_value);
        return true;
      case STGTY_STREAM:
        read_value(OpenChildStream(storage, name, kOpenReadOnly).Get(), name);
        return true;
      default:
        // ThrowGeneralFailure does not return, so this branch needs no answer; any kind but
        // storage or stream fails the whole read.
        ThrowGeneralFailure();
    }
  });
}

}  // namespace zrsched
