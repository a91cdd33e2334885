// One-way latency and throughput of a message from one process to a reader
// waiting in another: the library's queues side by side with POSIX message
// queues doing the same work.
//
// Latency: a ping-pong between this process and a child that echoes every
// message back; one way is half the round trip. Throughput: batches of 200
// messages posted to a child that reads them all and then answers once.
//
// The child is this same program started again with a role argument; the
// queues live in a private state directory that the child inherits.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mqueue.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ipc/shared_block.h"
#include "zrsched/queues.h"

extern char** environ;

namespace {

constexpr int kToChild = 1;
constexpr int kToParent = 0;
constexpr UINT kStop = 0xFFFFFFFF;
constexpr int kBatch = 200;
constexpr size_t kMqMessageSize = 12;  // the same three words as a queue message

// The role argument that makes this program the child.
constexpr const char* kRoleFlag = "--ipc-bench-child";

struct Words {
  UINT message;
  UINT wparam;
  LONG lparam;
};

std::string MqName(const char* which) { return "/zrsched-bench-" + std::to_string(getppid()) + "-" + which; }
std::string OwnMqName(const char* which) { return "/zrsched-bench-" + std::to_string(getpid()) + "-" + which; }

// ---- child roles ----

void PostUntilPlaced(int queue, UINT message) {
  while (!PostMessageToQueue(queue, message, 0, 0)) sched_yield();
}

int EchoQueue() {
  for (UINT message = 0;;) {
    if (!GetNextMessageFromQueue(kToChild, &message, nullptr, nullptr, INFINITE)) continue;
    if (message == kStop) return 0;
    PostUntilPlaced(kToParent, message);
  }
}

int DrainQueue() {
  for (int received = 0;;) {
    UINT message = 0;
    if (!GetNextMessageFromQueue(kToChild, &message, nullptr, nullptr, INFINITE)) continue;
    if (message == kStop) return 0;
    if (++received % kBatch == 0) PostUntilPlaced(kToParent, message);
  }
}

int EchoMq(bool echo_every_message) {
  mqd_t requests = mq_open(MqName("req").c_str(), O_RDONLY);
  mqd_t answers = mq_open(MqName("ans").c_str(), O_WRONLY);
  if (requests == (mqd_t)-1 || answers == (mqd_t)-1) return 1;
  Words words{};
  for (int received = 0;;) {
    timespec far = {};
    clock_gettime(CLOCK_REALTIME, &far);
    far.tv_sec += 60;
    if (mq_timedreceive(requests, reinterpret_cast<char*>(&words), sizeof words, nullptr, &far) < 0) continue;
    if (words.message == kStop) return 0;
    if (echo_every_message || ++received % kBatch == 0) {
      mq_send(answers, reinterpret_cast<const char*>(&words), sizeof words, 0);
    }
  }
}

// ---- parent side ----

class Child {
 public:
  explicit Child(const char* role) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(kRoleFlag), const_cast<char*>(role),
                    nullptr};
    if (posix_spawn(&pid_, self.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~Child() {
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The two POSIX queues of one benchmark, made before the child starts.
class MqPair {
 public:
  MqPair() {
    mq_attr attributes = {};
    attributes.mq_maxmsg = 10;  // the system's default limit for unprivileged queues
    attributes.mq_msgsize = kMqMessageSize;
    requests_ = mq_open(OwnMqName("req").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600, &attributes);
    answers_ = mq_open(OwnMqName("ans").c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600, &attributes);
  }
  ~MqPair() {
    mq_close(requests_);
    mq_close(answers_);
    mq_unlink(OwnMqName("req").c_str());
    mq_unlink(OwnMqName("ans").c_str());
  }
  bool ready() const { return requests_ != (mqd_t)-1 && answers_ != (mqd_t)-1; }
  void Send(UINT message) {
    const Words words{message, 0, 0};
    mq_send(requests_, reinterpret_cast<const char*>(&words), sizeof words, 0);
  }
  UINT Receive() {
    Words words{};
    timespec far = {};
    clock_gettime(CLOCK_REALTIME, &far);
    far.tv_sec += 60;
    mq_timedreceive(answers_, reinterpret_cast<char*>(&words), sizeof words, nullptr, &far);
    return words.message;
  }

 private:
  mqd_t requests_;
  mqd_t answers_;
};

UINT ReceiveFromChild() {
  UINT message = 0;
  while (!GetNextMessageFromQueue(kToParent, &message, nullptr, nullptr, INFINITE)) {
  }
  return message;
}

// Microseconds per one-way trip: two trips per iteration.
void ReportOneWay(benchmark::State& state) {
  state.counters["one_way_us"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 2 * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_QueueLatency(benchmark::State& state) {
  ResetMessageQueue(kToChild);
  ResetMessageQueue(kToParent);
  Child child("echo-queue");
  if (!child.started()) return state.SkipWithError("child did not start");
  UINT sent = 0;
  for (auto _ : state) {
    PostUntilPlaced(kToChild, ++sent);
    benchmark::DoNotOptimize(ReceiveFromChild());
  }
  PostUntilPlaced(kToChild, kStop);
  ReportOneWay(state);
}
BENCHMARK(BM_QueueLatency)->UseRealTime();

void BM_PosixMqLatency(benchmark::State& state) {
  MqPair queues;
  if (!queues.ready()) return state.SkipWithError("mq_open failed");
  Child child("echo-mq");
  if (!child.started()) return state.SkipWithError("child did not start");
  UINT sent = 0;
  for (auto _ : state) {
    queues.Send(++sent);
    benchmark::DoNotOptimize(queues.Receive());
  }
  queues.Send(kStop);
  ReportOneWay(state);
}
BENCHMARK(BM_PosixMqLatency)->UseRealTime();

void BM_QueueThroughput(benchmark::State& state) {
  ResetMessageQueue(kToChild);
  ResetMessageQueue(kToParent);
  Child child("drain-queue");
  if (!child.started()) return state.SkipWithError("child did not start");
  UINT sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) PostUntilPlaced(kToChild, ++sent);
    benchmark::DoNotOptimize(ReceiveFromChild());
  }
  PostUntilPlaced(kToChild, kStop);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_QueueThroughput)->UseRealTime();

void BM_PosixMqThroughput(benchmark::State& state) {
  MqPair queues;
  if (!queues.ready()) return state.SkipWithError("mq_open failed");
  Child child("drain-mq");
  if (!child.started()) return state.SkipWithError("child did not start");
  UINT sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) queues.Send(++sent);
    benchmark::DoNotOptimize(queues.Receive());
  }
  queues.Send(kStop);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PosixMqThroughput)->UseRealTime();

int RunChild(const char* role) {
  if (std::strcmp(role, "echo-queue") == 0) return EchoQueue();
  if (std::strcmp(role, "drain-queue") == 0) return DrainQueue();
  if (std::strcmp(role, "echo-mq") == 0) return EchoMq(true);
  if (std::strcmp(role, "drain-mq") == 0) return EchoMq(false);
  return 2;
}

// Moves this process's queues into a private state directory that the
// children inherit.
std::string UsePrivateStateDirectory() {
  char pattern[] = "/tmp/zrsched-ipc-bench-XXXXXX";
  const std::string directory = mkdtemp(pattern);
  setenv("ZRSCHED_STATE_DIR", directory.c_str(), 1);
  zrsched::CloseSharedData();
  zrsched::InitSharedDataPointer();
  return directory;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kRoleFlag) == 0) return RunChild(argv[2]);
  const std::string directory = UsePrivateStateDirectory();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zrsched::CloseSharedData();
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return 0;
}
