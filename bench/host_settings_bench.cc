// Host settings on the registry stand-in, the scrambler alone, and LogEvent,
// in a state directory of their own.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/scrambler.h"
#include "zrsched/frame.h"
#include "zrsched/host_settings.h"

namespace {

// A fresh state directory for the whole run, removed at the end.
class BenchStateDir {
 public:
  BenchStateDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zrsched-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    setenv("ZRSCHED_STATE_DIR", path_.c_str(), 1);
  }
  ~BenchStateDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

BenchStateDir& State() {
  static BenchStateDir state;
  return state;
}

void BM_GetNumberSetting(benchmark::State& state) {
  State();
  Interface_SetMailPort(2525);
  for (auto _ : state) benchmark::DoNotOptimize(Interface_GetMailPort());
}
BENCHMARK(BM_GetNumberSetting);

// Baseline: what every getter paid when each call had a connection of its
// own: open the hive's database, read one value, close it again.
void BM_FreshConnectionPerRead(benchmark::State& state) {
  const std::string hive = State().path() + "/registry/machine.db";
  Interface_SetMailPort(2525);
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(hive.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT data FROM vals WHERE name = 'MailPort'", -1, &query, nullptr);
    benchmark::DoNotOptimize(sqlite3_step(query));
    sqlite3_finalize(query);
    sqlite3_close(db);
  }
}
BENCHMARK(BM_FreshConnectionPerRead);

void BM_SetNumberSetting(benchmark::State& state) {
  State();
  DWORD port = 0;
  for (auto _ : state) Interface_SetMailPort(++port);
}
BENCHMARK(BM_SetNumberSetting);

void BM_GetScrambledSetting(benchmark::State& state) {
  State();
  Interface_SetMailPassword("a-password-of-some-length");
  for (auto _ : state) benchmark::DoNotOptimize(Interface_GetMailPassword());
}
BENCHMARK(BM_GetScrambledSetting);

void BM_ScrambleAndUnscramble(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), 'a');
  std::string varied = text;
  for (size_t i = 0; i < varied.size(); ++i) varied[i] = static_cast<char>('!' + i % 90);
  char scrambled[1024];
  char plain[1024];
  for (auto _ : state) {
    zrsched::ScrambleText(varied.c_str(), scrambled, sizeof scrambled);
    benchmark::DoNotOptimize(zrsched::UnscrambleText(scrambled, plain, sizeof plain));
  }
}
BENCHMARK(BM_ScrambleAndUnscramble)->Arg(16)->Arg(255);

// Each entry reads "LogOnlyErrors" from the registry and sends one datagram.
void BM_LogEvent(benchmark::State& state) {
  const std::string socket_path = State().path() + "/log.sock";
  int listener = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
  setenv("ZRSCHED_SYSLOG_SOCKET", socket_path.c_str(), 1);
  char drain[16384];
  for (auto _ : state) {
    LogEvent(EVENTLOG_INFORMATION_TYPE, 101, "T1", nullptr, nullptr);
    recv(listener, drain, sizeof drain, MSG_DONTWAIT);
  }
  unsetenv("ZRSCHED_SYSLOG_SOCKET");
  close(listener);
  unlink(socket_path.c_str());
}
BENCHMARK(BM_LogEvent);

}  // namespace

BENCHMARK_MAIN();
