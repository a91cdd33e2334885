#pragma once

// What a registry handle stands for: a key of one hive, with the rights it
// was opened with. Handles are kept in a table, so that a closed or made-up
// handle is refused rather than followed. Each call on a handle reaches the
// key through the process's connection to its hive (registry_hive.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/posix/registry/hive.h"
#include "platform/registry.h"

namespace zrsched {

struct RegistryKey {
  Hive hive;
  int64_t id;
  REGSAM access;
};

// A key during one call: the hive's connection, held for the call.
struct HiveKey {
  sqlite3* db;
  Hive hive;
  int64_t id;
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
LONG DeleteKeyRows(HiveKey& key);

// Runs work on the key behind handle, which must have been opened with the
// rights needed (a hive's root is opened for the one call).
LONG WithKey(HKEY handle, REGSAM needed, const std::function<LONG(HiveKey&)>& work);

// ERROR_SUCCESS while the key exists, ERROR_KEY_DELETED once it is gone.
LONG CheckKeyExists(HiveKey& key);

// The subkey `name` of the key `parent`: ERROR_SUCCESS with its id, or
// ERROR_FILE_NOT_FOUND.
LONG FindSubkey(sqlite3* db, int64_t parent, std::string_view name, int64_t* child);

// Runs change on the key's values in one write transaction, kept only when
// change answers ERROR_SUCCESS; then, when the key is the published one,
// publishes what every account reads (registry_published.h).
LONG ChangeKeyValues(HiveKey& key, const std::function<LONG()>& change);

// One value read or written as RegQueryValueExA and RegSetValueExA do it,
// inside whatever transaction the caller holds on the hive's connection.
LONG QueryValueRow(HiveKey& key, std::string_view name, DWORD* type, BYTE* data, DWORD* data_size);
LONG WriteValueRow(HiveKey& key, std::string_view name, DWORD type, const BYTE* data, DWORD size);

}  // namespace zrsched
