// How late the scheduler service starts a due task, and what it pays for a
// change at 10,000 tasks: a full pass (every task read and planned, as after
// any change another program made to the settings file), side by side with
// its parts (the reads alone) and with the pass of one task that a message
// from zrsched asks for. And the service's memory with those tasks, beside
// the library's own in an idle zrsched process.
//
// The change before each full pass is made by another process, fresh as
// zrsched is: this program started again with "--change-task", which
// renames one task and exits. It shares this process's state folder, as
// zrsched shares the service's.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "run_plan.h"
#include "store_fixtures.h"
#include "support/temp_state_dir.h"

namespace {

using namespace store_bench;

std::vector<unsigned> AllIds() {
  std::vector<unsigned> ids;
  LONG* list = ConfigGetAllTaskIDs();
  for (LONG* entry = list; entry != nullptr && *entry != 0; ++entry) ids.push_back(static_cast<unsigned>(*entry));
  ConfigRemoveAllIDs(list);
  return ids;
}

constexpr char kChangeFlag[] = "--change-task";

// What the process started with kChangeFlag does: renames task id of the
// store under root.
int ChangeTask(const char* root, unsigned id) {
  SelectRoot(root);
  CTaskConfig task = SampleTask(static_cast<int>(id));
  Rename(task, std::chrono::steady_clock::now().time_since_epoch().count());
  return ConfigModifyTask(id, task) == 0 ? 0 : 1;
}

// Starts the program args[0] with args, its output dropped.
pid_t Spawn(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stderr);
    freopen("/dev/null", "w", stdout);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Another process changes one task of store, picked with random.
void ChangeInAnotherProcess(StoreWithTasks& store, std::mt19937& random) {
  static const std::string self = fs::read_symlink("/proc/self/exe").string();
  const pid_t child = Spawn({self, kChangeFlag, store.root().string(), std::to_string(store.Pick(random))});
  int status = 0;
  if (waitpid(child, &status, 0) != child || status != 0) std::abort();
}

// Each timed pass comes after another process changed one task; an untimed
// first pass leaves this process as the service is between passes.
template <typename EachTask>
void PassesAfterChanges(benchmark::State& state, EachTask each_task) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  std::mt19937 random(3);
  const auto pass = [&] {
    for (unsigned id : AllIds()) each_task(id);
  };
  pass();
  for (auto _ : state) {
    state.PauseTiming();
    ChangeInAnotherProcess(store, random);
    state.ResumeTiming();
    pass();
  }
}

void BM_Service_ReadAllTasks(benchmark::State& state) {
  PassesAfterChanges(state, [](unsigned id) {
    CTaskConfig task;
    benchmark::DoNotOptimize(ConfigReadTask(id, task));
  });
}

void BM_Service_FullPass(benchmark::State& state) {
  const CTime now = CTime::GetCurrentTime();
  PassesAfterChanges(state, [now](unsigned id) {
    CTaskConfig task;
    ConfigReadTask(id, task);
    benchmark::DoNotOptimize(zrschedd::NextStart(task, now));
  });
}

void BM_Service_OneTaskPass(benchmark::State& state) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  std::mt19937 random(1);
  const CTime now = CTime::GetCurrentTime();
  for (auto _ : state) {
    CTaskConfig task;
    ConfigReadTask(store.Pick(random), task);
    benchmark::DoNotOptimize(zrschedd::NextStart(task, now));
  }
}

// The resident and peak memory of a process, in kB, from /proc.
std::pair<int64_t, int64_t> Memory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  int64_t rss = 0, peak = 0;
  for (std::string key; status >> key;) {
    if (key == "VmRSS:") status >> rss;
    if (key == "VmHWM:") status >> peak;
  }
  return {rss, peak};
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The service holding the tasks after its first pass (its status names the
// next task once the pass is done), and an idle zrsched beside it.
void BM_Service_Memory(benchmark::State& state) {
  StoreWithTasks& store = Store(static_cast<int>(state.range(0)));
  const TempStateDir state_dir;
  setenv("ZRSCHED_SYSLOG_SOCKET", (state_dir.path() + "/no-syslog").c_str(), 1);
  waitpid(Spawn({ZRSCHED_PROGRAM, "setup", "--root", store.root().string() + "/"}), nullptr, 0);
  for (auto _ : state) {
    const pid_t service = Spawn({ZRSCHED_SERVICE_PROGRAM});
    const pid_t idle = Spawn({ZRSCHED_PROGRAM, "queue", "watch", "3"});
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(120)) {
      std::ifstream status(state_dir.path() + "/zrschedd/status");
      std::string text((std::istreambuf_iterator<char>(status)), {});
      if (text.find("next_task 0") == std::string::npos && text.find("next_task") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    state.counters["first_pass_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto [service_rss, service_peak] = Memory(service);
    const auto [idle_rss, idle_peak] = Memory(idle);
    state.counters["service_rss_kB"] = static_cast<double>(service_rss);
    state.counters["service_peak_kB"] = static_cast<double>(service_peak);
    state.counters["idle_zrsched_rss_kB"] = static_cast<double>(idle_rss);
    Stop(service);
    Stop(idle);
  }
}

std::string InSeconds(int seconds) {
  const time_t when = time(nullptr) + seconds;
  struct tm fields {};
  localtime_r(&when, &fields);
  char text[32];
  strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &fields);
  return text;
}

// How long after its time a due task starts: a task every second, started
// by the service for a few seconds, writes the time it started. The delay
// counts the start of /bin/sh and date, as a task's own start would.
void BM_Service_StartDelay(benchmark::State& state) {
  const fs::path work = NewDirectory("zrsched-service-delay");
  const TempStateDir state_dir;
  setenv("ZRSCHED_SYSLOG_SOCKET", (work / "no-syslog").c_str(), 1);
  const std::string marker = (work / "runs").string();
  waitpid(Spawn({ZRSCHED_PROGRAM, "setup", "--root", (work / "root").string() + "/"}), nullptr, 0);
  waitpid(Spawn({ZRSCHED_PROGRAM, "task", "add", "--path", "/bin/sh", "--args", "-c 'date +%s.%N >> " + marker + "'",
                 "--start", InSeconds(2), "--every", "1s", "--exclude-days", "none"}),
          nullptr, 0);
  for (auto _ : state) {
    const pid_t service = Spawn({ZRSCHED_SERVICE_PROGRAM});
    std::this_thread::sleep_for(std::chrono::seconds(state.range(0) + 2));
    Stop(service);
  }
  std::ifstream runs(marker);
  double sum = 0, worst = 0;
  int count = 0;
  for (double at = 0; runs >> at; ++count) {
    const double delay = at - std::floor(at);
    sum += delay;
    worst = std::max(worst, delay);
  }
  state.counters["runs"] = count;
  state.counters["mean_delay_s"] = count > 0 ? sum / count : 0;
  state.counters["max_delay_s"] = worst;
  fs::remove_all(work);
}

}  // namespace

BENCHMARK(BM_Service_StartDelay)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Service_ReadAllTasks)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Service_FullPass)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Service_OneTaskPass)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Service_Memory)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], kChangeFlag) == 0) {
    return ChangeTask(argv[2], static_cast<unsigned>(std::stoul(argv[3])));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
