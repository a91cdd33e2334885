#include "platform/posix/registry/key.h"
#include "platform/posix/system/owned_handles.h"

namespace zrsched {
namespace {

OwnedHandles<HKEY, RegistryKey>& Handles() {
  // Never destroyed, so that keys closed by static destructors still find it.
  static auto* handles = new OwnedHandles<HKEY, RegistryKey>;
  return *handles;
}

}  // namespace

HKEY AdoptKey(std::shared_ptr<RegistryKey> key) { return Handles().Adopt(std::move(key)); }

std::shared_ptr<RegistryKey> FindKey(HKEY handle) { return Handles().Find(handle); }

bool ReleaseKey(HKEY handle) { return Handles().Release(handle); }

}  // namespace zrsched
