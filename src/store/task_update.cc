#include "store/task_update.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/ansi_text.h"
#include "platform/com_ptr.h"
#include "store/settings_file.h"
#include "store/storage_elements.h"
#include "store/store_frame.h"

namespace zrsched {
namespace {

// The children a storage should hold: its streams, and (for the task
// storage) its sub-storages, by exact name.
struct Wanted {
  std::set<std::string_view> streams, storages;
};

Wanted WantedIn(std::string_view storage, const std::vector<TaskElement>& elements) {
  Wanted wanted;
  for (const TaskElement& element : elements) {
    if (element.storage == storage) wanted.streams.insert(element.name);
    if (storage.empty() && !element.storage.empty()) wanted.storages.insert(element.storage);
  }
  return wanted;
}

using Names = std::set<std::string, std::less<>>;

// Destroys every child of storage that is not wanted as it is; the names
// of those kept. None when a child cannot be named in 8-bit text (a
// character above U+00FF), which only destroying the storage removes.
std::optional<Names> KeepWanted(IStorage* storage, const Wanted& wanted) {
  Names kept;
  std::vector<CString> unwanted;
  ForEachElement(storage, [&](const CString& name, DWORD type) {
    const bool keep = (type == STGTY_STREAM && wanted.streams.contains(name.View())) ||
                      (type == STGTY_STORAGE && wanted.storages.contains(name.View()));
    if (keep) {
      kept.emplace(name.View());
    } else {
      unwanted.push_back(name);
    }
    return true;
  });
  for (const CString& name : unwanted) {
    const HRESULT destroyed = storage->DestroyElement(AnsiToWide(name).c_str());
    if (destroyed == STG_E_FILENOTFOUND) return std::nullopt;
    CheckStorageCall(destroyed);
  }
  return kept;
}

// Whether the existing stream could be brought to hold bytes: left alone
// when it holds them, written over when it is not longer.
bool StreamUpdatedInPlace(IStorage* storage, const CString& name, const std::string& bytes) {
  const ComPtr<IStream> stream = OpenChildStream(storage, name, kOpenReadWrite);
  std::string held(bytes.size() + 1, '\0');
  held.resize(ReadStreamBytes(stream.Get(), held.data(), static_cast<ULONG>(held.size())));
  if (held == bytes) return true;
  if (held.size() > bytes.size()) return false;
  WriteStreamAtStart(stream.Get(), bytes.data(), static_cast<ULONG>(bytes.size()));
  return true;
}

void UpdateStream(IStorage* storage, const TaskElement& element, bool present) {
  const CString name(element.name);
  if (present && StreamUpdatedInPlace(storage, name, element.bytes)) return;
  WriteNewStream(storage, name, element.bytes.data(), static_cast<ULONG>(element.bytes.size()));
}

// Brings the streams of one storage (the task storage, or a sub-storage
// named sub_storage) to the elements' bytes.
void UpdateStreams(IStorage* storage, std::string_view sub_storage, const std::vector<TaskElement>& elements,
                   const Names& kept) {
  for (const TaskElement& element : elements) {
    if (element.storage == sub_storage) UpdateStream(storage, element, kept.contains(element.name));
  }
}

// Brings the sub-storage name (made when missing) to the elements' streams.
bool UpdateSubStorage(IStorage* task_storage, std::string_view name, const std::vector<TaskElement>& elements,
                      bool present) {
  const CString storage_name(name);
  const ComPtr<IStorage> storage = present ? OpenChildStorage(task_storage, storage_name, kOpenReadWrite)
                                           : WriteStorage(task_storage, storage_name);
  const std::optional<Names> kept = KeepWanted(storage.Get(), WantedIn(name, elements));
  if (!kept) return false;
  UpdateStreams(storage.Get(), name, elements, *kept);
  return true;
}

}  // namespace

bool UpdateTaskElements(IStorage* task_storage, const std::vector<TaskElement>& elements) {
  const Wanted wanted = WantedIn("", elements);
  const std::optional<Names> kept = KeepWanted(task_storage, wanted);
  if (!kept) return false;
  UpdateStreams(task_storage, "", elements, *kept);
  for (std::string_view name : wanted.storages) {
    if (!UpdateSubStorage(task_storage, name, elements, kept->contains(name))) return false;
  }
  return true;
}

}  // namespace zrsched
