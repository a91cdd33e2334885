/*
 * ValueBatch reads and writes one key's values through the same row helpers as the single-value
 * calls. The two entry points run the caller's work inside one read transaction, or inside
 * ChangeKeyValues' write transaction, checking first that the key still exists.
 */
#include "platform/posix/registry/value_batch.h"

#include "platform/posix/registry/key.h"

namespace zrsched {

LONG ValueBatch::Query(std::string_view name, DWORD* type, std::string* data) {
  DWORD size = 0;
  // The first pass, with no buffer, learns the size; the second fills a buffer of that size and
  // trims it to the size reported.
  LONG result = QueryValueRow(key_, name, type, nullptr, &size);
  if (result != ERROR_SUCCESS) return result;
  data->assign(size, '\0');
  result = QueryValueRow(key_, name, type, reinterpret_cast<BYTE*>(data->data()), &size);
  data->resize(size);
  return result;
}

LONG ValueBatch::Set(std::string_view name, DWORD type, std::string_view data) {
  return WriteValueRow(key_, name, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
}

LONG ReadValuesTogether(HKEY handle, const std::function<LONG(ValueBatch&)>& work) {
  return WithKey(handle, KEY_QUERY_VALUE, [&](HiveKey& key) {
    SqliteReadTransaction transaction(key.db);
    if (transaction.Result() != SQLITE_OK) return RegistryResultOf(transaction.Result());
    LONG result = CheckKeyExists(key);
    if (result != ERROR_SUCCESS) return result;
    ValueBatch batch(key);
    return work(batch);
  });
}

LONG ChangeValuesTogether(HKEY handle, const std::function<LONG(ValueBatch&)>& work) {
  return WithKey(handle, KEY_QUERY_VALUE | KEY_SET_VALUE, [&](HiveKey& key) {
    return ChangeKeyValues(key, [&] {
      LONG result = CheckKeyExists(key);
      if (result != ERROR_SUCCESS) return result;
      ValueBatch batch(key);
      return work(batch);
    });
  });
}

}  // namespace zrsched
