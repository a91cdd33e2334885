/*
 * Makes the per-process hold behind a HANDLE: the current namespace is found, the object's file
 * opened or made in it, and the resulting KernelObject entered in the handle table.
 */
#include "platform/posix/kernel_objects/kernel_object.h"

#include "platform/kernel_objects.h"
#include "platform/posix/kernel_objects/handle_table.h"
#include "platform/posix/kernel_objects/mutex_object.h"

namespace zrsched {
namespace {

std::unique_ptr<ObjectFile> OpenOrCreateFile(ObjectNamespace* space, ObjectKind kind, LPCSTR name,
                                             unsigned long long data_size,
                                             const ObjectFile::Initializer& initialize, bool* created,
                                             DWORD* error) {
  *created = true;
  // An unnamed object is always new, so *created stays true.
  if (!name || !*name) return ObjectFile::CreateUnnamed(static_cast<DWORD>(kind), data_size, initialize, error);
  const std::string file_name = ObjectNamespace::FileNameFor(name);
  // A name for which FileNameFor gives no file name is reported as too long.
  if (file_name.empty()) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return nullptr;
  }
  return ObjectFile::OpenOrCreate(space->directory(), file_name, static_cast<DWORD>(kind), data_size, initialize,
                                  created, error);
}

}  // namespace

KernelObject::~KernelObject() {
  // A thread here still owns the lock inside the shared page, so that page is kept mapped after
  // this hold goes.
  if (kind_ == ObjectKind::kMutex && IsOwnedInThisProcess(*this)) file_->KeepPageMapped();
}

HANDLE OpenOrCreateObject(ObjectKind kind, LPCSTR name, unsigned long long data_size,
                          const ObjectFile::Initializer& initialize, bool* created) {
  DWORD error = ERROR_SUCCESS;
  ObjectNamespace* space = ObjectNamespace::Current(&error);
  std::unique_ptr<ObjectFile> file;
  if (space) file = OpenOrCreateFile(space, kind, name, data_size, initialize, created, &error);
  if (!file) {
    SetLastError(error);
    return nullptr;
  }
  HANDLE handle = AddHandle(std::make_shared<KernelObject>(kind, space, std::move(file)));
  // The last error is set on success too, so callers can tell an existing object from a new one.
  SetLastError(*created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}

}  // namespace zrsched
