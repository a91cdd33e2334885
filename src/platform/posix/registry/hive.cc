#include "platform/posix/registry/hive.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/fork_safe_mutex.h"
#include "platform/posix/files/state_open.h"
#include "platform/posix/registry/checked_sqlite_opens.h"
#include "platform/posix/registry/guarded_sqlite_maps.h"
#include "platform/posix/registry/published.h"
#include "platform/posix/system/unload_hooks.h"
#include "platform/win_errors.h"

namespace zrsched {
namespace {

// Registry calls do not fail because another process is writing: a writer
// waits this long for the one before it.
constexpr int kBusyTimeoutMs = 60000;
constexpr int kJournalModeRetryMs = 5;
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
  result = CreateRegistryTables(db);
  if (result == SQLITE_OK) result = transaction.Commit();
  return RegistryResultOf(result);
}

// A hive that a writer has not yet given its tables holds no key.
LONG CheckSchema(sqlite3* db) {
  int version = 0;
  int result = SchemaVersion(db, &version);
  if (result != SQLITE_OK) return RegistryResultOf(result);
  return version >= kSchemaVersion ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// The write-ahead log, synced at each commit. Turning a new hive to it takes
// the file alone and does not wait for a busy file by itself: a writer that
// meets another doing the same tries again, waiting as long as for any writer.
LONG UseWriteAheadLog(sqlite3* db) {
  for (int waited = 0;; waited += kJournalModeRetryMs) {
    SqliteStatement mode(db, "PRAGMA journal_mode = WAL");
    const int result = mode.Step();
    if (result == SQLITE_BUSY && waited < kBusyTimeoutMs) {
      sqlite3_sleep(kJournalModeRetryMs);
      continue;
    }
    if (result != SQLITE_ROW) return RegistryResultOf(result);
    if (mode.ColumnText(0) != "wal") return ERROR_REGISTRY_IO_FAILED;
    return RegistryResultOf(sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr));
  }
}

// Which file a connection reads, and the file as it was when last used:
// another identity means the file was replaced or changed behind us.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {};

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

bool IdentityOf(const std::string& path, FileIdentity* identity) {
  struct stat status;
  if (StateEntryStatus(path, &status) != 0) return false;
  *identity = FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
  return true;
}

// This process's id, asked of the system once and again in each child made
// by fork.
pid_t ThisProcess() {
  static std::atomic<pid_t> pid{0};
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, [] { pid.store(0); }); });
  pid_t known = pid.load();
  if (known == 0) pid.store(known = getpid());
  return known;
}

void CloseHiveConnections();

class HiveConnection {
 public:
  explicit HiveConnection(Hive hive) : hive_(hive) {}

  // Closes the connection, unless a call is using it.
  void CloseIfIdle() {
    std::unique_lock<ForkSafeMutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock()) return;
    if (pid_ != ThisProcess()) (void)db_.release();
    db_.reset();
  }

  LONG Use(HiveUse use, const std::function<LONG(sqlite3*)>& work) {
    std::lock_guard<ForkSafeMutex> guard(lock_);
    GuardSqliteMaps();
    const CheckedSqliteOpens opens;
    const LONG result = UseLocked(use, work);
    // SQLite tells a refused open as a file it could not open.
    return result != ERROR_SUCCESS && opens.Refused() ? ERROR_ACCESS_DENIED : result;
  }

 private:
  LONG UseLocked(HiveUse use, const std::function<LONG(sqlite3*)>& work) {
    const std::string path = HiveFilePath(hive_);
    if (!IsCurrent(path, use)) {
      LONG connected = Connect(path, use);
      if (connected != ERROR_SUCCESS) return connected;
    }
    const sqlite3_int64 changes = sqlite3_total_changes64(db_.get());
    const LONG result = work(db_.get());
    // A change of our own (a checkpoint of the log) is no change behind us.
    if (sqlite3_total_changes64(db_.get()) != changes && !IdentityOf(file_, &identity_)) db_.reset();
    return result;
  }

  bool IsCurrent(const std::string& path, HiveUse use) const {
    FileIdentity now;
    return db_ && pid_ == ThisProcess() && path_ == path && (use == HiveUse::kRead || writable_) &&
           IdentityOf(file_, &now) && now == identity_;
  }

  LONG Connect(const std::string& path, HiveUse use) {
    // A connection inherited through fork belongs to the parent: it is left
    // alone, never closed here.
    if (pid_ != ThisProcess()) (void)db_.release();
    db_.reset();
    if (use == HiveUse::kCreate) {
      LONG prepared = PrepareHiveFile(hive_, path);
      if (prepared != ERROR_SUCCESS) return prepared;
    }
    if (!HiveEntryExists(path)) return ERROR_FILE_NOT_FOUND;
    LONG result = CheckHiveFolders(hive_, path);
    if (result != ERROR_SUCCESS) return result;
    const bool writable = CallerMayWriteHive(path);
    if (!writable && use != HiveUse::kRead) return ERROR_ACCESS_DENIED;
    const std::string file = writable || hive_ != Hive::kLocalMachine ? path : PublishedHivePath();
    result = CheckHiveFile(hive_, file);
    if (result == ERROR_SUCCESS) result = Open(file, writable);
    if (result == ERROR_SUCCESS && !IdentityOf(file, &identity_)) result = ERROR_FILE_NOT_FOUND;
    if (result != ERROR_SUCCESS) {
      db_.reset();
      return result;
    }
    path_ = path;
    file_ = file;
    writable_ = writable;
    pid_ = ThisProcess();
    ReleaseAtUnload(CloseHiveConnections);
    return ERROR_SUCCESS;
  }

  LONG Open(const std::string& file, bool writable) {
    sqlite3* db = nullptr;
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    const int opened = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    db_.reset(db);
    if (opened != SQLITE_OK) return RegistryResultOf(opened);
    if (!writable) return CheckSchema(db);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing leaves the log to the next connection instead of copying it
    // into a hive file that may have been replaced or damaged meanwhile.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    LONG result = UseWriteAheadLog(db);
    if (result == ERROR_SUCCESS) result = EnsureSchema(db);
    // A machine hive written before anything was published publishes now.
    if (result == ERROR_SUCCESS && hive_ == Hive::kLocalMachine && !HiveEntryExists(PublishedHivePath())) {
      result = PublishMachineValues(db);
    }
    return result;
  }

  const Hive hive_;
  ForkSafeMutex lock_{ForkLockLevel::kHiveConnection};
  SqliteConnection db_;
  std::string path_;  // the hive it serves
  std::string file_;  // the file it reads: the hive or its published copy
  FileIdentity identity_;
  bool writable_ = false;
  pid_t pid_ = 0;
};

// Never destroyed: registry calls may come from code that runs at exit.
HiveConnection& ConnectionOf(Hive hive) {
  static auto* machine = new HiveConnection(Hive::kLocalMachine);
  static auto* user = new HiveConnection(Hive::kCurrentUser);
  return hive == Hive::kLocalMachine ? *machine : *user;
}

void CloseHiveConnections() {
  for (Hive hive : {Hive::kLocalMachine, Hive::kCurrentUser}) ConnectionOf(hive).CloseIfIdle();
}

}  // namespace

LONG WithHive(Hive hive, HiveUse use, const std::function<LONG(sqlite3*)>& work) {
  return ConnectionOf(hive).Use(use, work);
}

int CreateRegistryTables(sqlite3* db) { return sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr); }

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
