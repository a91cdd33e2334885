/*
 * Maps each registry handle to the key it stands for. A handle is the key's own address, so keys
 * held in the table at the same time never share a handle.
 */
#include <map>
#include <mutex>

#include "platform/registry_key.h"

namespace zrsched {
namespace {

struct HandleTable {
  std::mutex lock;
  std::map<HKEY, std::shared_ptr<RegistryKey>> keys;
};

HandleTable& Handles() {
  static HandleTable* table = new HandleTable;  // outlives every static destructor that might close keys
  return *table;
}

}  // namespace

HKEY AdoptKey(std::shared_ptr<RegistryKey> key) {
  HKEY handle = reinterpret_cast<HKEY>(key.get());
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  table.keys.emplace(handle, std::move(key));
  return handle;
}

std::shared_ptr<RegistryKey> FindKey(HKEY handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.keys.find(handle);
  // The shared pointer keeps the key alive for this caller even if another thread releases the
  // handle meanwhile.
  return found == table.keys.end() ? nullptr : found->second;
}

bool ReleaseKey(HKEY handle) {
  std::shared_ptr<RegistryKey> key;  // closed after the table's lock is let go
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.keys.find(handle);
  // An unknown or already released handle answers false and changes nothing.
  if (found == table.keys.end()) return false;
  key = std::move(found->second);
  table.keys.erase(found);
  return true;
}

}  // namespace zrsched
