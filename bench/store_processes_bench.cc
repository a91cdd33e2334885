// The store as the scheduler's programs meet it: the service and the
// configuration program are different processes, so a read usually comes
// right after another process changed the file, and a program's first
// operation finds nothing of earlier sessions in memory. Side by side with
// SQLite doing the same from a fresh connection and after another
// connection's commit, at 10, 1,000 and 10,000 tasks.
//
// A fresh process is this program started again with "--fresh": it does
// one operation and prints what it cost (wall and CPU nanoseconds).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "store/cache/tasks.h"
#include "store_fixtures.h"

extern char** environ;

namespace {

using namespace store_bench;

constexpr char kFreshFlag[] = "--fresh";

int64_t CpuNow() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

struct Cost {
  int64_t wall_ns = 0;
  int64_t cpu_ns = 0;
};

Cost Measure(const std::function<void()>& work) {
  const auto wall = std::chrono::steady_clock::now();
  const int64_t cpu = CpuNow();
  work();
  return {std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wall).count(),
          CpuNow() - cpu};
}

// The one operation of a fresh process: kind, where, and a task number.
int RunFresh(const std::string& kind, const std::string& where, int id) {
  Cost cost;
  bool ok = true;
  CTaskConfig task = SampleTask(id);
  Rename(task, CpuNow());
  if (kind.starts_with("store-")) {
    SelectRoot(where);
    cost = Measure([&] {
      if (kind == "store-read") ok = ConfigReadTask(id, task) == 0;
      if (kind == "store-insert") ok = ConfigInsertTask(task) == static_cast<unsigned>(id);
      if (kind == "store-modify") ok = ConfigModifyTask(id, task) == 0;
    });
  } else {
    cost = Measure([&] {
      SqliteWithTasks db(where, id);
      if (kind == "sqlite-read") db.Read(id, task);
      if (kind == "sqlite-insert") db.Insert(task);
      if (kind == "sqlite-modify") db.Modify(id, task);
    });
  }
  std::printf("%lld %lld\n", static_cast<long long>(cost.wall_ns), static_cast<long long>(cost.cpu_ns));
  return ok ? 0 : 1;
}

// This program's file, found once: a profiler that runs the program
// answers for the link but not for an exec of it.
const std::string& ThisProgram() {
  static const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  return program;
}

// Runs this program again for one fresh operation and reads its cost.
Cost Fresh(const std::string& kind, const std::string& where, int id) {
  int out[2];
  if (pipe(out) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string id_text = std::to_string(id);
  std::vector<char*> argv = {const_cast<char*>(ThisProgram().c_str()), const_cast<char*>(kFreshFlag),
                             const_cast<char*>(kind.c_str()), const_cast<char*>(where.c_str()),
                             const_cast<char*>(id_text.c_str()), nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, ThisProgram().c_str(), &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  char text[64] = {};
  const ssize_t got = read(out[0], text, sizeof text - 1);
  close(out[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || status != 0 || got <= 0) std::abort();
  long long wall = 0, cpu = 0;
  if (std::sscanf(text, "%lld %lld", &wall, &cpu) != 2) std::abort();
  return {wall, cpu};
}

// Reports fresh-process costs: wall time as the iteration's, CPU time as
// a counter.
void Report(benchmark::State& state, const Cost& cost, int64_t* cpu_total) {
  state.SetIterationTime(static_cast<double>(cost.wall_ns) / 1e9);
  *cpu_total += cost.cpu_ns;
}

void FinishCpu(benchmark::State& state, int64_t cpu_total) {
  state.counters["cpu_us"] = benchmark::Counter(static_cast<double>(cpu_total) / 1e3, benchmark::Counter::kAvgIterations);
}

void BM_Store_FirstRead(benchmark::State& state) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  std::mt19937 random(5);
  int64_t cpu = 0;
  for (auto _ : state) Report(state, Fresh("store-read", store.root(), static_cast<int>(store.Pick(random))), &cpu);
  FinishCpu(state, cpu);
}

void BM_Sqlite_FirstRead(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SqliteWithTasks& db = Sqlite(n);
  std::mt19937 random(5);
  int64_t cpu = 0;
  for (auto _ : state) Report(state, Fresh("sqlite-read", db.path(), static_cast<int>(random() % n) + 1), &cpu);
  FinishCpu(state, cpu);
}

void BM_Store_FirstInsert(benchmark::State& state) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  int64_t cpu = 0;
  for (auto _ : state) {
    const unsigned int id = store.NextId();
    Report(state, Fresh("store-insert", store.root(), static_cast<int>(id)), &cpu);
    ConfigDeleteTask(id);
  }
  FinishCpu(state, cpu);
}

void BM_Sqlite_FirstInsert(benchmark::State& state) {
  SqliteWithTasks& db = Sqlite(static_cast<int>(state.range(0)));
  int64_t cpu = 0;
  for (auto _ : state) {
    const int id = db.next_id();
    Report(state, Fresh("sqlite-insert", db.path(), id), &cpu);
    db.Delete(id);
  }
  FinishCpu(state, cpu);
}

// Two different tasks out of 1 to n: the one another process changes and
// the one this process then reads.
std::pair<int, int> ChangedAndRead(std::mt19937& random, int n) {
  const int changed = static_cast<int>(random() % n) + 1;
  const int read = static_cast<int>((changed + random() % (n - 1)) % n) + 1;
  return {changed, read};
}

// Another process (a fresh one, as the configuration program is) changes
// one task; this one, which read every task before, then reads another.
void BM_Store_ReadAfterAnotherProcessChanged(benchmark::State& state) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  ReadEveryTask(store);
  std::mt19937 random(6);
  for (auto _ : state) {
    state.PauseTiming();
    const auto [changed, read] = ChangedAndRead(random, static_cast<int>(store.ids().size()));
    Fresh("store-modify", store.root(), static_cast<int>(store.ids()[changed - 1]));
    state.ResumeTiming();
    CTaskConfig task;
    if (ConfigReadTask(store.ids()[read - 1], task) != 0) state.SkipWithError("read failed");
  }
}

void BM_Sqlite_ReadAfterAnotherProcessChanged(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SqliteWithTasks& db = Sqlite(n);
  db.ForEachTask([](const CTaskConfig&) {});
  std::mt19937 random(6);
  for (auto _ : state) {
    state.PauseTiming();
    const auto [changed, read] = ChangedAndRead(random, n);
    Fresh("sqlite-modify", db.path(), changed);
    state.ResumeTiming();
    CTaskConfig task;
    db.Read(read, task);
  }
}

// The scheduler service's pass each time it wakes, right after another
// process changed one task: list the tasks, read each, and ask the engine
// when it is next due. The untimed first pass leaves this process as the
// service is between passes, having read every task on the last one.
int64_t StorePass() {
  int64_t waits = 0;
  LONG* ids = ConfigGetAllTaskIDs();
  if (!ids) std::abort();
  for (const LONG* id = ids; *id != 0; ++id) {
    CTaskConfig task;
    if (ConfigReadTask(static_cast<unsigned int>(*id), task) != 0) std::abort();
    waits += WaitOf(task);
  }
  ConfigRemoveAllIDs(ids);
  return waits;
}

// The memory this process holds now, in MiB: what the service would hold
// after its passes, when nothing before them used more.
double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void BM_Store_ServicePass(benchmark::State& state) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  std::mt19937 random(7);
  StorePass();
  for (auto _ : state) {
    state.PauseTiming();
    Fresh("store-modify", store.root(), static_cast<int>(store.Pick(random)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(StorePass());
  }
  state.counters["resident_mib"] = ResidentMiB();
  state.counters["kept_bytes_per_task"] =
      static_cast<double>(zrsched::ProcessTaskCache().Bytes()) / static_cast<double>(store.ids().size());
}

// The same pass on SQLite: every row in one transaction, each built into a
// CTaskConfig and given to the engine.
int64_t SqlitePass(SqliteWithTasks& db) {
  int64_t waits = 0;
  db.ForEachTask([&](const CTaskConfig& task) { waits += WaitOf(task); });
  return waits;
}

void BM_Sqlite_ServicePass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SqliteWithTasks& db = Sqlite(n);
  std::mt19937 random(7);
  SqlitePass(db);
  for (auto _ : state) {
    state.PauseTiming();
    Fresh("sqlite-modify", db.path(), static_cast<int>(random() % n) + 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(SqlitePass(db));
  }
}

#define FRESH_BENCHMARK(name) \
  BENCHMARK(name)->Arg(10)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond)
#define CHANGED_BENCHMARK(name) \
  BENCHMARK(name)->Arg(10)->Arg(1000)->Arg(10000)->Iterations(60)->Unit(benchmark::kMicrosecond)
// A pass at 10,000 tasks takes about a second: a few of them suffice.
#define PASS_BENCHMARK(name)                                                   \
  BENCHMARK(name)->Arg(1000)->Iterations(10)->Unit(benchmark::kMillisecond); \
  BENCHMARK(name)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)

FRESH_BENCHMARK(BM_Store_FirstRead);
FRESH_BENCHMARK(BM_Sqlite_FirstRead);
FRESH_BENCHMARK(BM_Store_FirstInsert);
FRESH_BENCHMARK(BM_Sqlite_FirstInsert);
CHANGED_BENCHMARK(BM_Store_ReadAfterAnotherProcessChanged);
CHANGED_BENCHMARK(BM_Sqlite_ReadAfterAnotherProcessChanged);
PASS_BENCHMARK(BM_Store_ServicePass);
PASS_BENCHMARK(BM_Sqlite_ServicePass);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], kFreshFlag) == 0) return RunFresh(argv[2], argv[3], std::atoi(argv[4]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
