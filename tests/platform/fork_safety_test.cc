// A scheduler forks to start its tasks while its other threads go on with
// library calls. A child made while another thread was inside a registry,
// kernel-object or mapping call must be able to make that call itself.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/kernel_objects.h"
#include "support/temp_state_dir.h"
#include "zrsched/registry.h"

namespace {

constexpr int kForks = 40;
constexpr unsigned kChildAlarmSeconds = 10;

void SetRegistryValue() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Fork", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  const DWORD value = 7;
  RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// Calls that spend their time in the process's table of handles.
void SignalAndTakeEvent() {
  static const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "ForkEvent");
  SetEvent(event);
  WaitForSingleObject(event, 0);
}

void TakeAndReleaseMutex() {
  static const HANDLE mutex = CreateMutexA(nullptr, FALSE, "ForkMutex");
  if (WaitForSingleObject(mutex, 100) == WAIT_OBJECT_0) ReleaseMutex(mutex);
}

// Calls that spend their time in the table of mapped views.
void MapAndUnmapBlock() {
  static const HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "ForkBlock");
  if (void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) UnmapViewOfFile(view);
}

// Creating and closing objects: the namespace and the handle table.
void CreateAndCloseEvent() {
  if (const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "ForkFresh")) CloseHandle(event);
}

TEST(ForkSafety, AChildForkedWhileAnotherThreadIsInsideACallCanMakeThatCall) {
  struct Kind {
    const char* name;
    std::function<void()> call;
  };
  const Kind kinds[] = {
      {"registry", SetRegistryValue},      {"event", SignalAndTakeEvent},
      {"mutex", TakeAndReleaseMutex},      {"mapping", MapAndUnmapBlock},
      {"new objects", CreateAndCloseEvent},
  };
  TempStateDir state;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    kind.call();
    std::atomic<bool> stop{false};
    std::thread busy([&] {
      while (!stop.load()) kind.call();
    });
    int hung_or_failed = 0;
    for (int fork_number = 0; fork_number < kForks; ++fork_number) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const pid_t child = fork();
      if (child == 0) {
        alarm(kChildAlarmSeconds);
        kind.call();
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++hung_or_failed;
    }
    stop.store(true);
    busy.join();
    EXPECT_EQ(hung_or_failed, 0) << "of " << kForks << " children";
  }
}

}  // namespace
