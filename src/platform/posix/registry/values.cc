/*
 * Implements the Windows-style value calls over the vals table. Each Reg function checks its
 * arguments, opens the handle with the access it needs through WithKey, and hands off to a row
 * helper. Changes go through ChangeKeyValues, which runs them in a write transaction and, once a
 * change to the published key is committed, rewrites the published copy. CheckKeyExists tells a
 * missing value apart from a deleted key.
 */
#include <cstring>
#include <functional>
#include <string>

#include "platform/posix/registry/key.h"
#include "platform/posix/registry/published.h"

namespace zrsched {
namespace {

// A null name means the key's default value, stored under the empty name.
std::string_view NameOf(LPCSTR value_name) { return value_name ? value_name : ""; }

// Copies a found value out as RegQueryValueExA and RegEnumValueA report it.
LONG CopyValueOut(DWORD stored_type, std::string_view stored, DWORD* type, BYTE* data, DWORD* data_size) {
  if (type) *type = stored_type;
  // With no size pointer only the type is reported. With a size pointer but no buffer, the size is
  // reported. Example: a 10-byte value and *data_size 4 give ERROR_MORE_DATA with *data_size set
  // to 10 and nothing copied.
  if (!data_size) return ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(stored.size());
  if (data && *data_size < needed) {
    *data_size = needed;
    return ERROR_MORE_DATA;
  }
  if (data && needed) std::memcpy(data, stored.data(), needed);
  *data_size = needed;
  return ERROR_SUCCESS;
}

// A value that is missing because its key was deleted says so.
LONG NoSuchValue(HiveKey& key) {
  LONG exists = CheckKeyExists(key);
  return exists == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : exists;
}

LONG SetValue(HiveKey& key, std::string_view name, DWORD type, const BYTE* data, DWORD size) {
  return ChangeKeyValues(key, [&] { return WriteValueRow(key, name, type, data, size); });
}

LONG DeleteValue(HiveKey& key, std::string_view name) {
  return ChangeKeyValues(key, [&] {
    SqliteStatement erase(key.db, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
    int result = erase.Bind(1, key.id).BindText(2, name).Run();
    if (result != SQLITE_DONE) return RegistryResultOf(result);
    // No row deleted means no value of that name, unless the key itself has gone.
    return sqlite3_changes(key.db) ? static_cast<LONG>(ERROR_SUCCESS) : NoSuchValue(key);
  });
}

LONG CopyNameOut(std::string_view name, LPSTR buffer, DWORD* buffer_size) {
  // The buffer needs room for the terminator: a 5-character name needs a size of at least 6. The
  // size reported on return leaves the terminator out.
  if (*buffer_size <= name.size()) {
    *buffer_size = static_cast<DWORD>(name.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  *buffer_size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

LONG EnumValue(HiveKey& key, DWORD index, LPSTR name, DWORD* name_size, DWORD* type, BYTE* data,
               DWORD* data_size) {
  SqliteStatement query(key.db,
                        "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid LIMIT 1 OFFSET ?2");
  int result = query.Bind(1, key.id).Bind(2, index).Step();
  // An index past the last value gives ERROR_NO_MORE_ITEMS, or the key's error when the key was
  // deleted.
  if (result == SQLITE_DONE) {
    LONG exists = CheckKeyExists(key);
    return exists == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : exists;
  }
  if (result != SQLITE_ROW) return RegistryResultOf(result);
  LONG copied = CopyNameOut(query.ColumnText(0), name, name_size);
  if (copied != ERROR_SUCCESS) return copied;
  return CopyValueOut(static_cast<DWORD>(query.ColumnInt(1)), query.ColumnBlob(2), type, data, data_size);
}

}  // namespace

LONG ChangeKeyValues(HiveKey& key, const std::function<LONG()>& change) {
  bool published = false;
  {
    SqliteWriteTransaction transaction(key.db);
    if (transaction.Result() != SQLITE_OK) return RegistryResultOf(transaction.Result());
    LONG result = change();
    // Returning here destroys the transaction, which rolls the change back.
    if (result != ERROR_SUCCESS) return result;
    // Checked inside the transaction, so it sees the key as the change left it. Publishing waits
    // until the block has closed, since PublishMachineValues takes the write lock itself.
    published = IsPublishedKey(key.db, key.hive, key.id);
    result = RegistryResultOf(transaction.Commit());
    if (result != ERROR_SUCCESS) return result;
  }
  return published ? PublishMachineValues(key.db) : ERROR_SUCCESS;
}

LONG QueryValueRow(HiveKey& key, std::string_view name, DWORD* type, BYTE* data, DWORD* data_size) {
  SqliteStatement query(key.db, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
  int result = query.Bind(1, key.id).BindText(2, name).Step();
  if (result == SQLITE_DONE) return NoSuchValue(key);
  if (result != SQLITE_ROW) return RegistryResultOf(result);
  return CopyValueOut(static_cast<DWORD>(query.ColumnInt(0)), query.ColumnBlob(1), type, data, data_size);
}

LONG WriteValueRow(HiveKey& key, std::string_view name, DWORD type, const BYTE* data, DWORD size) {
  // Runs inside the caller's transaction, so a key deleted by another writer is seen before the
  // row is written.
  LONG exists = CheckKeyExists(key);
  if (exists != ERROR_SUCCESS) return exists;
  SqliteStatement upsert(key.db,
                         "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
                         "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  return RegistryResultOf(upsert.Bind(1, key.id).BindText(2, name).Bind(3, type).BindBlob(4, data, size).Run());
}

}  // namespace zrsched

using zrsched::HiveKey;
using zrsched::WithKey;

LONG RegQueryValueExA(HKEY key, LPCSTR value_name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* data_size) {
  // reserved must be null, and a buffer needs a size to go with it.
  if (reserved || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  return WithKey(key, KEY_QUERY_VALUE, [&](HiveKey& opened) {
    return zrsched::QueryValueRow(opened, zrsched::NameOf(value_name), type, data, data_size);
  });
}

LONG RegSetValueExA(HKEY key, LPCSTR value_name, DWORD /*reserved*/, DWORD type, const BYTE* data,
                    DWORD data_size) {
  // A null buffer is accepted only with a size of zero, which stores an empty value.
  if (!data && data_size) return ERROR_INVALID_PARAMETER;
  return WithKey(key, KEY_SET_VALUE, [&](HiveKey& opened) {
    return zrsched::SetValue(opened, zrsched::NameOf(value_name), type, data, data_size);
  });
}

LONG RegDeleteValueA(HKEY key, LPCSTR value_name) {
  return WithKey(key, KEY_SET_VALUE, [&](HiveKey& opened) {
    return zrsched::DeleteValue(opened, zrsched::NameOf(value_name));
  });
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR value_name, DWORD* value_name_size, DWORD* reserved, DWORD* type,
                   BYTE* data, DWORD* data_size) {
  if (!value_name || !value_name_size || reserved || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  return WithKey(key, KEY_QUERY_VALUE, [&](HiveKey& opened) {
    return zrsched::EnumValue(opened, index, value_name, value_name_size, type, data, data_size);
  });
}
