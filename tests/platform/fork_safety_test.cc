// A scheduler forks to start its tasks while its other threads go on with
// library calls. A child made while another thread was inside a registry,
// kernel-object, mapping or compound-file call must be able to make that
// call itself, and must not keep the parent's locks while it lives.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "compound_test_support.h"
#include "platform/kernel_objects.h"
#include "support/fork_while_busy.h"
#include "support/temp_state_dir.h"
#include "zrsched/registry.h"

namespace {

constexpr int kForks = 40;

bool SetRegistryValue() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Fork", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  const DWORD value = 7;
  const LONG set = RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return set == ERROR_SUCCESS;
}

// Calls that spend their time in the process's table of handles.
bool SignalAndTakeEvent() {
  static const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "ForkEvent");
  return SetEvent(event) && WaitForSingleObject(event, 0) != WAIT_FAILED;
}

bool TakeAndReleaseMutex() {
  static const HANDLE mutex = CreateMutexA(nullptr, FALSE, "ForkMutex");
  return WaitForSingleObject(mutex, 5000) == WAIT_OBJECT_0 && ReleaseMutex(mutex);
}

// Calls that spend their time in the table of mapped views.
bool MapAndUnmapBlock() {
  static const HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "ForkBlock");
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  return view && UnmapViewOfFile(view);
}

// Creating and closing objects: the namespace, its lock and the handle table.
bool CreateAndCloseEvent() {
  const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "ForkFresh");
  return event && CloseHandle(event);
}

// A compound file is held by one opener at a time: another waits its turn.
bool OpenAndReleaseCompoundFile() {
  static const std::string path = std::string(getenv("ZRSCHED_STATE_DIR")) + "/fork.cfb";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    ComPtr<IStorage> root;
    const HRESULT opened = compound_test::Create(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, &root);
    if (opened == S_OK) return true;
    if (opened != STG_E_SHAREVIOLATION && opened != STG_E_LOCKVIOLATION) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(ForkSafety, AChildForkedWhileAnotherThreadIsInsideACallCanMakeThatCall) {
  struct Kind {
    const char* name;
    std::function<bool()> call;
    // Other processes wait for a registry or compound file by sleeping and
    // trying again, so a thread that takes the file again at once can keep
    // a child waiting as long as it likes: no fault of fork. The busy
    // thread leaves the file free a moment after each call.
    std::chrono::microseconds pause{0};
  };
  const Kind kinds[] = {
      {"registry", SetRegistryValue, std::chrono::microseconds(2000)},
      {"event", SignalAndTakeEvent},
      {"mutex", TakeAndReleaseMutex},
      {"mapping", MapAndUnmapBlock},
      {"new objects", CreateAndCloseEvent},
      {"compound file", OpenAndReleaseCompoundFile, std::chrono::microseconds(2000)},
  };
  TempStateDir state;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    ASSERT_TRUE(kind.call());
    EXPECT_EQ(ForkedChildrenThatHungOrFailed(kind.call, kForks, kind.pause), 0) << "of " << kForks << " children";
  }
}

}  // namespace
