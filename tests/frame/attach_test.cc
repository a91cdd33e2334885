/*
 * Tests what DllMain does at process attach and detach. It builds the settings and last-run paths
 * from the stored AppDir value, opens the read/write mutex, the shared block and each queue's
 * mutex and event, and closes them again. Some cases check how these objects look to a second
 * process started from attach_child. The fixture runs detach and then attach, so attach works
 * against the test's own TempStateDir, and TearDown detaches so the objects are closed at the end
 * of every test. The two tests that force a version or switch accounts are built only off Windows.
 */
#include "frame/dll_main.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/globals.h"
#include "frame/version_queries.h"
#include "ipc/shared_block.h"
#include "platform/kernel_objects.h"
#include "platform/registry.h"
#include "platform/version_info.h"
#include "support/child_process.h"
#include "support/temp_state_dir.h"
#include "zrsched/queues.h"
#ifndef _WIN32
#include "support/as_other_user.h"
#endif

namespace {

// String-literal concatenation with the build-supplied ZRSCHED_TEST_BIN_DIR.
const std::string kChild = ZRSCHED_TEST_BIN_DIR "/attach_child";

// The stored size counts the terminating NUL. An ASSERT here returns only from this helper, not
// from the calling test.
void StoreAppDir(const std::string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko\\1.0", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "AppDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Runs process detach and attach again, so that the library works in a fresh
// state directory; detaches at the end.
class AttachTest : public ::testing::Test {
 protected:
  void Reattach() {
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
  }
  void TearDown() override { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }

  TempStateDir state_;
};

// The settings path is AppDir followed by "\\Config\\ZrSched.par" with nothing trimmed, so a
// trailing backslash doubles. The last-run path is AppDir followed by "Config\\LastRun.dat" with
// no separator, so "C:\\Zr" gives "C:\\ZrConfig\\LastRun.dat". An AppDir that is too long, or
// absent, leaves the root empty.
TEST_F(AttachTest, PathsAreComposedFromTheRootDirectoryAsStored) {
  struct Case {
    std::optional<std::string> app_dir;
    std::string settings;
    std::string last_run;
  };
  // 259 characters are still taken as they are; 260 is treated as if no value were stored.
  const std::string too_long(260, 'x');
  const std::string longest(259, 'x');
  const Case cases[] = {
      {"C:\\Zr\\", "C:\\Zr\\\\Config\\ZrSched.par", "C:\\Zr\\Config\\LastRun.dat"},
      {"C:\\Zr", "C:\\Zr\\Config\\ZrSched.par", "C:\\ZrConfig\\LastRun.dat"},
      {"/opt/zr/", "/opt/zr/\\Config\\ZrSched.par", "/opt/zr/Config\\LastRun.dat"},
      {longest, longest + "\\Config\\ZrSched.par", longest + "Config\\LastRun.dat"},
      {too_long, "\\Config\\ZrSched.par", "Config\\LastRun.dat"},
      {std::nullopt, "\\Config\\ZrSched.par", "Config\\LastRun.dat"},
  };
  for (const Case& c : cases) {
    // Each case gets its own state directory before its AppDir is stored and attach runs again.
    TempStateDir state;
    if (c.app_dir) StoreAppDir(*c.app_dir);
    Reattach();
    EXPECT_EQ(std::string(g_szZEDORIR), c.settings);
    EXPECT_EQ(std::string(g_sLastRunDat), c.last_run);
  }
}

TEST_F(AttachTest, AttachOpensTheReadWriteMutexAndTheSharedBlock) {
  Reattach();
  EXPECT_NE(g_hReadWriteMutex, nullptr);
  EXPECT_NE(zrsched::MappedSharedBlock(), nullptr);
  for (int queue = 0; queue < zrsched::kQueueCount; ++queue) {
    EXPECT_NE(zrsched::QueueObjectsOf(queue).mutex, nullptr);
    EXPECT_NE(zrsched::QueueObjectsOf(queue).event, nullptr);
  }
  // After detach the handles read null and posting fails with 0, so no call may rely on objects
  // surviving a detach.
  DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  EXPECT_EQ(g_hReadWriteMutex, nullptr);
  EXPECT_EQ(zrsched::MappedSharedBlock(), nullptr);
  EXPECT_EQ(PostMessageToQueue(1, 1, 1, 1), 0);
}

// The child's hold makes the 50 ms wait time out, which shows both processes open one mutex. Once
// the holder is killed, the wait reports WAIT_ABANDONED_0, which still hands ownership to this
// thread; hence the release before the ordinary wait succeeds.
TEST_F(AttachTest, ReadWriteMutexIsSharedAndAbandonedByAKilledHolder) {
  Reattach();
  ChildProcess holder(kChild, {"hold-rw-mutex"});
  ASSERT_EQ(holder.ReadLine(), "held");
  EXPECT_EQ(WaitForSingleObject(g_hReadWriteMutex, 50), WAIT_TIMEOUT);
  holder.Kill();
  holder.Wait();
  EXPECT_EQ(WaitForSingleObject(g_hReadWriteMutex, 5000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(g_hReadWriteMutex));
  EXPECT_EQ(WaitForSingleObject(g_hReadWriteMutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(g_hReadWriteMutex));
}

// Forcing the reported version and switching accounts need the POSIX stand-ins.
#ifndef _WIN32
TEST_F(AttachTest, PlainNamesOfWindowsNT4MeetTheGlobalNames) {
  // ForgetVersionAnswers drops cached answers, so the forced NT 4.0 report is what attach sees.
  // The real version is then restored for the child, so message 31 posted on queue 2 reaching the
  // child shows that both namings meet one queue.
  zrsched::ReportVersionForTesting(VER_PLATFORM_WIN32_NT, 4, 0);
  zrsched::ForgetVersionAnswers();
  Reattach();
  zrsched::ReportRealVersion();
  zrsched::ForgetVersionAnswers();
  ASSERT_EQ(PostMessageToQueue(2, 31, 0, 0), 1);
  ChildProcess receiver(kChild, {"receive", "2"});
  EXPECT_EQ(receiver.ReadLine(), "got 31");
}

TEST_F(AttachTest, AccountsOutsideTheSchedulerGroupCannotOpenTheObjects) {
  // Running as another account needs root. OpenToEveryone lets that account reach the state
  // directory, so the denial can only come from the objects themselves.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a part as another account";
  Reattach();
  state_.OpenToEveryone();
  const int answer = RunAsNobody([] {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\Korrimat_Read_Write_Mutex");
    return mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1;
  });
  EXPECT_EQ(answer, 0);
}
#endif

}  // namespace
