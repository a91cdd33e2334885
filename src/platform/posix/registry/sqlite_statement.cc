/*
 * Keeps prepared statements in a process-wide cache, per connection and SQL text, so that text run
 * again is not compiled again. SqliteStatement takes an idle statement from the cache or prepares
 * a new one, and its destructor resets it, clears its bindings and gives it back. SqliteCloser
 * drops every statement kept for a connection before closing it, so no kept statement outlives its
 * connection. The transaction classes run BEGIN, COMMIT and ROLLBACK as kept statements through
 * the same path.
 */
#include "platform/posix/registry/sqlite_statement.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/fork_safe_mutex.h"

namespace zrsched {
namespace {

// Statements not in use, by connection and text. The text's address finds
// the entry; the text itself confirms it.
class StatementCache {
 public:
  // Entries are keyed by the text's pointer, not its contents; the strcmp check means a different
  // text that now sits at a remembered address gets its stale statement finalized instead of
  // reused. Null tells the caller to prepare afresh.
  sqlite3_stmt* Take(sqlite3* db, const char* sql) {
    std::lock_guard<ForkSafeMutex> guard(lock_);
    auto found = idle_.find({db, sql});
    if (found == idle_.end() || found->second.empty()) return nullptr;
    sqlite3_stmt* statement = found->second.back();
    found->second.pop_back();
    return std::strcmp(sqlite3_sql(statement), sql) == 0 ? statement : Finalized(statement);
  }

  // One key may hold several idle statements when nested users of the same text each prepared
  // their own; they are stacked and handed back last in, first out.
  void Give(sqlite3* db, const char* sql, sqlite3_stmt* statement) {
    std::lock_guard<ForkSafeMutex> guard(lock_);
    idle_[{db, sql}].push_back(statement);
  }

  // Finalizes every statement kept for db.
  void Drop(sqlite3* db) {
    std::lock_guard<ForkSafeMutex> guard(lock_);
    // The map orders by connection and then pointer, so lower_bound with nullptr lands on db's
    // first entry and the walk stops at the first entry of another connection.
    for (auto entry = idle_.lower_bound({db, nullptr}); entry != idle_.end() && entry->first.first == db;) {
      for (sqlite3_stmt* statement : entry->second) sqlite3_finalize(statement);
      entry = idle_.erase(entry);
    }
  }

 private:
  static sqlite3_stmt* Finalized(sqlite3_stmt* statement) {
    sqlite3_finalize(statement);
    return nullptr;
  }

  ForkSafeMutex lock_{ForkLockLevel::kLeaf};
  std::map<std::pair<sqlite3*, const char*>, std::vector<sqlite3_stmt*>> idle_;
};

// Never destroyed: connections may be closed by code that runs at exit.
StatementCache& Cache() {
  static auto* cache = new StatementCache;
  return *cache;
}

}  // namespace

void SqliteCloser::operator()(sqlite3* db) const {
  Cache().Drop(db);
  sqlite3_close_v2(db);
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db), sql_(sql) {
  statement_ = Cache().Take(db, sql);
  // When the prepare fails, statement_ stays null and result_ keeps the error, so Ready() is false
  // and the binds below do nothing.
  if (!statement_) result_ = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
}

SqliteStatement::~SqliteStatement() {
  if (!statement_) return;
  // Reset and clear before giving it back, so the next Take gets a statement at its start with no
  // parameters left from this use.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  Cache().Give(db_, sql_, statement_);
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
  if (Ready()) sqlite3_bind_int64(statement_, index, value);
  return *this;
}

SqliteStatement& SqliteStatement::BindText(int index, std::string_view text) {
  if (Ready()) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view only needs to live until this call
    // returns.
    sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const void* data, size_t size) {
  // A null pointer would bind NULL; an empty value is a zero-length blob.
  static const char kEmpty = 0;
  if (Ready()) sqlite3_bind_blob64(statement_, index, size ? data : &kEmpty, size, SQLITE_TRANSIENT);
  return *this;
}

int SqliteStatement::Step() {
  // A text that prepares to no statement leaves result_ at SQLITE_OK; it is reported as
  // SQLITE_ERROR so that a caller never takes it for success.
  if (!Ready()) return result_ == SQLITE_OK ? SQLITE_ERROR : result_;
  return sqlite3_step(statement_);
}

int SqliteStatement::Run() {
  int result;
  while ((result = Step()) == SQLITE_ROW) {
  }
  return result;
}

int64_t SqliteStatement::ColumnInt(int column) const { return sqlite3_column_int64(statement_, column); }

std::string_view SqliteStatement::ColumnText(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // Call the text accessor before the byte count, so the count is for the UTF-8 form; a NULL
  // column gives an empty view. The view points into SQLite's memory and lasts only until the next
  // Step or reset.
  return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
              : std::string_view();
}

std::string_view SqliteStatement::ColumnBlob(int column) const {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  return data ? std::string_view(data, static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
              : std::string_view();
}

namespace {

// Transaction control runs as kept statements too: these are run on every
// registry call.
int RunKept(sqlite3* db, const char* sql) {
  // The temporary statement is returned to the cache at the end of this line; SQLITE_DONE is
  // reported as SQLITE_OK.
  const int result = SqliteStatement(db, sql).Run();
  return result == SQLITE_DONE ? SQLITE_OK : result;
}

}  // namespace

SqliteReadTransaction::SqliteReadTransaction(sqlite3* db) : db_(db), result_(RunKept(db, "BEGIN")) {}

SqliteReadTransaction::~SqliteReadTransaction() {
  // Only a transaction that began is ended, and it is rolled back since a read keeps nothing.
  if (result_ == SQLITE_OK) RunKept(db_, "ROLLBACK");
}

SqliteWriteTransaction::SqliteWriteTransaction(sqlite3* db)
    : db_(db), result_(RunKept(db, "BEGIN IMMEDIATE")), open_(result_ == SQLITE_OK) {}

SqliteWriteTransaction::~SqliteWriteTransaction() {
  if (open_) RunKept(db_, "ROLLBACK");
}

int SqliteWriteTransaction::Commit() {
  const int result = RunKept(db_, "COMMIT");
  // After a failed COMMIT open_ stays true, so the destructor still rolls back.
  if (result == SQLITE_OK) open_ = false;
  return result;
}

}  // namespace zrsched
