// The store's operations on settings files of 10, 1,000 and 10,000 tasks,
// side by side with an SQLite baseline doing the same work: one table with
// a row per task and the same fields, one transaction per operation, WAL
// journal, synchronous=FULL.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <random>

#include "store/last_run/journal.h"
#include "store_fixtures.h"

namespace {

using namespace store_bench;

void BM_Store_InsertTask(benchmark::State& state) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  CTaskConfig task = SampleTask(0);
  for (auto _ : state) {
    const unsigned int id = ConfigInsertTask(task);
    state.PauseTiming();
    ConfigDeleteTask(id);
    state.ResumeTiming();
  }
  (void)store;
}

// A warm read: a task this process read before, as the service reads the
// tasks it read on its last pass.
void BM_Store_ReadTask(benchmark::State& state) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  ReadEveryTask(store);
  std::mt19937 random(1);
  for (auto _ : state) {
    CTaskConfig task;
    if (ConfigReadTask(store.Pick(random), task) != 0) state.SkipWithError("read failed");
  }
}

// Reads while the last-run journal holds writes not yet synced into the
// file, which every read checks: as many as it holds before it starts
// again.
void BM_Store_ReadTaskAfterWrites(benchmark::State& state) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  ReadEveryTask(store);
  std::mt19937 random(5);
  CTaskConfig written = SampleTask(4);
  for (size_t i = 0; i + 1 < zrsched::kJournalSlots; ++i) {
    written.LastRunTime = written.LastRunTime.GetTime() + 1;
    if (ConfigWriteTaskLRI(store.Pick(random), written) != 0) state.SkipWithError("write failed");
  }
  for (auto _ : state) {
    CTaskConfig task;
    if (ConfigReadTask(store.Pick(random), task) != 0) state.SkipWithError("read failed");
  }
}

void BM_Store_ModifyTask(benchmark::State& state) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  std::mt19937 random(2);
  CTaskConfig task = SampleTask(1);
  int64_t iteration = 0;
  for (auto _ : state) {
    Rename(task, ++iteration);
    if (ConfigModifyTask(store.Pick(random), task) != 0) state.SkipWithError("modify failed");
  }
}

void BM_Store_DeleteTask(benchmark::State& state) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  std::mt19937 random(3);
  CTaskConfig task = SampleTask(2);
  for (auto _ : state) {
    const size_t index = random() % store.ids().size();
    if (ConfigDeleteTask(store.ids()[index]) != 0) state.SkipWithError("delete failed");
    state.PauseTiming();
    store.ids()[index] = ConfigInsertTask(task);
    ConfigWriteTaskLRI(store.ids()[index], task);
    state.ResumeTiming();
  }
}

void BM_Store_GetAllTaskIDs(benchmark::State& state) {
  Store(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    LONG* ids = ConfigGetAllTaskIDs();
    if (!ids) state.SkipWithError("list failed");
    ConfigRemoveAllIDs(ids);
  }
}

void BM_Store_WriteTaskLRI(benchmark::State& state) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  std::mt19937 random(4);
  CTaskConfig task = SampleTask(3);
  for (auto _ : state) {
    task.LastRunTime = task.LastRunTime.GetTime() + 1;
    if (ConfigWriteTaskLRI(store.Pick(random), task) != 0) state.SkipWithError("write failed");
  }
}

void BM_Sqlite_InsertTask(benchmark::State& state) {
  SqliteWithTasks& db = Sqlite(static_cast<int>(state.range(0)));
  CTaskConfig task = SampleTask(0);
  for (auto _ : state) {
    const int id = db.Insert(task);
    state.PauseTiming();
    db.Delete(id);
    state.ResumeTiming();
  }
}

void BM_Sqlite_ReadTask(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SqliteWithTasks& db = Sqlite(n);
  db.ForEachTask([](const CTaskConfig&) {});
  std::mt19937 random(1);
  for (auto _ : state) {
    CTaskConfig task;
    db.Read(static_cast<int>(random() % n) + 1, task);
  }
}

void BM_Sqlite_ModifyTask(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SqliteWithTasks& db = Sqlite(n);
  std::mt19937 random(2);
  CTaskConfig task = SampleTask(1);
  int64_t iteration = 0;
  for (auto _ : state) {
    Rename(task, ++iteration);
    db.Modify(static_cast<int>(random() % n) + 1, task);
  }
}

void BM_Sqlite_DeleteTask(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SqliteWithTasks& db = Sqlite(n);
  std::mt19937 random(3);
  CTaskConfig task = SampleTask(2);
  for (auto _ : state) {
    const int id = static_cast<int>(random() % n) + 1;
    db.Delete(id);
    state.PauseTiming();
    db.InsertAs(id, task);
    state.ResumeTiming();
  }
}

void BM_Sqlite_GetAllTaskIDs(benchmark::State& state) {
  SqliteWithTasks& db = Sqlite(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(db.List());
}

void BM_Sqlite_WriteTaskLRI(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SqliteWithTasks& db = Sqlite(n);
  std::mt19937 random(4);
  CTaskConfig task = SampleTask(3);
  for (auto _ : state) {
    task.LastRunTime = task.LastRunTime.GetTime() + 1;
    db.WriteLastRun(static_cast<int>(random() % n) + 1, task);
  }
}

// What a read answered from what the process keeps pays to know that it
// still holds, so that a program that changed or replaced either file
// without the library, or holds the settings file, is seen: a look at each
// file's path, and a lock on the settings file, through a descriptor kept
// open, taken and let go. A floor to compare the warm read with.
void BM_Floor_PerCallChecks(benchmark::State& state) {
  StoreWithTasks& store = Store(10);
  const std::string settings = (store.root() / "Config" / "ZrSched.par").string();
  const std::string last_run = (store.root() / "Config" / "LastRun.dat").string();
  const int fd = open(settings.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) state.SkipWithError("open failed");
  struct stat status;
  for (auto _ : state) {
    lstat(settings.c_str(), &status);
    lstat(last_run.c_str(), &status);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) state.SkipWithError("the file is held");
    flock(fd, LOCK_UN);
  }
  close(fd);
}
BENCHMARK(BM_Floor_PerCallChecks)->Unit(benchmark::kMicrosecond);

// The warm-up keeps one-time work out of the timings: a process's first
// session on a file checks the trees it changes and reads what it touches.
// Both it and the timed run count CPU time, a small part of a write's time
// (the rest waits for the disk): short ones keep the whole run short.
#define STORE_BENCHMARK(name)                                                                  \
  BENCHMARK(name)->Arg(10)->Arg(1000)->Arg(10000)->MinWarmUpTime(0.1)->MinTime(0.2)->Unit( \
      benchmark::kMicrosecond)
// Reads warm up by reading every task first, once per run of the
// benchmark: a fixed count of iterations runs it once.
#define READ_BENCHMARK(name) \
  BENCHMARK(name)->Arg(10)->Arg(1000)->Arg(10000)->Iterations(3000)->Unit(benchmark::kMicrosecond)

STORE_BENCHMARK(BM_Store_InsertTask);
STORE_BENCHMARK(BM_Sqlite_InsertTask);
READ_BENCHMARK(BM_Store_ReadTask);
READ_BENCHMARK(BM_Sqlite_ReadTask);
READ_BENCHMARK(BM_Store_ReadTaskAfterWrites);
STORE_BENCHMARK(BM_Store_ModifyTask);
STORE_BENCHMARK(BM_Sqlite_ModifyTask);
STORE_BENCHMARK(BM_Store_DeleteTask);
STORE_BENCHMARK(BM_Sqlite_DeleteTask);
STORE_BENCHMARK(BM_Store_GetAllTaskIDs);
STORE_BENCHMARK(BM_Sqlite_GetAllTaskIDs);
STORE_BENCHMARK(BM_Store_WriteTaskLRI);
STORE_BENCHMARK(BM_Sqlite_WriteTaskLRI);

}  // namespace

BENCHMARK_MAIN();
