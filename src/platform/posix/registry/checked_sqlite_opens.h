#pragma once

// SQLite opens a hive, its write-ahead log (-wal), its shared index (-shm)
// and the folder that holds them by name, in folders that members of the
// scheduler group may write. While a CheckedSqliteOpens lives on a thread,
// each of those opens on that thread is made as the stand-ins open their
// state files (state_open.h): without following a link, without waiting,
// and refused unless the descriptor shows a trusted regular file with one
// name, or a trusted folder. So the file SQLite reads and writes is the
// file that was checked, whatever is put under its name in between.

namespace zrsched {

class CheckedSqliteOpens {
 public:
  CheckedSqliteOpens();
  ~CheckedSqliteOpens();
  CheckedSqliteOpens(const CheckedSqliteOpens&) = delete;
  CheckedSqliteOpens& operator=(const CheckedSqliteOpens&) = delete;

  // Whether an open was refused since this began.
  bool Refused() const;

 private:
  bool outer_active_;
};

}  // namespace zrsched
