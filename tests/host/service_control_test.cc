/*
 * Checks the scheduler's calls that change and read the service account and start mode against the
 * record that the service-manager API reports. Each fixture test first creates the service on
 * demand start in a fresh state directory and deletes it afterwards, so every test begins from the
 * same record. ReadRecord reads that record back through a handle of its own. One test runs with
 * no service at all. On non-Windows builds, further tests fork processes that change the record at
 * the same time or are killed mid-change, and check that every read still sees a consistent
 * record.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/service_manager.h"
#include "support/temp_state_dir.h"
#ifndef _WIN32
#include "support/as_other_user.h"
#endif
#include "zrsched/host_settings.h"

namespace {

// Holds the fields copied out of QUERY_SERVICE_CONFIGA. error_control has a default of 0, so the
// four-value initializer in ReadRecord leaves it zero.
struct Record {
  DWORD type;
  DWORD start_type;
  std::string account;
  std::string display_name;
  DWORD error_control = 0;
};

// The service's record as the manager reports it; type 0 when unreadable.
Record ReadRecord() {
  Record record{0, 0, "", ""};
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = OpenServiceA(manager, "ZIRivurirez", SERVICE_QUERY_CONFIG);
  // A change between the two queries may make the record longer: then the
  // size is asked again.
  std::vector<unsigned char> buffer;
  // needed starts at 0 and the buffer starts empty, so the first query fails with
  // ERROR_INSUFFICIENT_BUFFER and reports the size. The loop stops once a query succeeds or fails
  // for any other reason, such as a null service handle.
  DWORD needed = 0;
  while (service && !QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data()),
                                         static_cast<DWORD>(buffer.size()), &needed) &&
         GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(needed);
  }
  // The two strings point inside buffer, so they are copied into std::string here, before buffer
  // is freed when the function returns.
  if (!buffer.empty() && needed <= buffer.size()) {
    const auto* config = reinterpret_cast<const QUERY_SERVICE_CONFIGA*>(buffer.data());
    record = {config->dwServiceType, config->dwStartType, config->lpServiceStartName, config->lpDisplayName,
              config->dwErrorControl};
  }
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return record;
}

class ServiceControlTest : public ::testing::Test {
 protected:
  // Creates the service with no account name, on demand start, with a display name that differs
  // from the service name. Later tests rely on all three as the starting record; the account then
  // reads back as LocalSystem.
  void SetUp() override {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = CreateServiceA(manager, "ZIRivurirez", "Vardeko Scheduler", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       "/usr/lib/zrsched/service", nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
  }

  // The system's manager keeps its services beyond the test.
  void TearDown() override {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceA(manager, "ZIRivurirez", 0x10000);  // the standard right DELETE
    // EXPECT rather than ASSERT lets both handles still be closed when the deletion fails.
    EXPECT_TRUE(DeleteService(service));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
  }

  // Writes a raw start name through the manager API and changes no other field, so
  // GetServiceAccount can be tested on names set directly.
  void SetAccount(const char* account) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceA(manager, "ZIRivurirez", SERVICE_CHANGE_CONFIG);
    ASSERT_TRUE(ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr,
                                     nullptr, nullptr, nullptr, account, nullptr, nullptr));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
  }

  TempStateDir state_;
};

// With system set to 1, the domain, user and password arguments are ignored. The record gains the
// interactive flag, automatic start and LocalSystem, and the display name is replaced by the
// service name.
TEST_F(ServiceControlTest, BuiltInAccountStartsAutomaticallyAndMayUseTheDesktop) {
  ASSERT_EQ(ChangeServiceAccount(1, "ignored", "ignored", "ignored"), 1);
  const Record record = ReadRecord();
  EXPECT_EQ(record.type, SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS);
  EXPECT_EQ(record.start_type, SERVICE_AUTO_START);
  EXPECT_EQ(record.account, "LocalSystem");
  EXPECT_EQ(record.display_name, "ZIRivurirez");

  // domain and user start non-empty, so the checks below can see that reading the built-in account
  // leaves them untouched.
  int system = 0;
  CString domain("kept");
  CString user("kept too");
  ASSERT_EQ(GetServiceAccount(system, domain, user), 1);
  EXPECT_EQ(system, 1);
  EXPECT_EQ(domain, "kept");
  EXPECT_EQ(user, "kept too");
}

TEST_F(ServiceControlTest, StartNamesAreSplitAtTheFirstBackslash) {
  struct Case {
    const char* start_name;
    const char* domain;
    const char* user;
  };
  // A name without a backslash gives an empty domain and the whole name as user. ".\\nobody"
  // splits into "." and "nobody". "localsystem" differs from the built-in name only in case, so
  // the built-in check is case-sensitive.
  for (const Case& c : {Case{"nobody", "", "nobody"}, Case{".\\nobody", ".", "nobody"},
                        Case{"localsystem", "", "localsystem"}}) {
    SetAccount(c.start_name);
    // Each output starts on a value the call must overwrite, so a stale result cannot pass.
    int system = 1;
    CString domain("x");
    CString user("y");
    ASSERT_EQ(GetServiceAccount(system, domain, user), 1);
    EXPECT_EQ(system, 0) << "only \"LocalSystem\" exactly is the built-in account";
    EXPECT_EQ(domain, c.domain) << c.start_name;
    EXPECT_EQ(user, c.user) << c.start_name;
  }
}

TEST_F(ServiceControlTest, StartModeOneIsAutomaticEveryOtherOnDemand) {
  struct Case {
    unsigned int mode;
    unsigned int automatic;
  };
  // SetUp created the service on demand start, so the getter reports 0 before any change.
  EXPECT_EQ(Interface_GetLanceService(), 0u);
  // Mode 1 appears twice, to check the start type switches back to automatic after mode 0; mode 2
  // shows that any mode other than 1 means on demand.
  for (const Case& c : {Case{1, 1}, Case{0, 0}, Case{1, 1}, Case{2, 0}}) {
    ASSERT_EQ(Interface_SetLanceService(c.mode), 1u);
    EXPECT_EQ(Interface_GetLanceService(), c.automatic) << c.mode;
    // Every start-mode change also resets the display name to the service name.
    EXPECT_EQ(ReadRecord().display_name, "ZIRivurirez");
  }
  // The loop left the service on demand start (mode 2), so automatic start here can only come from
  // the account change.
  ASSERT_EQ(ChangeServiceAccount(0, ".", "nobody", "pw"), 1);
  EXPECT_EQ(Interface_GetLanceService(), 1u) << "changing the account starts the service automatically";
}

// This test is outside the fixture, so no service exists in this state directory. Every call
// answers 0 and leaves system at 7.
TEST(ServiceControlWithoutServiceTest, EveryCallAnswersZero) {
  TempStateDir state;
  int system = 7;
  CString domain("d");
  CString user("u");
  EXPECT_EQ(ChangeServiceAccount(1, "", "", ""), 0);
  EXPECT_EQ(ChangeServiceAccount(0, ".", "nobody", "pw"), 0);
  EXPECT_EQ(GetServiceAccount(system, domain, user), 0);
  EXPECT_EQ(system, 7);
  EXPECT_EQ(Interface_SetLanceService(1), 0u);
  EXPECT_EQ(Interface_GetLanceService(), 0u);
  // Confirms through the manager that none of the calls above created the service as a side
  // effect.
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  EXPECT_EQ(OpenServiceA(manager, "ZIRivurirez", SERVICE_QUERY_CONFIG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  CloseServiceHandle(manager);
}

// What follows checks our service-manager stand-in: the accounts of this
// machine, processes that change the record at once or are killed while
// they do, and the record as it is kept.
#ifndef _WIN32

// A record is whole when its type and account belong to the same change:
// only the built-in account runs with the desktop.
bool IsWhole(const Record& record) {
  // These are the only two type and account pairs that ChangeAccountForRound and
  // ChangeServiceAccount write in the tests below. Any other combination means a reader saw the
  // type from one change and the account from another.
  return (record.type == (SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS) && record.account == "LocalSystem") ||
         (record.type == SERVICE_WIN32_OWN_PROCESS && record.account == ".\\nobody");
}

// Changes the record's fields through a handle of its own; FALSE when the
// manager refused.
BOOL ChangeFields(DWORD type, DWORD error_control, const char* account) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = OpenServiceA(manager, "ZIRivurirez", SERVICE_CHANGE_CONFIG);
  // SERVICE_NO_CHANGE for the start type and null for the other strings leave those fields alone,
  // so only type, error control and account can change.
  const BOOL changed = ChangeServiceConfigA(service, type, SERVICE_NO_CHANGE, error_control, nullptr, nullptr, nullptr,
                                            nullptr, account, nullptr, nullptr);
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return changed;
}

// The account change of round i: the built-in account in even rounds.
BOOL ChangeAccountForRound(int i) {
  // Type and account always change in the same call, so every round writes one of the two pairs
  // IsWhole accepts.
  return i % 2 == 0 ? ChangeFields(SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_NO_CHANGE,
                                   "LocalSystem")
                    : ChangeFields(SERVICE_WIN32_OWN_PROCESS, SERVICE_NO_CHANGE, ".\\nobody");
}

// Runs work in a forked child; its exit status is 0 when work answered true.
pid_t Spawn(const std::function<bool()>& work) {
  const pid_t child = fork();
  // The child ends with _exit, so it runs none of the atexit handlers or test teardown it
  // inherited from the parent.
  if (child == 0) _exit(work() ? 0 : 1);
  return child;
}

int ExitStatusOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  // A normal exit gives the exit code. Death by a signal gives 128 plus the signal number, for
  // example 137 for SIGKILL (9). A failed waitpid gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ThisHost() {
  char name[256] = {};
  // At most 255 bytes go into a zeroed 256-byte array, so the name stays terminated even if
  // gethostname truncates it.
  gethostname(name, sizeof name - 1);
  return name;
}

TEST_F(ServiceControlTest, NamedAccountsOfThisMachineAreTakenAndReadBack) {
  struct Case {
    std::string domain;
    std::string user;
  };
  // Both "." and this machine's own host name name the local machine. The record keeps the domain
  // as given, joined to the user by a backslash, and reading back returns the same two parts.
  for (const Case& c : {Case{".", "nobody"}, Case{ThisHost(), "root"}}) {
    ASSERT_EQ(ChangeServiceAccount(0, c.domain.c_str(), c.user.c_str(), "pw"), 1) << c.domain;
    const Record record = ReadRecord();
    EXPECT_EQ(record.type, SERVICE_WIN32_OWN_PROCESS);
    EXPECT_EQ(record.start_type, SERVICE_AUTO_START);
    EXPECT_EQ(record.account, c.domain + "\\" + c.user);
    int system = 1;
    CString domain;
    CString user;
    ASSERT_EQ(GetServiceAccount(system, domain, user), 1);
    EXPECT_EQ(system, 0);
    EXPECT_EQ(domain.Str(), c.domain);
    EXPECT_EQ(user.Str(), c.user);
  }
}

TEST_F(ServiceControlTest, UnknownAccountsChangeNothing) {
  struct Case {
    const char* domain;
    const char* user;
  };
  // An unknown user, a domain other than this machine, and an empty user name are each refused
  // with ERROR_INVALID_SERVICE_ACCOUNT.
  for (const Case& c : {Case{".", "no-such-user-zr"}, Case{"ELSEWHERE", "root"}, Case{".", ""}}) {
    EXPECT_EQ(ChangeServiceAccount(0, c.domain, c.user, "pw"), 0) << c.domain << "\\" << c.user;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_ACCOUNT);
    const Record record = ReadRecord();
    // SetUp's demand start and LocalSystem are still there, so a refused change writes no field,
    // not even the start type.
    EXPECT_EQ(record.start_type, SERVICE_DEMAND_START) << "the record stays as it was";
    EXPECT_EQ(record.account, "LocalSystem");
  }
}

TEST_F(ServiceControlTest, PasswordIsNotKept) {
  ASSERT_EQ(ChangeServiceAccount(0, ".", "nobody", "Zr-S3cret-pw"), 1);
  // The machine registry is kept in this file under the fixture's state directory.
  std::ifstream file(state_.path() + "/registry/machine.db", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A missing or unreadable file would make the search below pass trivially, so an empty read
  // fails the test.
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("Zr-S3cret-pw"), std::string::npos);
}

TEST_F(ServiceControlTest, OnlyTheBuiltInAccountMayUseTheDesktop) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = OpenServiceA(manager, "ZIRivurirez", SERVICE_CHANGE_CONFIG);
  // The manager itself refuses the interactive flag for a named account, without going through the
  // scheduler's calls.
  EXPECT_FALSE(ChangeServiceConfigA(service, SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
                                    SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr,
                                    ".\\nobody", "pw", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Boot start is refused for this service; no error code is checked for it.
  EXPECT_FALSE(ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_BOOT_START, SERVICE_NO_CHANGE, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

TEST_F(ServiceControlTest, ConcurrentChangesAreSeenWholeAndNoneIsLost) {
  constexpr int kChanges = 150;
  // Starting from a whole record lets every sample be checked, including the first.
  ASSERT_TRUE(ChangeAccountForRound(0));
  // One process changes only the account (with the type that goes with it),
  // the other only the error control; each ends on a value of its own.
  const pid_t accounts = Spawn([] {
    for (int i = 1; i <= kChanges; ++i) {
      if (!ChangeAccountForRound(i)) return false;
    }
    return true;
  });
  const pid_t error_controls = Spawn([] {
    for (int i = 1; i <= kChanges; ++i) {
      // Error control cycles through 0 to 3, while type and account stay unchanged. Round 150 ends
      // on 150 % 4 = 2.
      if (!ChangeFields(SERVICE_NO_CHANGE, static_cast<DWORD>(i % 4), nullptr)) return false;
    }
    return true;
  });
  ASSERT_GT(accounts, 0);
  ASSERT_GT(error_controls, 0);
  int samples = 0;
  int torn = 0;
  int status = 0;
  // Samples until the account changer has ended and at least 100 reads were made; status is filled
  // by the waitpid that sees it end. The error-control child is reaped later by ExitStatusOf.
  for (pid_t ended = 0; ended == 0 || samples < 100; ++samples) {
    if (ended == 0) ended = waitpid(accounts, &status, WNOHANG);
    const Record record = ReadRecord();
    if (!IsWhole(record)) {
      ++torn;
      ADD_FAILURE() << std::hex << record.type << " " << record.account;
    }
  }
  EXPECT_EQ(torn, 0) << "of " << samples << " samples";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ExitStatusOf(error_controls), 0);
  const Record last = ReadRecord();
  // 150 is even, so the account child ends on LocalSystem and the error-control child on 2. Both
  // last values surviving shows neither child wrote back the other's field as it had read it
  // earlier.
  EXPECT_EQ(last.account, kChanges % 2 == 0 ? "LocalSystem" : ".\\nobody");
  EXPECT_EQ(last.error_control, static_cast<DWORD>(kChanges % 4)) << "no change overwrote another with old values";
}

TEST_F(ServiceControlTest, ChangeKilledAtAnyMomentLeavesAWholeRecord) {
  // Starts on the built-in account, so the record is whole even if a child is killed before its
  // first change.
  ASSERT_EQ(ChangeServiceAccount(1, "", "", ""), 1);
  for (int round = 0; round < 20; ++round) {
    const pid_t changer = Spawn([] {
      // Alternates without end between the built-in account (even i) and ".\\nobody". Only SIGKILL
      // stops it, so the return after the loop is never reached.
      for (int i = 0;; ++i) ChangeServiceAccount(i % 2, ".", "nobody", "pw");
      return true;
    });
    ASSERT_GT(changer, 0);
    // The delay grows from 5 ms in round 0 to 62 ms in round 19, so the kill lands at different
    // points of a change.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 3 * round));
    kill(changer, SIGKILL);
    ASSERT_EQ(ExitStatusOf(changer), 128 + SIGKILL);
    const Record record = ReadRecord();
    EXPECT_TRUE(IsWhole(record)) << "round " << round << ": " << std::hex << record.type << " " << record.account;
    // Changing the start mode after each kill shows that a change cut off by the kill leaves
    // nothing behind that makes the next change fail.
    EXPECT_EQ(Interface_SetLanceService(round % 2), 1u) << "round " << round;
  }
}

// A recorded account this machine does not know must not stop start-mode changes, and those
// changes leave the account as it is. An account passed to ChangeServiceAccount is still checked.
TEST_F(ServiceControlTest, StartModeChangesWhateverAccountIsRecorded) {
  // Accounts this machine does not know: a system account of another kind,
  // and a user deleted after it was given to the service.
  for (const char* recorded : {"NT AUTHORITY\\NetworkService", ".\\deleted-user-zr"}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\ZIRivurirez", 0,
                            KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    // The terminating NUL is appended and counted in the size passed as REG_SZ data.
    const std::string text = std::string(recorded) + '\0';
    ASSERT_EQ(RegSetValueExA(key, "ObjectName", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                             static_cast<DWORD>(text.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The mode goes to 1 and back to 0, so the check cannot pass on the starting demand start
    // alone.
    for (unsigned int mode : {1u, 0u}) {
      EXPECT_EQ(Interface_SetLanceService(mode), 1u) << recorded;
      EXPECT_EQ(Interface_GetLanceService(), mode) << recorded;
    }
    EXPECT_EQ(ReadRecord().account, recorded);
    EXPECT_EQ(ChangeServiceAccount(0, ".", "deleted-user-zr", "pw"), 0) << "an account passed is still checked";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_ACCOUNT);
  }
}

TEST_F(ServiceControlTest, CallerWhoMayNotWriteTheMachineRegistryChangesNothing) {
  if (!CanSwitchUser()) GTEST_SKIP() << "needs root to act as another account";
  // Lets the other account reach the state directory, so the calls reach the manager and any
  // refusal comes from its access check.
  state_.OpenToEveryone();
  // Each failing step returns its own code, 1 to 4, so the expectation shows which step went
  // wrong.
  int answer = RunAsNobody([] {
    if (OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS) != nullptr) return 1;
    if (GetLastError() != ERROR_ACCESS_DENIED) return 2;
    int system = 0;
    CString domain;
    CString user;
    if (ChangeServiceAccount(1, "", "", "") != 0 || Interface_SetLanceService(1) != 0) return 3;
    if (GetServiceAccount(system, domain, user) != 0 || Interface_GetLanceService() != 0) return 4;
    return 0;
  });
  EXPECT_EQ(answer, 0);
  // The record keeps SetUp's demand start, so the refused calls changed nothing.
  EXPECT_EQ(ReadRecord().start_type, SERVICE_DEMAND_START);
}

#endif  // _WIN32

}  // namespace
