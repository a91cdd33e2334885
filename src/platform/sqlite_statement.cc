/*
 * Thin owners of SQLite statements and transactions. A statement keeps the result of its
 * preparation, so after a failed one the bind calls do nothing and the error shows at Step.
 * Transactions roll back on destruction unless committed.
 */
#include "platform/sqlite_statement.h"

namespace zrsched {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  result_ = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  statement_.reset(statement);
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
  if (Ready()) sqlite3_bind_int64(statement_.get(), index, value);
  return *this;
}

SqliteStatement& SqliteStatement::BindText(int index, std::string_view text) {
  if (Ready()) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call.
    sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const void* data, size_t size) {
  // A null pointer would bind NULL; an empty value is a zero-length blob.
  static const char kEmpty = 0;
  if (Ready()) sqlite3_bind_blob64(statement_.get(), index, size ? data : &kEmpty, size, SQLITE_TRANSIENT);
  return *this;
}

int SqliteStatement::Step() {
  // A failed preparation answers its own code; one that reported success but is not Ready answers
  // SQLITE_ERROR, so Step never reports success without a statement.
  if (!Ready()) return result_ == SQLITE_OK ? SQLITE_ERROR : result_;
  return sqlite3_step(statement_.get());
}

int SqliteStatement::Run() {
  int result;
  while ((result = Step()) == SQLITE_ROW) {
  }
  return result;
}

int64_t SqliteStatement::ColumnInt(int column) const { return sqlite3_column_int64(statement_.get(), column); }

std::string_view SqliteStatement::ColumnText(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
  // A NULL column yields an empty view. The view points into SQLite's memory, which lasts until
  // the next Step or a conversion of the column.
  return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement_.get(), column)))
              : std::string_view();
}

std::string_view SqliteStatement::ColumnBlob(int column) const {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_.get(), column));
  return data ? std::string_view(data, static_cast<size_t>(sqlite3_column_bytes(statement_.get(), column)))
              : std::string_view();
}

SqliteReadTransaction::SqliteReadTransaction(sqlite3* db)
    : db_(db), result_(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr)) {}

SqliteReadTransaction::~SqliteReadTransaction() {
  if (result_ == SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// BEGIN IMMEDIATE takes the write lock at the start rather than at the first write.
SqliteWriteTransaction::SqliteWriteTransaction(sqlite3* db)
    : db_(db), result_(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)), open_(result_ == SQLITE_OK) {}

SqliteWriteTransaction::~SqliteWriteTransaction() {
  if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int SqliteWriteTransaction::Commit() {
  // A failed COMMIT leaves open_ set, so the destructor still rolls back.
  int result = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (result == SQLITE_OK) open_ = false;
  return result;
}

}  // namespace zrsched
