/*
 * Opens the scheduler's service through the service control manager and reads or changes its logon
 * account and start type. Each public function holds a SchedulerService whose smart handles close
 * both handles on every return path. Reading the configuration takes two query calls: one for the
 * size and one for the record. Each function returns 1 on success and 0 on any failure.
 */
#include <memory>
#include <vector>

#include "platform/service_manager.h"
#include "zrsched/host_settings.h"

namespace {

// Passed as the last argument of every ChangeServiceConfigA call, which sets the display name, so
// each change also resets the display name to this value.
constexpr const char* kServiceName = "ZIRivurirez";
// Matched exactly against the stored start name to detect the system account.
constexpr const char* kLocalSystem = "LocalSystem";

struct ServiceHandleCloser {
  void operator()(SC_HANDLE__* handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<SC_HANDLE__, ServiceHandleCloser>;

// The manager, opened with full access, and the scheduler's service in it;
// the service's handle is closed before the manager's.
struct SchedulerService {
  // Members are destroyed in reverse declaration order, which closes service before manager.
  ServiceHandle manager;
  ServiceHandle service;
};

// The manager is always opened with full access; only the service uses `access`. If either open
// fails, the handles already opened are closed when `opened` is destroyed.
bool OpenSchedulerService(DWORD access, SchedulerService* opened) {
  opened->manager.reset(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!opened->manager) return false;
  opened->service.reset(OpenServiceA(opened->manager.get(), kServiceName, access));
  return opened->service != nullptr;
}

// Asks for the size first, then reads the record into a buffer of that size.
bool ReadServiceConfig(SC_HANDLE service, std::vector<unsigned char>* buffer) {
  // Cleared so that the check below sees only this query's error. The sizing call with no buffer
  // must fail with ERROR_INSUFFICIENT_BUFFER; any other result, including success, returns false.
  SetLastError(ERROR_SUCCESS);
  DWORD needed = 0;
  QueryServiceConfigA(service, nullptr, 0, &needed);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  buffer->assign(needed, 0);
  return QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer->data()), needed, &needed);
}

// Only valid for a buffer that ReadServiceConfig has filled successfully.
const QUERY_SERVICE_CONFIGA& ConfigIn(const std::vector<unsigned char>& buffer) {
  return *reinterpret_cast<const QUERY_SERVICE_CONFIGA*>(buffer.data());
}

}  // namespace

int ChangeServiceAccount(int system, CString domain, CString user, CString password) {
  SchedulerService opened;
  std::vector<unsigned char> config;
  if (!OpenSchedulerService(SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG, &opened) ||
      !ReadServiceConfig(opened.service.get(), &config)) {
    return 0;
  }
  if (system == 1) {
    return ChangeServiceConfigA(opened.service.get(), SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
                                SERVICE_AUTO_START, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr,
                                kLocalSystem, "", kServiceName)
               ? 1
               : 0;
  }
  // Domain "WORK" and user "sched" give "WORK\sched"; an empty domain gives "\sched".
  const CString account = domain + "\\" + user;
  SetLastError(ERROR_SUCCESS);
  return ChangeServiceConfigA(opened.service.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                              SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr, account, password,
                              kServiceName)
             ? 1
             : 0;
}

// The start name is split at its first backslash: "WORK\sched" gives domain "WORK" and user
// "sched", and a name without one gives an empty domain and the whole name as user. For
// LocalSystem, domain and user are left untouched.
int GetServiceAccount(int& system, CString& domain, CString& user) {
  SchedulerService opened;
  std::vector<unsigned char> config;
  if (!OpenSchedulerService(SERVICE_QUERY_CONFIG, &opened) || !ReadServiceConfig(opened.service.get(), &config)) {
    return 0;
  }
  const CString start_name = ConfigIn(config).lpServiceStartName;
  if (start_name == kLocalSystem) {
    system = 1;
    return 1;
  }
  system = 0;
  const int separator = start_name.Find('\\');
  domain = separator < 0 ? CString() : start_name.Left(separator);
  user = separator < 0 ? start_name : start_name.Mid(separator + 1);
  return 1;
}

unsigned int Interface_SetLanceService(unsigned int mode) {
  SchedulerService opened;
  if (!OpenSchedulerService(SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG, &opened)) return 0;
  // Mode 1 means automatic start; any other value means demand start.
  const DWORD start_type = mode == 1 ? SERVICE_AUTO_START : SERVICE_DEMAND_START;
  return ChangeServiceConfigA(opened.service.get(), SERVICE_NO_CHANGE, start_type, SERVICE_NO_CHANGE, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, kServiceName)
             ? 1
             : 0;
}

unsigned int Interface_GetLanceService() {
  SchedulerService opened;
  std::vector<unsigned char> config;
  if (!OpenSchedulerService(SERVICE_QUERY_CONFIG, &opened) || !ReadServiceConfig(opened.service.get(), &config)) {
    return 0;
  }
  // Returns 0 both for a start type other than automatic and for a failed query, so callers cannot
  // tell the two apart.
  return ConfigIn(config).dwStartType == SERVICE_AUTO_START ? 1 : 0;
}
