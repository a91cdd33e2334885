#include "platform/registry_hive.h"

#include "platform/win_errors.h"

namespace zrsched {
namespace {

// Registry calls do not fail because another process is writing: a writer
// waits this long for the one before it.
constexpr int kBusyTimeoutMs = 60000;
constexpr int kSchemaVersion = 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  class TEXT NOT NULL DEFAULT '',"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, name));"
    "INSERT OR IGNORE INTO keys(id, parent, name) VALUES(1, NULL, '');"
    "PRAGMA user_version = 1;";

int SchemaVersion(sqlite3* db, int* version) {
  SqliteStatement query(db, "PRAGMA user_version");
  int result = query.Step();
  if (result != SQLITE_ROW) return result;
  *version = static_cast<int>(query.ColumnInt(0));
  return SQLITE_OK;
}

// Tables are made once, by whichever writer comes first.
LONG EnsureSchema(sqlite3* db) {
  int version = 0;
  int result = SchemaVersion(db, &version);
  if (result != SQLITE_OK) return RegistryResultOf(result);
  if (version >= kSchemaVersion) return ERROR_SUCCESS;
  SqliteWriteTransaction transaction(db);
  if (transaction.Result() != SQLITE_OK) return RegistryResultOf(transaction.Result());
  result = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
  if (result == SQLITE_OK) result = transaction.Commit();
  return result == SQLITE_OK ? ERROR_SUCCESS : RegistryResultOf(result);
}

// A hive that a writer has not yet given its tables holds no key.
LONG CheckSchema(sqlite3* db) {
  int version = 0;
  int result = SchemaVersion(db, &version);
  if (result != SQLITE_OK) return RegistryResultOf(result);
  return version >= kSchemaVersion ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG Connect(const std::string& path, bool for_writing, SqliteConnection* connection) {
  sqlite3* db = nullptr;
  int flags = (for_writing ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
  int result = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  connection->reset(db);
  if (result != SQLITE_OK) return RegistryResultOf(result);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return ERROR_SUCCESS;
}

}  // namespace

LONG OpenHive(Hive hive, bool for_writing, bool create, SqliteConnection* connection) {
  const std::string path = HiveFilePath(hive);
  if (create) {
    LONG prepared = PrepareHiveFile(hive, path);
    if (prepared != ERROR_SUCCESS) return prepared;
  } else if (!HiveFileExists(path)) {
    return ERROR_FILE_NOT_FOUND;
  }
  // A caller who may write the hive always connects for writing, so that
  // its first read rolls back what a writer killed mid-write left behind;
  // what it may do through its handle is still what it asked for.
  const bool writable = CallerMayWriteHive(path);
  if (for_writing && !writable) return ERROR_ACCESS_DENIED;
  LONG result = Connect(path, writable, connection);
  if (result != ERROR_SUCCESS) return result;
  return writable ? EnsureSchema(connection->get()) : CheckSchema(connection->get());
}

LONG RegistryResultOf(int sqlite_result) {
  switch (sqlite_result & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return ERROR_SUCCESS;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN:
      return ERROR_FILE_NOT_FOUND;
    case SQLITE_NOMEM:
      return ERROR_OUTOFMEMORY;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_BADDB;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

}  // namespace zrsched
