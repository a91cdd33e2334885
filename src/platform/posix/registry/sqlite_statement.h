#pragma once

// Small owners for SQLite connections, prepared statements and write
// transactions, so that each is finalised or rolled back on every path.
// Values always travel as bound parameters, never inside the SQL text.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace zrsched {

// Closes the connection with the statements it keeps.
struct SqliteCloser {
  void operator()(sqlite3* db) const;
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteCloser>;

// A statement is compiled once per connection and kept for the next use of
// the same text, ready and without bindings.
class SqliteStatement {
 public:
  // Prepares sql on db; Ready() tells whether that worked and Result() why not.
  SqliteStatement(sqlite3* db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool Ready() const { return statement_ != nullptr; }
  int Result() const { return result_; }

  // Parameters are numbered from 1.
  SqliteStatement& Bind(int index, int64_t value);
  SqliteStatement& BindText(int index, std::string_view text);
  SqliteStatement& BindBlob(int index, const void* data, size_t size);

  // SQLITE_ROW while rows come, then SQLITE_DONE, or an error code.
  int Step();
  // Runs the statement to its end: SQLITE_DONE or the error code.
  int Run();

  // Columns of the current row, numbered from 0.
  int64_t ColumnInt(int column) const;
  std::string_view ColumnText(int column) const;
  std::string_view ColumnBlob(int column) const;

 private:
  sqlite3* db_;
  const char* sql_;
  sqlite3_stmt* statement_ = nullptr;
  int result_ = SQLITE_OK;
};

// BEGIN on construction: the first read fixes the state that every later
// read of the transaction sees, so several reads agree with each other.
// Ended (nothing to keep) when it goes.
class SqliteReadTransaction {
 public:
  explicit SqliteReadTransaction(sqlite3* db);
  ~SqliteReadTransaction();
  SqliteReadTransaction(const SqliteReadTransaction&) = delete;
  SqliteReadTransaction& operator=(const SqliteReadTransaction&) = delete;

  // SQLITE_OK when the transaction began.
  int Result() const { return result_; }

 private:
  sqlite3* db_;
  int result_;
};

// BEGIN IMMEDIATE on construction: the write lock is taken at once, so two
// writers never deadlock upgrading read locks, and the busy timeout makes
// the later one wait. Rolled back unless Commit succeeds.
class SqliteWriteTransaction {
 public:
  explicit SqliteWriteTransaction(sqlite3* db);
  ~SqliteWriteTransaction();
  SqliteWriteTransaction(const SqliteWriteTransaction&) = delete;
  SqliteWriteTransaction& operator=(const SqliteWriteTransaction&) = delete;

  // SQLITE_OK when the transaction began.
  int Result() const { return result_; }
  int Commit();

 private:
  sqlite3* db_;
  int result_;
  bool open_;
};

}  // namespace zrsched
