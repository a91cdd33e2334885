// A scheduler forks to start a task while its other threads go on reading
// and writing the store. A child made while another thread was inside a
// store call must be able to make store calls itself.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "store/store_test_support.h"
#include "support/fork_while_busy.h"

namespace zrsched::testing {
namespace {

constexpr int kForks = 40;

using StoreForkTest = StoreTest;

TEST_F(StoreForkTest, AChildForkedWhileAnotherThreadIsInsideAStoreCallCanMakeThatCall) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer's allocator keeps its own locks across fork: a child may
  // hang in the sanitizer's malloc, whatever the library does.
  GTEST_SKIP() << "AddressSanitizer's allocator is not fork-safe";
#endif
  WriteSampleSettings();
  LONG* ids = ConfigGetAllTaskIDs();
  ASSERT_NE(ids, nullptr);
  const unsigned int task_id = static_cast<unsigned int>(ids[0]);
  ConfigRemoveAllIDs(ids);
  struct Kind {
    const char* name;
    std::function<bool()> call;
  };
  const Kind kinds[] = {
      {"task read", [&] {
         CTaskConfig task;
         return ConfigReadTask(task_id, task) == 0;
       }},
      {"last-run write", [&] {
         CTaskConfig task = SampleTask("first");
         return ConfigWriteTaskLRI(task_id, task) == 0;
       }},
      {"task list", [] {
         LONG* listed = ConfigGetAllTaskIDs();
         ConfigRemoveAllIDs(listed);
         return listed != nullptr;
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    ASSERT_TRUE(kind.call());
    // Other processes wait for the store's mutex by trying again, so the
    // busy thread leaves it free a moment after each call.
    EXPECT_EQ(ForkedChildrenThatHungOrFailed(kind.call, kForks, std::chrono::microseconds(2000)), 0)
        << "of " << kForks << " children";
  }
}

}  // namespace
}  // namespace zrsched::testing
