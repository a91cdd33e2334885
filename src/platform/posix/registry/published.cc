#include "platform/posix/registry/published.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>
#include <string>
#include <string_view>

#include "platform/posix/files/file_support.h"
#include "platform/posix/files/state_open.h"
#include "platform/posix/registry/hive.h"
#include "platform/posix/registry/key.h"
#include "platform/posix/system/posix_error.h"
#include "platform/win_errors.h"

namespace zrsched {
namespace {

constexpr std::array<std::string_view, 4> kPublishedKey = {"Software", "Quillmor", "Vardeko", "1.0"};
constexpr mode_t kPublishedFileMode = 0644;

// The id of the published key in the hive; ERROR_FILE_NOT_FOUND while it
// does not exist.
LONG FindPublishedKey(sqlite3* db, int64_t* id) {
  *id = kRootKeyId;
  for (std::string_view level : kPublishedKey) {
    LONG result = FindSubkey(db, *id, level, id);
    if (result != ERROR_SUCCESS) return result;
  }
  return ERROR_SUCCESS;
}

// Builds the copy in the new database `copy`: the key's path and its
// values, nothing else.
LONG FillCopy(sqlite3* hive, sqlite3* copy) {
  int result = sqlite3_exec(copy, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr,
                            nullptr);
  if (result == SQLITE_OK) result = CreateRegistryTables(copy);
  if (result != SQLITE_OK) return RegistryResultOf(result);
  int64_t source = 0;
  LONG found = FindPublishedKey(hive, &source);
  if (found == ERROR_FILE_NOT_FOUND) return RegistryResultOf(sqlite3_exec(copy, "COMMIT", nullptr, nullptr, nullptr));
  if (found != ERROR_SUCCESS) return found;
  int64_t target = kRootKeyId;
  for (std::string_view level : kPublishedKey) {
    SqliteStatement insert(copy, "INSERT INTO keys(parent, name) VALUES(?1, ?2)");
    result = insert.Bind(1, target).BindText(2, level).Run();
    if (result != SQLITE_DONE) return RegistryResultOf(result);
    target = sqlite3_last_insert_rowid(copy);
  }
  SqliteStatement values(hive, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid");
  values.Bind(1, source);
  while ((result = values.Step()) == SQLITE_ROW) {
    SqliteStatement insert(copy, "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)");
    const std::string_view data = values.ColumnBlob(2);
    const int inserted = insert.Bind(1, target)
                             .BindText(2, values.ColumnText(0))
                             .Bind(3, values.ColumnInt(1))
                             .BindBlob(4, data.data(), data.size())
                             .Run();
    if (inserted != SQLITE_DONE) return RegistryResultOf(inserted);
  }
  if (result != SQLITE_DONE) return RegistryResultOf(result);
  return RegistryResultOf(sqlite3_exec(copy, "COMMIT", nullptr, nullptr, nullptr));
}

LONG WriteCopy(sqlite3* hive, const std::string& path) {
  sqlite3* opened = nullptr;
  const int result = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteConnection copy(opened);
  if (result != SQLITE_OK) return RegistryResultOf(result);
  return FillCopy(hive, copy.get());
}

// Copies being written are named so, until they are renamed into place.
constexpr std::string_view kCopyPrefix = ".machine.public.";

// Removes the copies that writers killed while writing left behind: the
// caller holds the write lock, so no copy is being written now.
void RemoveAbandonedCopies() {
  const int fd = OpenStateFolder(RegistryDirectory());
  DIR* folder = fd < 0 ? nullptr : fdopendir(fd);
  if (!folder) {
    if (fd >= 0) close(fd);
    return;
  }
  while (const dirent* entry = readdir(folder)) {
    if (std::string_view(entry->d_name).starts_with(kCopyPrefix)) unlinkat(dirfd(folder), entry->d_name, 0);
  }
  closedir(folder);
}

// Makes a new, empty copy file under a name of its own in the registry's
// folder, setting *path to it: the descriptor, or -1 with errno set.
int MakeCopyFile(std::string* path) {
  constexpr int kAttempts = 100;
  std::random_device random;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    *path = RegistryDirectory() + "/" + std::string(kCopyPrefix) + std::to_string(random());
    const int fd = OpenStateFile(*path, StateOpen{O_RDWR, Creation::kNew, kPublishedFileMode});
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes the copy under a name of its own, syncs it, and renames it over
// the published one.
LONG ReplacePublishedCopy(sqlite3* hive) {
  RemoveAbandonedCopies();
  std::string temporary;
  const int fd = MakeCopyFile(&temporary);
  if (fd < 0) return ErrorFromErrno(errno) == ERROR_ACCESS_DENIED ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
  LONG result = WriteCopy(hive, temporary);
  if (result == ERROR_SUCCESS && fsync(fd) != 0) result = ERROR_REGISTRY_IO_FAILED;
  if (close(fd) != 0 && result == ERROR_SUCCESS) result = ERROR_REGISTRY_IO_FAILED;
  if (result == ERROR_SUCCESS && RenameStateFile(temporary, PublishedHivePath()) != 0) {
    result = ERROR_REGISTRY_IO_FAILED;
  }
  if (result != ERROR_SUCCESS) {
    RemoveStateFile(temporary);
    return result;
  }
  return SyncFolderOf(PublishedHivePath()) ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

}  // namespace

bool IsPublishedKey(sqlite3* db, Hive hive, int64_t id) {
  int64_t published = 0;
  return hive == Hive::kLocalMachine && FindPublishedKey(db, &published) == ERROR_SUCCESS && published == id;
}

LONG PublishMachineValues(sqlite3* db) {
  // The write lock orders the copies as the changes are ordered; nothing is
  // written to the hive, so the transaction is simply ended.
  SqliteWriteTransaction lock(db);
  if (lock.Result() != SQLITE_OK) return RegistryResultOf(lock.Result());
  return ReplacePublishedCopy(db);
}

}  // namespace zrsched
