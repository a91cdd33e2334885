#pragma once

// What the store benchmarks share: settings files of n tasks made once per
// size and run, and the SQLite baseline holding the same tasks as rows of
// one table, one transaction per operation, WAL journal, synchronous=FULL.

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/globals.h"
#include "zrsched/config_store.h"

namespace store_bench {

namespace fs = std::filesystem;

inline CTaskConfig SampleTask(int i) {
  strListDate holidays;
  holidays.AddTail("25/12/2026");
  CTaskConfig task("Task number " + std::to_string(i), 0, "/usr/bin/backup", "--all --quiet", "/var/tmp", 0, 1,
                   "05/03/2026 14:30:00", FREQUENCE(0, 0, repeter_jour(1, 0, 0, 0), repeter_mois(0)), "svc",
                   "DOMAIN", "secret", 1, 1, 0, 0, 0, 0, 0, "", EXCLUSIONS(ne_pas_entre(), semaine(), holidays), 1,
                   0);
  task.LastRunTime = 1700000000 + i;
  task.LastRunValue = 0;
  return task;
}

inline fs::path NewDirectory(const char* name) {
  std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

// Points the store at the settings files under root.
inline void SelectRoot(const fs::path& root) {
  g_szZEDORIR = CString(root.string()) + "\\Config\\ZrSched.par";
  g_sLastRunDat = CString(root.string()) + "\\Config\\LastRun.dat";
}

// A scheduler root holding n tasks, each with a last-run record; made once
// per size and kept for the whole run. When ZRSCHED_BENCH_FIXTURES names a
// folder, the files are also kept there for later runs, which copy them
// instead of making them again (remove the folder when the store's format
// changes).
class StoreWithTasks {
 public:
  explicit StoreWithTasks(int n) : root_(NewDirectory("zrsched-store-bench")) {
    fs::create_directory(root_ / "Config");
    Select();
    for (int i = 1; i <= n; ++i) ids_.push_back(static_cast<unsigned int>(i));
    next_id_ = static_cast<unsigned int>(n) + 1;
    if (!CopyKeptFiles(n)) {
      InsertWithoutSync(n);
      WriteLastRunFile();
      KeepFiles(n);
    }
    // What the setup left unsynced reaches the disk now, not in the first
    // timed operation's sync.
    sync();
  }
  ~StoreWithTasks() { fs::remove_all(root_); }

  void Select() const { SelectRoot(root_); }
  const fs::path& root() const { return root_; }
  unsigned int Pick(std::mt19937& random) const { return ids_[random() % ids_.size()]; }
  // The number the next insert takes: the counter only grows.
  unsigned int NextId() { return next_id_++; }
  std::vector<unsigned int>& ids() { return ids_; }

 private:
  // The tasks are inserted by a child process that skips syncing, which
  // the compound file reads once per process: the timed operations here
  // sync as they do in use. A fresh file numbers them 1 to n.
  static void InsertWithoutSync(int n) {
    const pid_t child = fork();
    if (child == 0) {
      setenv("ZRSCHED_NO_FSYNC", "1", 1);
      for (int i = 0; i < n; ++i) {
        CTaskConfig task = SampleTask(i);
        if (ConfigInsertTask(task) != static_cast<unsigned int>(i + 1)) _exit(1);
      }
      _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || status != 0) std::abort();
  }

  static constexpr const char* kStoreFiles[] = {"ZrSched.par", "LastRun.dat"};

  static fs::path KeptFolder(int n) {
    const char* folder = getenv("ZRSCHED_BENCH_FIXTURES");
    return folder && *folder ? fs::path(folder) / ("tasks-" + std::to_string(n)) : fs::path();
  }

  // The files of an earlier run, when it kept them whole.
  bool CopyKeptFiles(int n) const {
    const fs::path kept = KeptFolder(n);
    if (kept.empty() || !fs::exists(kept / "complete")) return false;
    for (const char* name : kStoreFiles) fs::copy_file(kept / name, root_ / "Config" / name);
    return true;
  }

  // Keeps the files for later runs; the mark of a whole copy comes last.
  void KeepFiles(int n) const {
    const fs::path kept = KeptFolder(n);
    if (kept.empty()) return;
    fs::create_directories(kept);
    for (const char* name : kStoreFiles) {
      fs::copy_file(root_ / "Config" / name, kept / name, fs::copy_options::overwrite_existing);
    }
    std::ofstream(kept / "complete");
  }

  // Written directly: one rewrite per record would take long at 10,000.
  void WriteLastRunFile() const {
    std::ofstream out(root_ / "Config" / "LastRun.dat", std::ios::binary);
    for (const unsigned int id : ids_) {
      const int32_t record[3] = {static_cast<int32_t>(id), 1700000000, 0};
      out.write(reinterpret_cast<const char*>(record), sizeof record);
    }
  }

  fs::path root_;
  std::vector<unsigned int> ids_;
  unsigned int next_id_ = 1;
};

inline StoreWithTasks& Store(int n) {
  static std::map<int, std::unique_ptr<StoreWithTasks>> stores;
  auto& store = stores[n];
  if (!store) store = std::make_unique<StoreWithTasks>(n);
  store->Select();
  return *store;
}

// Reads every task once, as the scheduler service does on each pass, so
// that later reads are of tasks this process read before.
inline void ReadEveryTask(StoreWithTasks& store) {
  for (const unsigned int id : store.ids()) {
    CTaskConfig task;
    if (ConfigReadTask(id, task) != 0) std::abort();
  }
}

// What the service asks the engine of each task it read: how long until
// the task is next due. The moment asked about is fixed, so that every run
// times the same searches.
inline int WaitOf(const CTaskConfig& task) {
  static const CTime now(2026, 12, 13, 12, 0, 0);
  return task.GetAddedFreeTime(static_cast<int>(task.Freq.GetFreqType()), now);
}

// Each modify changes the task: SQLite writes nothing for an update that
// leaves a row as it was, so equal data would time no work on its side.
inline void Rename(CTaskConfig& task, int64_t iteration) { task.SetName("Renamed task " + std::to_string(iteration)); }

// The SQLite baseline: the same tasks as rows of one table.
class SqliteWithTasks {
 public:
  // A new database of n tasks, removed with the object.
  explicit SqliteWithTasks(int n) : dir_(NewDirectory("zrsched-sqlite-bench")) {
    Connect(dir_ / "tasks.db");
    Exec("PRAGMA journal_mode=WAL");
    Exec("CREATE TABLE tasks(id INTEGER PRIMARY KEY, name TEXT, is_script INT, path TEXT, arg_line TEXT, dir TEXT,"
         " is_interactive INT, is_active INT, date_hour TEXT, freq BLOB, hours BLOB, week BLOB, fetes TEXT,"
         " global_holidays INT, curr_session INT, wnd_mode INT, lance INT, wait_time INT, spec_user TEXT,"
         " spec_dom TEXT, spec_pass TEXT, script_rap INT, script_type_rap INT, script_mode_rap INT,"
         " script_name TEXT, screen_saver INT, last_run_time INT, last_run_value INT)");
    PrepareStatements();
    CTaskConfig task = SampleTask(0);
    Exec("BEGIN");
    for (int i = 1; i <= n; ++i) WriteTask(insert_, task, i);
    Exec("COMMIT");
    next_id_ = n + 1;
  }
  // A new connection to the database at path, as another process opens it;
  // next_id is the number its next insert takes.
  SqliteWithTasks(const fs::path& path, int next_id) : next_id_(next_id) {
    Connect(path);
    PrepareStatements();
  }
  SqliteWithTasks(const SqliteWithTasks&) = delete;
  SqliteWithTasks& operator=(const SqliteWithTasks&) = delete;
  ~SqliteWithTasks() {
    for (sqlite3_stmt* statement : {insert_, update_, select_, select_all_, delete_, list_, last_run_}) {
      sqlite3_finalize(statement);
    }
    sqlite3_close(db_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  fs::path path() const { return sqlite3_db_filename(db_, "main"); }
  int next_id() const { return next_id_; }

  int Insert(CTaskConfig& task) {
    InsertAs(next_id_, task);
    return next_id_++;
  }
  void InsertAs(int id, CTaskConfig& task) { InTransaction([&] { WriteTask(insert_, task, id); }); }
  void Modify(int id, CTaskConfig& task) { InTransaction([&] { WriteTask(update_, task, id); }); }
  void Delete(int id) {
    InTransaction([&] { Step(delete_, [&] { sqlite3_bind_int(delete_, 1, id); }); });
  }
  void Read(int id, CTaskConfig& task) {
    InTransaction([&] {
      sqlite3_bind_int(select_, 1, id);
      if (sqlite3_step(select_) == SQLITE_ROW) ReadRow(select_, task);
      sqlite3_reset(select_);
    });
  }
  // Every task, in one transaction, as a whole CTaskConfig each.
  template <typename Visit>
  void ForEachTask(Visit visit) {
    InTransaction([&] {
      while (sqlite3_step(select_all_) == SQLITE_ROW) {
        CTaskConfig task;
        ReadRow(select_all_, task);
        visit(task);
      }
      sqlite3_reset(select_all_);
    });
  }
  std::vector<int> List() {
    std::vector<int> ids;
    InTransaction([&] {
      while (sqlite3_step(list_) == SQLITE_ROW) ids.push_back(sqlite3_column_int(list_, 0));
      sqlite3_reset(list_);
    });
    return ids;
  }
  void WriteLastRun(int id, const CTaskConfig& task) {
    InTransaction([&] {
      Step(last_run_, [&] {
        sqlite3_bind_int(last_run_, 1, task.LastRunTime.GetTime());
        sqlite3_bind_int(last_run_, 2, task.LastRunValue);
        sqlite3_bind_int(last_run_, 3, id);
      });
    });
  }

 private:
  void Connect(const fs::path& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) std::abort();
    Exec("PRAGMA synchronous=FULL");
  }
  void PrepareStatements() {
    insert_ = Prepare(
        "INSERT INTO tasks(name, is_script, path, arg_line, dir, is_interactive, is_active, date_hour, freq, hours,"
        " week, fetes, global_holidays, curr_session, wnd_mode, lance, wait_time, spec_user, spec_dom, spec_pass,"
        " script_rap, script_type_rap, script_mode_rap, script_name, screen_saver, id)"
        " VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,?25,?26)");
    update_ = Prepare(
        "UPDATE tasks SET name=?1, is_script=?2, path=?3, arg_line=?4, dir=?5, is_interactive=?6, is_active=?7,"
        " date_hour=?8, freq=?9, hours=?10, week=?11, fetes=?12, global_holidays=?13, curr_session=?14,"
        " wnd_mode=?15, lance=?16, wait_time=?17, spec_user=?18, spec_dom=?19, spec_pass=?20, script_rap=?21,"
        " script_type_rap=?22, script_mode_rap=?23, script_name=?24, screen_saver=?25 WHERE id=?26");
    select_ = Prepare("SELECT * FROM tasks WHERE id=?1");
    select_all_ = Prepare("SELECT * FROM tasks");
    delete_ = Prepare("DELETE FROM tasks WHERE id=?1");
    list_ = Prepare("SELECT id FROM tasks");
    last_run_ = Prepare("UPDATE tasks SET last_run_time=?1, last_run_value=?2 WHERE id=?3");
  }
  // A baseline that fails quietly would time nothing: every call is checked.
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) std::abort();
    return statement;
  }
  template <typename Work>
  void InTransaction(Work work) {
    Exec("BEGIN");
    work();
    Exec("COMMIT");
  }
  template <typename Bind>
  void Step(sqlite3_stmt* statement, Bind bind) {
    bind();
    if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
    sqlite3_reset(statement);
  }
  void BindText(sqlite3_stmt* s, int column, const CString& text) {
    sqlite3_bind_text(s, column, text.GetString(), text.GetLength(), SQLITE_TRANSIENT);
  }
  static CString Text(sqlite3_stmt* s, int column) {
    const unsigned char* text = sqlite3_column_text(s, column);
    return text ? CString(reinterpret_cast<const char*>(text)) : CString();
  }
  static unsigned Number(sqlite3_stmt* s, int column) { return static_cast<unsigned>(sqlite3_column_int(s, column)); }
  template <typename Record>
  static Record Blob(sqlite3_stmt* s, int column) {
    Record record;
    if (sqlite3_column_bytes(s, column) != static_cast<int>(sizeof record)) std::abort();
    std::memcpy(static_cast<void*>(&record), sqlite3_column_blob(s, column), sizeof record);
    return record;
  }
  // A row of "SELECT *" as the store's read gives it: every field set.
  static void ReadRow(sqlite3_stmt* s, CTaskConfig& task) {
    task.SetName(Text(s, 1));
    task.SetIsScript(Number(s, 2));
    task.SetPath(Text(s, 3));
    task.SetArgLine(Text(s, 4));
    task.SetDir(Text(s, 5));
    task.SetIsInteractive(Number(s, 6));
    task.SetIsActive(Number(s, 7));
    task.SetDateHour(Text(s, 8));
    FREQUENCE freq = Blob<FREQUENCE>(s, 9);
    task.SetFreq(&freq);
    ne_pas_entre hours = Blob<ne_pas_entre>(s, 10);
    task.SetHours(&hours);
    semaine week = Blob<semaine>(s, 11);
    task.SetWeek(&week);
    task.SetFeteDate(Text(s, 12));
    task.SetGlobalHolidaysFlag(Number(s, 13));
    task.SetCurrSession(Number(s, 14));
    task.SetWndMode(Number(s, 15));
    task.SetLance(Number(s, 16));
    task.SetWaitTime(Number(s, 17));
    task.SetSpecUserName(Text(s, 18));
    task.SetSpecUserDom(Text(s, 19));
    task.SetSpecUserPass(Text(s, 20));
    task.SetScriptRap(Number(s, 21));
    task.SetScriptTypeRap(Number(s, 22));
    task.SetScriptModeRap(Number(s, 23));
    task.SetScriptName(Text(s, 24));
    task.SetScreenSaver(Number(s, 25));
    task.LastRunTime = sqlite3_column_int(s, 26);
    task.LastRunValue = sqlite3_column_int(s, 27);
  }
  void WriteTask(sqlite3_stmt* s, CTaskConfig& task, int id) {
    Step(s, [&] {
      CString fetes;
      task.GetFeteDate(fetes);
      BindText(s, 1, task.GetName());
      sqlite3_bind_int(s, 2, task.GetIsRob());
      BindText(s, 3, task.GetPath());
      BindText(s, 4, task.GetArgLine());
      BindText(s, 5, task.GetDir());
      sqlite3_bind_int(s, 6, task.GetIsInteractive());
      sqlite3_bind_int(s, 7, task.GetIsActive());
      BindText(s, 8, task.GetDateHour());
      sqlite3_bind_blob(s, 9, &task.GetFreq(), sizeof(FREQUENCE), SQLITE_TRANSIENT);
      sqlite3_bind_blob(s, 10, &task.GetExclus().Hours, sizeof(ne_pas_entre), SQLITE_TRANSIENT);
      sqlite3_bind_blob(s, 11, &task.GetExclus().Week, sizeof(semaine), SQLITE_TRANSIENT);
      BindText(s, 12, fetes);
      sqlite3_bind_int(s, 13, task.GetGlobalHolidaysFlag());
      sqlite3_bind_int(s, 14, task.GetCurrSession());
      sqlite3_bind_int(s, 15, task.GetWindMode());
      sqlite3_bind_int(s, 16, task.GetLanceTask());
      sqlite3_bind_int(s, 17, task.GetWaitFinish());
      BindText(s, 18, task.GetSpecUser());
      BindText(s, 19, task.GetSpecDom());
      BindText(s, 20, task.GetSpecPass());
      sqlite3_bind_int(s, 21, task.GetRap());
      sqlite3_bind_int(s, 22, task.GetTypeRap());
      sqlite3_bind_int(s, 23, task.GetModeRap());
      BindText(s, 24, task.GetScrName());
      sqlite3_bind_int(s, 25, task.GetScreenSaver());
      sqlite3_bind_int(s, 26, id);
    });
  }

  fs::path dir_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* select_all_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* list_ = nullptr;
  sqlite3_stmt* last_run_ = nullptr;
  int next_id_ = 1;
};

inline SqliteWithTasks& Sqlite(int n) {
  static std::map<int, std::unique_ptr<SqliteWithTasks>> databases;
  auto& database = databases[n];
  if (!database) database = std::make_unique<SqliteWithTasks>(n);
  return *database;
}

}  // namespace store_bench
