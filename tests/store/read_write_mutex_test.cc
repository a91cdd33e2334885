// The store never works on its files unguarded: while the read/write mutex
// cannot be taken, every operation answers so and touches nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/globals.h"
#include "platform/kernel_objects.h"
#include "store/store_frame.h"
#include "store/store_test_support.h"
#include "zrsched/config_store.h"

namespace zrsched::testing {
namespace {

// Puts handle in the place of the read/write mutex while it lives.
class MutexInPlace {
 public:
  explicit MutexInPlace(HANDLE handle) : kept_(g_hReadWriteMutex) { g_hReadWriteMutex = handle; }
  ~MutexInPlace() { g_hReadWriteMutex = kept_; }
  MutexInPlace(const MutexInPlace&) = delete;
  MutexInPlace& operator=(const MutexInPlace&) = delete;

 private:
  HANDLE kept_;
};

// A handle of an object that is gone: waiting for it fails.
HANDLE ClosedHandle() {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(event);
  return event;
}

struct Operation {
  const char* name;
  std::function<unsigned int()> run;
};

const Operation kOperations[] = {
    {"write scheduler", [] { CSchedConfig c; c.SetMailServer("smtp.example.org"); return ConfigWriteScheduler(c); }},
    {"read scheduler", [] { CSchedConfig c; return ConfigReadScheduler(c); }},
    {"insert", [] { CTaskConfig t = SampleTask("third"); return ConfigInsertTask(t); }},
    {"modify", [] { CTaskConfig t = SampleTask("renamed"); return ConfigModifyTask(1, t); }},
    {"read task", [] { CTaskConfig t; return ConfigReadTask(1, t); }},
    {"delete", [] { return ConfigDeleteTask(1); }},
    {"write last run", [] { CTaskConfig t = SampleTask("first"); return ConfigWriteTaskLRI(2, t); }},
};

TEST_F(StoreTest, WithoutTheReadWriteMutexEveryOperationRefusesAndChangesNothing) {
  WriteSampleSettings();
  const std::string settings = ReadFileBytes(SettingsPath());
  const std::string last_runs = ReadFileBytes(LastRunPath());
  struct Unusable {
    const char* what;
    HANDLE handle;
  };
  for (const Unusable& mutex : {Unusable{"no mutex", nullptr}, Unusable{"a failing wait", ClosedHandle()}}) {
    const MutexInPlace in_place(mutex.handle);
    for (const Operation& op : kOperations) {
      EXPECT_EQ(op.run(), kReadWriteMutexUnavailable) << op.name << " with " << mutex.what;
    }
    EXPECT_EQ(ConfigGetAllTaskIDs(), nullptr) << mutex.what;
  }
  EXPECT_EQ(ReadFileBytes(SettingsPath()), settings);
  EXPECT_EQ(ReadFileBytes(LastRunPath()), last_runs);
  // With the mutex back, the same operations work.
  for (const Operation& op : kOperations) EXPECT_LT(op.run(), 0x80000000u) << op.name;
}

TEST_F(StoreTest, WithoutTheReadWriteMutexNoSettingsFileIsCreated) {
  {
    const MutexInPlace in_place(nullptr);
    CSchedConfig config;
    EXPECT_EQ(ConfigWriteScheduler(config), kReadWriteMutexUnavailable);
  }
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
  EXPECT_FALSE(std::filesystem::exists(LastRunPath()));
}

}  // namespace
}  // namespace zrsched::testing
