// The compound file at 10, 1,000 and 10,000 task-like storages (each a
// storage with 25 small streams and three sub-storages of 10 streams, below
// a "Tasks" storage, as the store lays them out): open + read one storage +
// release; open + destroy + rewrite one storage + release; enumerate the
// parent. Syncing is switched off (ZRSCHED_NO_FSYNC=1) so that the figures
// show the component's own work, not the disk's.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "platform/com_ptr.h"
#include "platform/structured_storage.h"

namespace {

// Widens each byte to one UTF-16 unit, so only ASCII names and paths come through unchanged.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Any failed call ends the whole process, printing the call's name and the HRESULT in hex, so no
// timing goes on over a half-built or half-read file.
void Check(HRESULT result, const char* what) {
  if (FAILED(result)) {
    std::fprintf(stderr, "%s failed: %08x\n", what, static_cast<unsigned>(result));
    std::abort();
  }
}

void PutStream(IStorage* storage, const std::string& name, const std::string& value) {
  ComPtr<IStream> stream;
  Check(storage->CreateStream(Wide(name).c_str(), 0x1012, 0, 0, stream.Receive()), "CreateStream");
  Check(stream->Write(value.data(), static_cast<ULONG>(value.size()), nullptr), "Write");
}

// One task storage: 25 streams and three sub-storages of 10 streams.
void WriteTask(IStorage* tasks, int number) {
  ComPtr<IStorage> task;
  Check(tasks->CreateStorage(Wide("T" + std::to_string(number)).c_str(), 0x1012, 0, 0, task.Receive()),
        "CreateStorage");
  // For task 7 these are Value0 to Value24, each holding "value 7"; with the sub-storages below, a
  // task has 28 elements and 55 streams.
  for (int i = 0; i < 25; ++i) PutStream(task.Get(), "Value" + std::to_string(i), "value " + std::to_string(number));
  for (const char* sub : {"Freq", "Exclusions", "Extra"}) {
    ComPtr<IStorage> child;
    Check(task->CreateStorage(Wide(sub).c_str(), 0x1012, 0, 0, child.Receive()), "CreateStorage");
    for (int i = 0; i < 10; ++i) PutStream(child.Get(), "Item" + std::to_string(i), "item " + std::to_string(i));
  }
}

// Walks depth-first and sums the bytes read. Task 7 gives 25 × 7 bytes plus 30 × 6 bytes ("item 0"
// and so on), which is 355.
size_t ReadAll(IStorage* storage) {
  size_t bytes = 0;
  ComPtr<IEnumSTATSTG> elements;
  Check(storage->EnumElements(0, nullptr, 0, elements.Receive()), "EnumElements");
  STATSTG stat;
  // Each stream gets one Read into this buffer, so at most 10000 bytes of it are counted.
  char buffer[10000];
  while (elements->Next(1, &stat, nullptr) == S_OK) {
    if (stat.type == STGTY_STORAGE) {
      ComPtr<IStorage> child;
      Check(storage->OpenStorage(stat.pwcsName, nullptr, 0x12, nullptr, 0, child.Receive()), "OpenStorage");
      bytes += ReadAll(child.Get());
    } else {
      ComPtr<IStream> stream;
      Check(storage->OpenStream(stat.pwcsName, nullptr, 0x12, 0, stream.Receive()), "OpenStream");
      ULONG got = 0;
      Check(stream->Read(buffer, sizeof buffer, &got), "Read");
      bytes += got;
    }
    // Next allocates each name for the caller, so it is freed for storages and streams alike.
    CoTaskMemFree(stat.pwcsName);
  }
  return bytes;
}

std::string PathOf(int count) {
  return (std::filesystem::temp_directory_path() /
          ("zrcfb-bench-" + std::to_string(getpid()) + "-" + std::to_string(count) + ".par"))
      .string();
}

// The file of `count` tasks, made once per run by another process, so that
// the timed process knows of it only what it reads.
std::string FileOf(int count) {
  // The entry is made before the test, and an empty path means not built yet. This cache lets
  // every benchmark and repetition with the same count share one file.
  static std::map<int, std::string> files;
  auto& path = files[count];
  if (!path.empty()) return path;
  path = PathOf(count);
  // The child builds the file and leaves by _exit, so the copy of the parent's benchmark state
  // runs no destructors or exit handlers. Tasks is released before root, and both before the exit.
  const pid_t child = fork();
  if (child == 0) {
    ComPtr<IStorage> root, tasks;
    Check(StgCreateDocfile(Wide(path).c_str(), 0x1012, 0, root.Receive()), "StgCreateDocfile");
    Check(root->CreateStorage(u"Tasks", 0x1012, 0, 0, tasks.Receive()), "CreateStorage");
    for (int number = 1; number <= count; ++number) WriteTask(tasks.Get(), number);
    tasks.Reset();
    root.Reset();
    _exit(0);
  }
  int status = 0;
  // Aborts if fork fails, if the wait fails, or if the child exits non-zero or is killed, as an
  // abort inside it is.
  if (child < 0 || waitpid(child, &status, 0) != child || status != 0) std::abort();
  return path;
}

// Members are destroyed in reverse order, so tasks is released before root.
struct Session {
  ComPtr<IStorage> root, tasks;
  explicit Session(const std::string& path) {
    Check(StgOpenStorage(Wide(path).c_str(), nullptr, 0x12, nullptr, 0, root.Receive()), "StgOpenStorage");
    Check(root->OpenStorage(u"Tasks", nullptr, 0x12, nullptr, 0, tasks.Receive()), "OpenStorage");
  }
};

void BM_OpenReadOneTaskRelease(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::string path = FileOf(count);
  // A fixed seed gives the same order of task numbers in every run.
  std::mt19937 random(1);
  for (auto _ : state) {
    Session session(path);
    // It is declared after session, so the task is released before the storages it was opened
    // from.
    ComPtr<IStorage> task;
    // random() % count + 1 ranges over 1 to count, the names written by FileOf.
    std::string name = "T" + std::to_string(1 + random() % count);
    Check(session.tasks->OpenStorage(Wide(name).c_str(), nullptr, 0x12, nullptr, 0, task.Receive()), "OpenStorage");
    benchmark::DoNotOptimize(ReadAll(task.Get()));
  }
}

void BM_OpenDestroyRewriteOneTaskRelease(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::string path = FileOf(count);
  std::mt19937 random(2);
  for (auto _ : state) {
    Session session(path);
    int number = 1 + static_cast<int>(random() % count);
    // The same name is written again at once, so Tasks keeps count children across iterations.
    Check(session.tasks->DestroyElement(Wide("T" + std::to_string(number)).c_str()), "DestroyElement");
    WriteTask(session.tasks.Get(), number);
  }
  // Read after the loop, so the size in MB (1e6 bytes) reflects every rewrite made.
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void BM_EnumerateTasks(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::string path = FileOf(count);
  for (auto _ : state) {
    Session session(path);
    ComPtr<IEnumSTATSTG> elements;
    Check(session.tasks->EnumElements(0, nullptr, 0, elements.Receive()), "EnumElements");
    STATSTG stat;
    while (elements->Next(1, &stat, nullptr) == S_OK) CoTaskMemFree(stat.pwcsName);
  }
  // Each iteration steps through all count children of Tasks, so the rate is elements per second.
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_OpenReadOneTaskRelease)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDestroyRewriteOneTaskRelease)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumerateTasks)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before any file is opened. The forked builders inherit it too.
  setenv("ZRSCHED_NO_FSYNC", "1", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // PathOf uses getpid, so these are the paths this process built. Removing a file that was never
  // made just returns false.
  for (int count : {10, 1000, 10000}) {
    std::filesystem::remove(PathOf(count));
    std::filesystem::remove(PathOf(count) + "-log");
  }
  return 0;
}
