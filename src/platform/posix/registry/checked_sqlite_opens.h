#pragma once

// SQLite opens a hive, its write-ahead log (-wal), its shared index (-shm)
// and the folder that holds them by name, in folders that members of the
// scheduler group may write. While a CheckedSqliteOpens lives on a thread,
// each of those opens on that thread is made as the stand-ins open their
// state files (state_open.h): in the folder reached by a walk that follows
// no planted link (state_path.h), without following a link, without waiting,
// and refused unless the descriptor shows a trusted regular file with one
// name, or a trusted folder. So the file SQLite reads and writes is the
// file that was checked, whatever is put under its name in between. The
// files SQLite removes (a hive's log and journal) are removed the same
// way, in the folder the walk reached, never through a folder swapped for
// a link.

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
