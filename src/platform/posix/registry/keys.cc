/*
 * Keeps registry keys as rows of the keys table: it splits backslash paths, walks or creates them
 * from a starting key, deletes leaf keys, and provides the RegOpenKeyExA, RegCreateKeyExA,
 * RegDeleteKeyA and RegCloseKey entry points. Each call finds its starting key (a hive's root or
 * an adopted handle) and chooses a HiveUse from the requested rights. It then runs its walk
 * through WithHive, inside a single read or write transaction. A handle keeps only the hive, the
 * key id and its rights, so a key deleted after opening is found by CheckKeyExists at the next
 * call. Changes that touch the published key republish after commit.
 */
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/registry/key.h"
#include "platform/posix/registry/published.h"

namespace zrsched {
namespace {

// The limit applies to each level, not to the whole path: a 256-character level gives
// ERROR_INVALID_PARAMETER.
constexpr size_t kMaxKeyNameLength = 255;

// Splits "A\B\C" into its levels; a final backslash is allowed, a leading
// or doubled one is not.
LONG SplitKeyPath(std::string_view path, std::vector<std::string_view>* levels) {
  // "A\B\" becomes "A\B", giving the levels A and B; "" and "\" give no levels (the base itself);
  // "\A", "A\\B" and "\\" each meet an empty level and give ERROR_BAD_PATHNAME.
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return ERROR_SUCCESS;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    std::string_view level = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (level.empty()) return ERROR_BAD_PATHNAME;
    if (level.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    // The levels are views into the caller's string and are valid only while it lives.
    levels->push_back(level);
    if (end == std::string_view::npos) return ERROR_SUCCESS;
    start = end + 1;
  }
}

// Called only after FindSubkey missed, inside the same write transaction, so UNIQUE(parent, name)
// is not expected to fail; the new row id becomes the child's id.
LONG AddChild(sqlite3* db, int64_t parent, std::string_view name, std::string_view class_name, int64_t* child) {
  SqliteStatement insert(db, "INSERT INTO keys(parent, name, class) VALUES(?1, ?2, ?3)");
  insert.Bind(1, parent).BindText(2, name).BindText(3, class_name);
  int result = insert.Run();
  if (result != SQLITE_DONE) return RegistryResultOf(result);
  *child = sqlite3_last_insert_rowid(db);
  return ERROR_SUCCESS;
}

// The walk reads the hive once, as it stands at its start.
LONG FindPath(HiveKey& key, const std::vector<std::string_view>& levels) {
  // One transaction, so every level is read from the same state of the hive.
  SqliteReadTransaction transaction(key.db);
  if (transaction.Result() != SQLITE_OK) return RegistryResultOf(transaction.Result());
  // The base key is checked first, so a handle whose key was deleted answers ERROR_KEY_DELETED,
  // not ERROR_FILE_NOT_FOUND.
  LONG result = CheckKeyExists(key);
  for (size_t i = 0; i < levels.size() && result == ERROR_SUCCESS; ++i) {
    // FindSubkey writes key.id only on a hit, so after a miss key.id still holds the last level
    // found.
    result = FindSubkey(key.db, key.id, levels[i], &key.id);
  }
  return result;
}

LONG CreatePath(HiveKey& key, const std::vector<std::string_view>& levels, std::string_view class_name,
                DWORD* disposition) {
  // A write transaction, so no other writer can add the same level between the lookup and the
  // insert.
  SqliteWriteTransaction transaction(key.db);
  if (transaction.Result() != SQLITE_OK) return RegistryResultOf(transaction.Result());
  LONG result = CheckKeyExists(key);
  DWORD outcome = REG_OPENED_EXISTING_KEY;
  for (size_t i = 0; i < levels.size() && result == ERROR_SUCCESS; ++i) {
    result = FindSubkey(key.db, key.id, levels[i], &key.id);
    if (result == ERROR_FILE_NOT_FOUND) {
      // Every missing level gets the same class; for "A\B" with A present, only B is created, and
      // an existing key's class is left unchanged.
      result = AddChild(key.db, key.id, levels[i], class_name, &key.id);
      outcome = REG_CREATED_NEW_KEY;
    }
  }
  if (result != ERROR_SUCCESS) return result;
  // Asked inside the transaction, and only when something was created; publishing runs after the
  // commit.
  const bool published = outcome == REG_CREATED_NEW_KEY && IsPublishedKey(key.db, key.hive, key.id);
  int committed = transaction.Commit();
  if (committed != SQLITE_OK) return RegistryResultOf(committed);
  // The disposition is set only after a successful commit, so a failed publish still reports the
  // key as created while returning an error.
  if (disposition) *disposition = outcome;
  return published ? PublishMachineValues(key.db) : ERROR_SUCCESS;
}

// Where a new key's walk starts: the root of a hive, or the key of an open
// handle (whose hive the new key shares).
LONG StartingPoint(HKEY base, Hive* hive, int64_t* id) {
  if (IsPredefined(base)) {
    *hive = base == HKEY_LOCAL_MACHINE ? Hive::kLocalMachine : Hive::kCurrentUser;
    *id = kRootKeyId;
    return ERROR_SUCCESS;
  }
  // The parent handle's rights are not checked here; RegCreateKeyExA checks KEY_CREATE_SUB_KEY on
  // its own.
  std::shared_ptr<RegistryKey> parent = FindKey(base);
  if (!parent) return ERROR_INVALID_HANDLE;
  *hive = parent->hive;
  *id = parent->id;
  return ERROR_SUCCESS;
}

}  // namespace

LONG DeleteKeyRows(HiveKey& key) {
  bool published = false;
  {
    // The block ends the transaction before publishing, so publishing sees the committed deletion.
    SqliteWriteTransaction transaction(key.db);
    if (transaction.Result() != SQLITE_OK) return RegistryResultOf(transaction.Result());
    LONG result = CheckKeyExists(key);
    if (result != ERROR_SUCCESS) return result;
    SqliteStatement children(key.db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    int found = children.Bind(1, key.id).Step();
    // A key with any subkey is refused, not deleted together with it.
    if (found == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (found != SQLITE_DONE) return RegistryResultOf(found);
    // Asked before the rows go, because afterwards the key can no longer be found.
    published = IsPublishedKey(key.db, key.hive, key.id);
    SqliteStatement values(key.db, "DELETE FROM vals WHERE key = ?1");
    SqliteStatement self(key.db, "DELETE FROM keys WHERE id = ?1");
    // Values go first, then the key's row, and both are committed together.
    int deleted = values.Bind(1, key.id).Run();
    if (deleted == SQLITE_DONE) deleted = self.Bind(1, key.id).Run();
    if (deleted == SQLITE_DONE) deleted = transaction.Commit();
    if (deleted != SQLITE_OK) return RegistryResultOf(deleted);
  }
  return published ? PublishMachineValues(key.db) : ERROR_SUCCESS;
}

LONG FindSubkey(sqlite3* db, int64_t parent, std::string_view name, int64_t* child) {
  // The name column's NOCASE collation makes the match case-insensitive: "Foo" finds "foo".
  SqliteStatement query(db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
  query.Bind(1, parent).BindText(2, name);
  int result = query.Step();
  if (result == SQLITE_ROW) {
    *child = query.ColumnInt(0);
    return ERROR_SUCCESS;
  }
  return result == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : RegistryResultOf(result);
}

LONG CheckKeyExists(HiveKey& key) {
  // The schema inserts the root row, so the root is never looked up.
  if (key.id == kRootKeyId) return ERROR_SUCCESS;
  SqliteStatement query(key.db, "SELECT 1 FROM keys WHERE id = ?1");
  int result = query.Bind(1, key.id).Step();
  if (result == SQLITE_ROW) return ERROR_SUCCESS;
  return result == SQLITE_DONE ? ERROR_KEY_DELETED : RegistryResultOf(result);
}

LONG OpenRegistryKey(HKEY base, std::string_view sub_key, REGSAM access,
                     std::optional<std::string_view> create_with_class, std::shared_ptr<RegistryKey>* key,
                     DWORD* disposition) {
  const bool create = create_with_class.has_value();
  std::vector<std::string_view> levels;
  LONG result = SplitKeyPath(sub_key, &levels);
  if (result != ERROR_SUCCESS) return result;
  auto opened = std::make_shared<RegistryKey>();
  opened->access = access;
  result = StartingPoint(base, &opened->hive, &opened->id);
  if (result != ERROR_SUCCESS) return result;
  // Any write right gives kWrite, so a caller who may not write the hive is refused at open:
  // KEY_READ gives kRead, KEY_SET_VALUE gives kWrite.
  const HiveUse use = create ? HiveUse::kCreate : (access & kWriteRights) ? HiveUse::kWrite : HiveUse::kRead;
  result = WithHive(opened->hive, use, [&](sqlite3* db) {
    HiveKey walk{db, opened->hive, opened->id};
    const LONG found = create ? CreatePath(walk, levels, *create_with_class, disposition) : FindPath(walk, levels);
    opened->id = walk.id;
    return found;
  });
  // On failure the new key is dropped and *key is left untouched.
  if (result == ERROR_SUCCESS) *key = std::move(opened);
  return result;
}

LONG WithKey(HKEY handle, REGSAM needed, const std::function<LONG(HiveKey&)>& work) {
  std::shared_ptr<RegistryKey> key;
  if (IsPredefined(handle)) {
    // A hive's root is opened with exactly the rights needed, so the rights check always passes
    // for it.
    LONG opened = OpenRegistryKey(handle, "", needed, std::nullopt, &key, nullptr);
    if (opened != ERROR_SUCCESS) return opened;
  } else {
    key = FindKey(handle);
    if (!key) return ERROR_INVALID_HANDLE;
    // Every needed bit must be held: a key opened with KEY_READ and asked for KEY_SET_VALUE is
    // refused.
    if ((key->access & needed) != needed) return ERROR_ACCESS_DENIED;
  }
  // The use follows the rights the key was opened with, not the rights this call needs.
  const HiveUse use = (key->access & kWriteRights) ? HiveUse::kWrite : HiveUse::kRead;
  return WithHive(key->hive, use, [&](sqlite3* db) {
    HiveKey at{db, key->hive, key->id};
    return work(at);
  });
}

}  // namespace zrsched

using zrsched::OpenRegistryKey;
using zrsched::RegistryKey;

LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD /*options*/, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<RegistryKey> opened;
  // A null sub_key opens the base itself again, as a new handle.
  LONG answer = OpenRegistryKey(key, sub_key ? sub_key : "", access, std::nullopt, &opened, nullptr);
  if (answer == ERROR_SUCCESS) *result = zrsched::AdoptKey(std::move(opened));
  return answer;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD /*reserved*/, LPCSTR class_name, DWORD /*options*/,
                     REGSAM access, const SECURITY_ATTRIBUTES* /*security*/, PHKEY result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  // A hive's root needs no rights check.
  if (!zrsched::IsPredefined(key)) {
    std::shared_ptr<RegistryKey> parent = zrsched::FindKey(key);
    if (!parent) return ERROR_INVALID_HANDLE;
    if (!(parent->access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  }
  std::shared_ptr<RegistryKey> opened;
  // A null class becomes "", which still has a value and so still asks for creation.
  LONG answer = OpenRegistryKey(key, sub_key ? sub_key : "", access, class_name ? class_name : "", &opened,
                                disposition);
  if (answer == ERROR_SUCCESS) *result = zrsched::AdoptKey(std::move(opened));
  return answer;
}

LONG RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<RegistryKey> doomed;
  // KEY_ALL_ACCESS makes the open ask for kWrite, so a caller who may not write the hive is
  // refused here.
  LONG answer = OpenRegistryKey(key, sub_key, KEY_ALL_ACCESS, std::nullopt, &doomed, nullptr);
  if (answer != ERROR_SUCCESS) return answer;
  // sub_key "" or "\" resolves to the root, which is never deleted.
  if (doomed->id == zrsched::kRootKeyId) return ERROR_ACCESS_DENIED;
  // A second connection use: if the key is deleted in between, DeleteKeyRows finds that out
  // through CheckKeyExists.
  return zrsched::WithHive(doomed->hive, zrsched::HiveUse::kWrite, [&](sqlite3* db) {
    zrsched::HiveKey at{db, doomed->hive, doomed->id};
    return zrsched::DeleteKeyRows(at);
  });
}

LONG RegCloseKey(HKEY key) {
  // Closing a hive's root handle does nothing and succeeds.
  if (zrsched::IsPredefined(key)) return ERROR_SUCCESS;
  return zrsched::ReleaseKey(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
