#pragma once

// What a registry handle stands for: a key of one hive, reached through a
// connection of its own, with the rights it was opened with. Handles are
// kept in a table, so that a closed or made-up handle is refused rather
// than followed.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/registry.h"
#include "platform/registry_hive.h"

namespace zrsched {

struct RegistryKey {
  Hive hive;
  int64_t id;
  REGSAM access;
  SqliteConnection db;
  std::mutex in_use;  // one call at a time on the connection
};

// The rights that change a hive.
inline constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x10000 /* DELETE */ |
                                       0x40000 /* WRITE_DAC */ | 0x80000 /* WRITE_OWNER */;

// Handle table.
HKEY AdoptKey(std::shared_ptr<RegistryKey> key);
std::shared_ptr<RegistryKey> FindKey(HKEY handle);
bool ReleaseKey(HKEY handle);

inline bool IsPredefined(HKEY handle) { return handle == HKEY_LOCAL_MACHINE || handle == HKEY_CURRENT_USER; }

// Opens the key at sub_key below base, which is an open handle or a hive's
// root; with a class name given, creates it and its missing parents.
LONG OpenRegistryKey(HKEY base, std::string_view sub_key, REGSAM access,
                     std::optional<std::string_view> create_with_class, std::shared_ptr<RegistryKey>* key,
                     DWORD* disposition);

// Deletes a key without subkeys, with its values.
LONG DeleteKeyRows(RegistryKey& key);

// Runs work on the key behind handle, which must have been opened with the
// rights needed (a hive's root is opened for the one call).
LONG WithKey(HKEY handle, REGSAM needed, const std::function<LONG(RegistryKey&)>& work);

// ERROR_SUCCESS while the key exists, ERROR_KEY_DELETED once it is gone.
LONG CheckKeyExists(RegistryKey& key);

// One value read or written as RegQueryValueExA and RegSetValueExA do it,
// inside whatever transaction the caller holds on the key's connection.
LONG QueryValueRow(RegistryKey& key, std::string_view name, DWORD* type, BYTE* data, DWORD* data_size);
LONG WriteValueRow(RegistryKey& key, std::string_view name, DWORD type, const BYTE* data, DWORD size);

}  // namespace zrsched
