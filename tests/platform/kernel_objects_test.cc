/*
 * Tests the kernel-object layer's named mutexes, events and shared memory blocks. The objects are
 * used across threads in one process and against kernel_objects_child run as a second process.
 * Further tests cover bad handles, running without /proc, and state directories or object files
 * whose ownership or permissions must be refused. Each fixture test gets its own TempStateDir, and
 * the object files under its kernel folder are checked directly. Handle closes each object when
 * the test leaves its scope. OnOtherThread runs a lambda on a second thread and waits for it,
 * which matters because a mutex belongs to the thread that took it.
 */
#include "platform/kernel_objects.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "support/as_other_user.h"
#include "support/child_process.h"
#include "support/datagram_listener.h"
#include "support/temp_state_dir.h"

namespace {

// The helper program's path comes from a build-time macro.
const std::string kChild = ZRSCHED_TEST_BIN_DIR "/kernel_objects_child";

// Closes its handle when it goes out of scope, and a null handle is never passed to CloseHandle.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_) CloseHandle(handle_);
  }
  // Copying is deleted so that one handle is never closed twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};

HANDLE NewMutex(const char* name) { return CreateMutexA(nullptr, FALSE, name); }
HANDLE NewAutoEvent(const char* name) { return CreateEventA(nullptr, FALSE, FALSE, name); }
// Without a file, the block is backed by memory alone and sized by the low DWORD, which defaults
// to one 4096-byte block.
HANDLE NewBlock(const char* name, DWORD size = 4096) {
  return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
}

// Runs `work` on another thread and answers its result.
template <typename Work>
auto OnOtherThread(Work work) {
  // The thread ends as soon as the work returns, so any mutex it took but did not release is left
  // abandoned.
  return std::async(std::launch::async, work).get();
}

class KernelObjectsTest : public ::testing::Test {
 protected:
  TempStateDir state_;
};

TEST_F(KernelObjectsTest, MutexIsRecursiveAndOnlyItsOwnerReleasesIt) {
  Handle mutex(NewMutex("Recursive"));
  ASSERT_TRUE(mutex);
  // The owner takes the mutex twice with a zero timeout, so its recursion count is two and it
  // needs two releases.
  EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(OnOtherThread([&] { return WaitForSingleObject(mutex.get(), 30); }), WAIT_TIMEOUT);
  // A release from a thread that does not own the mutex fails and changes nothing.
  EXPECT_FALSE(OnOtherThread([&] { return ReleaseMutex(mutex.get()); }));
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
  // After one of the two releases the count is one, so other threads still cannot take the mutex.
  EXPECT_EQ(OnOtherThread([&] { return WaitForSingleObject(mutex.get(), 0); }), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
  // A third release, beyond the two acquisitions, fails with ERROR_NOT_OWNER.
  EXPECT_FALSE(ReleaseMutex(mutex.get()));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST_F(KernelObjectsTest, MutexOfAnEndedThreadIsAbandonedToTheNextWaiter) {
  Handle mutex(NewMutex("EndedThread"));
  EXPECT_EQ(OnOtherThread([&] { return WaitForSingleObject(mutex.get(), INFINITE); }), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(mutex.get(), 1000), WAIT_ABANDONED_0);
  EXPECT_EQ(OnOtherThread([&] { return WaitForSingleObject(mutex.get(), 0); }), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
  EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
}

TEST_F(KernelObjectsTest, MutexCreatedOwnedIsHeldByTheCreatorOnly) {
  // The creator owns the mutex from the start, so the child's own-mutex call blocks. The test
  // expects no line within 300 ms until the mutex is released.
  Handle mutex(CreateMutexA(nullptr, TRUE, "Owned"));
  ASSERT_TRUE(mutex);
  ChildProcess child(kChild, {"own-mutex", "Owned"});
  EXPECT_EQ(child.ReadLine(300), "");
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
  EXPECT_EQ(child.ReadLine(), "owned");
}

TEST_F(KernelObjectsTest, MutexOfAKilledProcessIsAbandonedToWaiterAndLaterCaller) {
  Handle mutex(NewMutex("Global\\Killed"));
  ChildProcess child(kChild, {"own-mutex", "Global\\Killed"});
  ASSERT_EQ(child.ReadLine(), "owned");
  // The child owns the mutex, so the parent's timed wait fails.
  EXPECT_EQ(WaitForSingleObject(mutex.get(), 50), WAIT_TIMEOUT);
  auto waiter = std::async(std::launch::async, [&] {
    const DWORD result = WaitForSingleObject(mutex.get(), 10000);
    ReleaseMutex(mutex.get());
    return result;
  });
  // The short sleep lets the waiter block before the kill, so the test covers waking an existing
  // waiter rather than a fresh call.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  child.Kill();
  child.Wait();
  EXPECT_EQ(waiter.get(), WAIT_ABANDONED_0);
  // Abandonment is reported only to the first taker, and after its release a plain wait succeeds.
  EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
}

TEST_F(KernelObjectsTest, MutexOfAKilledProcessIsAbandonedToAWaitForAll) {
  Handle mutex(NewMutex("KilledAll"));
  // The auto-reset event starts signalled, so during the wait-all only the child's mutex is
  // missing.
  Handle event(CreateEventA(nullptr, FALSE, TRUE, "KilledAllEvent"));
  ChildProcess child(kChild, {"own-mutex", "KilledAll"});
  ASSERT_EQ(child.ReadLine(), "owned");
  const HANDLE both[] = {event.get(), mutex.get()};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 50), WAIT_TIMEOUT);
  child.Kill();
  child.Wait();
  // The result is the abandoned code plus 1, the index of the mutex in both.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 5000), WAIT_ABANDONED_0 + 1);
  // The wait-all consumed the auto-reset event together with the mutex.
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
}

TEST_F(KernelObjectsTest, EventsResetAutomaticallyOrByHand) {
  struct Case {
    BOOL manual_reset;
    DWORD second_wait;
  };
  // An auto-reset event is cleared by the first successful wait, so the second wait times out. A
  // manual-reset event stays signalled until ResetEvent.
  for (const Case& c : {Case{FALSE, WAIT_TIMEOUT}, Case{TRUE, WAIT_OBJECT_0}}) {
    SCOPED_TRACE(c.manual_reset);
    Handle event(CreateEventA(nullptr, c.manual_reset, FALSE, nullptr));
    EXPECT_EQ(WaitForSingleObject(event.get(), 20), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event.get()));
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), c.second_wait);
    EXPECT_TRUE(ResetEvent(event.get()));
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
  }
}

TEST_F(KernelObjectsTest, EventSetInAnotherProcessWakesAWaiter) {
  Handle event(NewAutoEvent("Wake"));
  // The waiter is started before the child exists, so the event has to reach a wait that is
  // already blocked.
  auto waiter = std::async(std::launch::async, [&] { return WaitForSingleObject(event.get(), 10000); });
  ChildProcess child(kChild, {"set-event", "Wake"});
  EXPECT_EQ(child.ReadLine(), "set");
  EXPECT_EQ(waiter.get(), WAIT_OBJECT_0);
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(KernelObjectsTest, WaitForAnyAnswersTheFirstReadyObjectInOrder) {
  Handle first(NewAutoEvent(nullptr));
  Handle second(NewAutoEvent(nullptr));
  Handle third(NewAutoEvent(nullptr));
  const HANDLE all[] = {first.get(), second.get(), third.get()};
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 20), WAIT_TIMEOUT);
  SetEvent(third.get());
  SetEvent(second.get());
  // With third and second both signalled, wait-any reports the lowest ready index, which is 1.
  // Taking it consumes that auto-reset event, so the next call reports 2.
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 2);
  auto waiter = std::async(std::launch::async, [&] { return WaitForMultipleObjects(3, all, FALSE, 10000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  SetEvent(first.get());
  EXPECT_EQ(waiter.get(), WAIT_OBJECT_0);
}

TEST_F(KernelObjectsTest, WaitForAllTakesNothingUntilItCanTakeEverything) {
  Handle mutex(NewMutex(nullptr));
  Handle event(NewAutoEvent(nullptr));
  const HANDLE both[] = {mutex.get(), event.get()};

  // Event unsignalled: the free mutex is left free.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
  // Another thread can take the mutex at once, which shows the failed wait-all did not keep it.
  EXPECT_EQ(OnOtherThread([&] {
              const DWORD result = WaitForSingleObject(mutex.get(), 0);
              ReleaseMutex(mutex.get());
              return result;
            }),
            WAIT_OBJECT_0);

  // Mutex owned elsewhere: the signal is left in place.
  SetEvent(event.get());
  // The taken and done promises make owner hold the mutex through both of the main thread's
  // wait-alls, and release it only after the waiter has started.
  std::promise<void> taken, done;
  std::thread owner([&] {
    WaitForSingleObject(mutex.get(), INFINITE);
    taken.set_value();
    done.get_future().wait();
    ReleaseMutex(mutex.get());
  });
  taken.get_future().wait();
  // This wait-all must time out without consuming the event, because the waiter below needs that
  // signal.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 30), WAIT_TIMEOUT);
  auto waiter = std::async(std::launch::async, [&] {
    const DWORD result = WaitForMultipleObjects(2, both, TRUE, 10000);
    // The waiter releases the mutex on its own thread, because the ownership it gained belongs to
    // that thread.
    ReleaseMutex(mutex.get());
    return result;
  });
  done.set_value();
  owner.join();
  EXPECT_EQ(waiter.get(), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);  // consumed with the mutex
}

TEST_F(KernelObjectsTest, NamesOpenTheSameObjectWithOrWithoutGlobalPrefix) {
  Handle created(NewAutoEvent("Global\\Shared"));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // The name with the Global prefix and the bare name reach one object, so the second create
  // reports ERROR_ALREADY_EXISTS, and signalling through one handle is seen through the other.
  Handle opened(NewAutoEvent("Shared"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  SetEvent(opened.get());
  EXPECT_EQ(WaitForSingleObject(created.get(), 0), WAIT_OBJECT_0);

  // The name is already used by an event, so creating a mutex under it fails with
  // ERROR_INVALID_HANDLE.
  Handle other_kind(NewMutex("Shared"));
  EXPECT_FALSE(other_kind);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(KernelObjectsTest, BlockIsSharedAndFreshOnceEveryHolderHasGone) {
  {
    Handle mapping(NewBlock("Global\\Block"));
    auto* word = static_cast<DWORD*>(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(word, nullptr);
    // A new block starts zeroed, and the child then reports that same zero before it writes 1234,
    // which the parent sees.
    EXPECT_EQ(*word, 0u);
    ChildProcess child(kChild, {"hold-block", "Global\\Block"});
    EXPECT_EQ(child.ReadLine(), "existing 0");
    EXPECT_EQ(child.ReadLine(), "ready");
    EXPECT_EQ(*word, 1234u);
    *word = 99;
    UnmapViewOfFile(word);
  }
  // This child reports "created 0", so no holder was left from the scope above, and the new block
  // does not keep the 99.
  ChildProcess child(kChild, {"hold-block", "Global\\Block"});
  EXPECT_EQ(child.ReadLine(), "created 0");
  EXPECT_EQ(child.ReadLine(), "ready");
  {
    // The parent opens the block while the child holds it, so it finds the existing one.
    Handle mapping(NewBlock("Global\\Block"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  }
  child.Kill();
  child.Wait();
  Handle mapping(NewBlock("Global\\Block"));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // the killed holder let go too
  auto* word = static_cast<DWORD*>(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(word, nullptr);
  // Once the killed child no longer holds it, the recreated block starts from zero again.
  EXPECT_EQ(*word, 0u);
  UnmapViewOfFile(word);
}

TEST_F(KernelObjectsTest, ViewKeepsTheBlockAliveAfterItsHandleIsClosed) {
  HANDLE mapping = NewBlock("Viewed");
  auto* word = static_cast<DWORD*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(word, nullptr);
  *word = 7;
  // Closing the only handle does not free the block while a view is still mapped, so the child
  // finds it and reads the 7.
  CloseHandle(mapping);
  ChildProcess child(kChild, {"hold-block", "Viewed"});
  EXPECT_EQ(child.ReadLine(), "existing 7");
  EXPECT_TRUE(UnmapViewOfFile(word));
  // Unmapping the same address a second time fails.
  EXPECT_FALSE(UnmapViewOfFile(word));
}

// Runs work in a forked child that sees an empty /proc; the child's answer
// is its exit status, 77 when /proc could not be hidden.
int WithoutProc(int (*work)()) {
  const pid_t child = fork();
  if (child == 0) {
    // A new mount namespace with private propagation keeps the empty tmpfs over /proc out of the
    // parent's view. Any failure here, such as missing privileges, gives 77.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      _exit(77);
    }
    // _exit skips atexit handlers and stdio flushing in the forked copy, so the exit status
    // carries only work's answer.
    _exit(work());
  }
  int status = 0;
  // The result is -1 if waitpid fails or the child did not exit normally.
  return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(KernelObjectsTest, ViewsAndWaitsNeedNoProcFileSystem) {
  const int answer = WithoutProc([] {
    HANDLE mapping = NewBlock("NoProc");
    auto* word = static_cast<DWORD*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // Each distinct return code, 1 to 4, names the step that failed.
    if (!word) return 1;
    *word = 5;
    CloseHandle(mapping);
    Handle again(NewBlock("NoProc"));
    if (GetLastError() != ERROR_ALREADY_EXISTS) return 2;  // the view alone holds the block
    Handle event(NewAutoEvent("NoProcEvent"));
    if (!SetEvent(event.get()) || WaitForSingleObject(event.get(), 0) != WAIT_OBJECT_0) return 3;
    return UnmapViewOfFile(word) ? 0 : 4;
  });
  // When /proc cannot be hidden, the test is skipped rather than failed.
  if (answer == 77) GTEST_SKIP() << "cannot hide /proc here (needs root and mount namespaces)";
  EXPECT_EQ(answer, 0);
}

TEST_F(KernelObjectsTest, ObjectFilesAreClosedToEveryoneButOwnerAndGroup) {
  Handle mutex(NewMutex("Private"));
  const std::filesystem::path directory = state_.path() + "/kernel";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    struct stat status;
    ASSERT_EQ(stat(entry.path().c_str(), &status), 0);
    // No object file and not the kernel folder itself may give any permission to others.
    EXPECT_EQ(status.st_mode & 07, 0u) << entry.path();
    ++files;
  }
  EXPECT_GE(files, 1);
  struct stat status;
  ASSERT_EQ(stat(directory.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07, 0u);
}

TEST(KernelNamespaceTest, FoldersAndFilesThatAnotherAccountControlsAreRefused) {
  if (!CanSwitchUser()) GTEST_SKIP() << "needs root to hand files to another account";
  // This assumes the system has a "nobody" account to hand files to.
  const uid_t nobody = getpwnam("nobody")->pw_uid;
  struct Case {
    const char* what;
    std::function<void(const std::string& state)> prepare;
  };
  // mkdir's result is not checked, so the helper also reowns and rechmods a folder that already
  // exists. A gid of -1 leaves the group unchanged.
  const auto folder = [](const std::string& path, uid_t owner, mode_t mode) {
    mkdir(path.c_str(), 0700);
    ASSERT_EQ(chown(path.c_str(), owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  };
  const Case cases[] = {
      {"namespace made by another account", [&](const std::string& state) { folder(state + "/kernel", nobody, 0777); }},
      {"namespace open to everyone", [&](const std::string& state) { folder(state + "/kernel", 0, 0777); }},
      {"namespace linked elsewhere",
       [&](const std::string& state) {
         folder(state + "/elsewhere", 0, 0700);
         ASSERT_EQ(symlink((state + "/elsewhere").c_str(), (state + "/kernel").c_str()), 0);
       }},
      {"state directory open to everyone", [&](const std::string& state) { ASSERT_EQ(chmod(state.c_str(), 0777), 0); }},
      {"object file of another account",
       [&](const std::string& state) {
         // The namespace itself is acceptable (root-owned, setgid, closed to others), so the
         // refusal must come from the planted file, which is owned by nobody and open to all.
         folder(state + "/kernel", 0, 02770);
         const std::string file = state + "/kernel/Planted";
         const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0666);
         ASSERT_GE(fd, 0);
         close(fd);
         ASSERT_EQ(chown(file.c_str(), nobody, getpwnam("nobody")->pw_gid), 0);
         ASSERT_EQ(chmod(file.c_str(), 0666), 0);
       }},
  };
  for (const Case& c : cases) {
    // Each case gets its own state directory, so changes made by one case do not carry into the
    // next.
    TempStateDir state;
    c.prepare(state.path());
    // The log's socket lies outside the state directory, which some cases
    // open to everyone.
    const std::string log = std::filesystem::temp_directory_path() / ("zrsched-log-" + std::to_string(getpid()));
    DatagramListener system_log(log);
    setenv("ZRSCHED_SYSLOG_SOCKET", log.c_str(), 1);
    // Creating an object under a refused layout must fail with ERROR_ACCESS_DENIED and log a line
    // naming the refused state directory within a second.
    EXPECT_EQ(NewMutex("Planted"), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.what;
    unsetenv("ZRSCHED_SYSLOG_SOCKET");
    const std::optional<std::string> entry = system_log.Receive(1000);
    ASSERT_TRUE(entry.has_value()) << c.what;
    EXPECT_NE(entry->find("refused state path " + state.path()), std::string::npos) << *entry;
  }
}

TEST_F(KernelObjectsTest, BadHandlesAndArgumentsFailCleanly) {
  Handle mapping(NewBlock(nullptr));
  Handle event(NewAutoEvent(nullptr));
  // This is an arbitrary value that the test expects to name no open handle.
  const HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7FFC));
  EXPECT_FALSE(CloseHandle(bogus));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(mapping.get(), 0), WAIT_FAILED);
  EXPECT_FALSE(SetEvent(mapping.get()));
  EXPECT_FALSE(ReleaseMutex(event.get()));
  const HANDLE twice[] = {event.get(), event.get()};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(MapViewOfFile(event.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0), nullptr);
  // A view of 8192 bytes is larger than the 4096-byte block, so the call returns null.
  EXPECT_EQ(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 8192), nullptr);
  EXPECT_EQ(NewBlock("Empty", 0), nullptr);
  // A 300-character name is rejected with ERROR_FILENAME_EXCED_RANGE.
  EXPECT_EQ(NewMutex(std::string(300, 'x').c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace
