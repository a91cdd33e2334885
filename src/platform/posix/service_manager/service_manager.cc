/*
 * Implements the service control manager calls on top of the registry records. Every handle is an
 * entry of one process-wide OwnedHandles table holding a ServiceControlObject: either the manager,
 * or a service name together with the access asked at open. Each call first passes its handle
 * through Require, which checks the handle's kind and the rights the call needs, then reads or
 * writes the record by name. Creating and changing a service both build the record with
 * ApplyChanges and check it with CheckRecord before it is stored. A failure sets the thread's last
 * error and returns null or FALSE.
 */
#include "platform/service_manager.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/posix/service_manager/accounts.h"
#include "platform/posix/service_manager/records.h"
#include "platform/posix/system/owned_handles.h"

namespace zrsched {
namespace {

// What a service handle or the manager's handle stands for.
struct ServiceControlObject {
  // Require refuses a handle of the other kind with ERROR_INVALID_HANDLE, so a manager handle
  // cannot be used as a service handle or the reverse.
  bool is_manager;
  // The rights asked at open, kept as given; each later call is checked against them by Require.
  DWORD access;
  std::string service_name;  // services only
};

// Rights that change the manager's database or a service's record.
constexpr DWORD kManagerWriteRights = SC_MANAGER_CREATE_SERVICE | 0x0008 /* LOCK */ |
                                      0x0020 /* MODIFY_BOOT_CONFIG */ | 0x10000 | 0x40000 | 0x80000;
// Asking for any of these rights at open makes OpenServiceA require CheckMayChangeServices to
// succeed.
constexpr DWORD kServiceWriteRights = SERVICE_CHANGE_CONFIG | SERVICE_DELETE | 0x40000 | 0x80000;
// Names are counted in bytes: 256 are accepted, 257 are refused.
constexpr size_t kMaxServiceName = 256;

// Allocated once and never freed, so the table stays usable while the process exits.
OwnedHandles<SC_HANDLE, ServiceControlObject>& Handles() {
  static auto* handles = new OwnedHandles<SC_HANDLE, ServiceControlObject>;
  return *handles;
}

// Sets the last error and hands back the failure value. Call sites spell out Fail<SC_HANDLE>
// because a bare nullptr would deduce std::nullptr_t.
template <typename Result>
Result Fail(DWORD error, Result result) {
  SetLastError(error);
  return result;
}

// The object behind handle when it is of the kind asked for and holds the
// rights needed; null (last error set) otherwise.
std::shared_ptr<ServiceControlObject> Require(SC_HANDLE handle, bool manager, DWORD rights) {
  // The shared_ptr from Find keeps the object alive for the rest of the call even if the handle is
  // closed meanwhile.
  std::shared_ptr<ServiceControlObject> object = Handles().Find(handle);
  if (!object || object->is_manager != manager) return Fail(ERROR_INVALID_HANDLE, nullptr);
  // Every bit of rights must have been asked at open: a handle opened with only
  // SERVICE_QUERY_CONFIG fails DeleteService with ERROR_ACCESS_DENIED.
  if ((object->access & rights) != rights) return Fail(ERROR_ACCESS_DENIED, nullptr);
  return object;
}

bool IsValidServiceName(LPCSTR name) {
  // Null and empty names are refused before strlen is called.
  if (!name || !*name) return false;
  const size_t length = std::strlen(name);
  // A backslash would make KeyOf reach a key below the service's own key; slashes are refused as
  // well.
  return length <= kMaxServiceName && !std::strchr(name, '\\') && !std::strchr(name, '/');
}

SC_HANDLE NewServiceHandle(std::string name, DWORD access) {
  return Handles().Adopt(std::make_shared<ServiceControlObject>(ServiceControlObject{false, access, std::move(name)}));
}

// A service's type, start type and error control must be ones a program
// service can have, and only the built-in account may use the desktop.
bool IsValidRecord(const ServiceRecord& record) {
  // The interactive bit is removed before the type is compared, so own-process plus interactive
  // passes here and is then held to the account rule.
  const DWORD base_type = record.type & ~SERVICE_INTERACTIVE_PROCESS;
  if (base_type != SERVICE_WIN32_OWN_PROCESS && base_type != SERVICE_WIN32_SHARE_PROCESS) return false;
  // Only the auto, demand and disabled start types are accepted; boot and system start are
  // refused.
  if (record.start_type < SERVICE_AUTO_START || record.start_type > SERVICE_DISABLED) return false;
  if (record.error_control > SERVICE_ERROR_CRITICAL) return false;
  return !(record.type & SERVICE_INTERACTIVE_PROCESS) || IsLocalSystemAccount(record.account);
}

// A null list leaves the dependencies; a list is names each ended by a NUL
// and ended by one more.
std::string DependencyList(LPCSTR dependencies) {
  std::string list;
  // Walks the names until the empty one that ends the list. Each name is appended with its own
  // NUL, but the final extra NUL is not: "a\0b\0\0" gives "a\0b\0", and "\0" gives an empty list
  // that clears the dependencies.
  for (const char* name = dependencies; *name; name += std::strlen(name) + 1) list.append(name, std::strlen(name) + 1);
  return list;
}

void ApplyChanges(ServiceRecord* record, DWORD type, DWORD start_type, DWORD error_control, LPCSTR binary_path,
                  LPCSTR group, LPCSTR dependencies, LPCSTR account, LPCSTR display_name) {
  // SERVICE_NO_CHANGE and null pointers keep the current value, while an empty string does replace
  // a text with empty.
  if (type != SERVICE_NO_CHANGE) record->type = type;
  if (start_type != SERVICE_NO_CHANGE) record->start_type = start_type;
  if (error_control != SERVICE_NO_CHANGE) record->error_control = error_control;
  if (binary_path) record->image_path = binary_path;
  if (group) record->group = group;
  if (dependencies) record->dependencies = DependencyList(dependencies);
  if (account) record->account = account;
  if (display_name) record->display_name = display_name;
}

// A record may be stored when it is one a program service can have and
// its account, when the call names one, is known to this system: an account
// recorded earlier is not checked again by a call that leaves it as it is.
DWORD CheckRecord(const ServiceRecord& record, bool account_given) {
  if (!IsValidRecord(record)) return ERROR_INVALID_PARAMETER;
  if (account_given && !IsKnownServiceAccount(record.account)) return ERROR_INVALID_SERVICE_ACCOUNT;
  return ERROR_SUCCESS;
}

// Lays the record out after the structure, each text with its NUL.
void FillConfig(const ServiceRecord& record, QUERY_SERVICE_CONFIGA* config) {
  // The texts start right after the structure; the caller must already have checked the buffer
  // against ConfigSize.
  char* next = reinterpret_cast<char*>(config + 1);
  auto place = [&next](const std::string& text, size_t size) {
    char* start = next;
    std::memcpy(start, text.data(), text.size());
    // With size = text.size() + 1 this writes one NUL. For the dependencies, whose names already
    // end in NULs, that NUL closes the list: "a\0" becomes "a\0\0".
    std::memset(start + text.size(), 0, size - text.size());
    next += size;
    return start;
  };
  config->dwServiceType = record.type;
  config->dwStartType = record.start_type;
  config->dwErrorControl = record.error_control;
  // No tag is kept in the record, so it always reads as zero.
  config->dwTagId = 0;
  config->lpBinaryPathName = place(record.image_path, record.image_path.size() + 1);
  config->lpLoadOrderGroup = place(record.group, record.group.size() + 1);
  config->lpDependencies = place(record.dependencies, record.dependencies.size() + 1);
  config->lpServiceStartName = place(record.account, record.account.size() + 1);
  config->lpDisplayName = place(record.display_name, record.display_name.size() + 1);
}

DWORD ConfigSize(const ServiceRecord& record) {
  // The 5 is one NUL for each of the five texts, matching FillConfig: an image path "/bin/x" with
  // every other text empty needs sizeof plus 6 plus 5 bytes.
  return static_cast<DWORD>(sizeof(QUERY_SERVICE_CONFIGA) + record.image_path.size() + record.group.size() +
                            record.dependencies.size() + record.account.size() + record.display_name.size() + 5);
}

}  // namespace
}  // namespace zrsched

using zrsched::Fail;
using zrsched::ServiceRecord;

SC_HANDLE OpenSCManagerA(LPCSTR machine_name, LPCSTR database_name, DWORD access) {
  // Only the local machine is served; any non-empty machine name is refused.
  if (machine_name && *machine_name) return Fail<SC_HANDLE>(ERROR_INVALID_NAME, nullptr);
  // A null database name is taken as the active database.
  if (database_name && std::strcmp(database_name, "ServicesActive") != 0) {
    return Fail<SC_HANDLE>(ERROR_DATABASE_DOES_NOT_EXIST, nullptr);
  }
  // Permission is checked only when write rights are asked, so read-only opens skip the registry
  // probe.
  if (access & zrsched::kManagerWriteRights) {
    const DWORD allowed = zrsched::CheckMayChangeServices();
    if (allowed != ERROR_SUCCESS) return Fail<SC_HANDLE>(allowed, nullptr);
  }
  return zrsched::Handles().Adopt(
      std::make_shared<zrsched::ServiceControlObject>(zrsched::ServiceControlObject{true, access, std::string()}));
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR service_name, DWORD access) {
  // Require has already set the last error.
  if (!zrsched::Require(manager, true, SC_MANAGER_CONNECT)) return nullptr;
  if (!zrsched::IsValidServiceName(service_name)) return Fail<SC_HANDLE>(ERROR_INVALID_NAME, nullptr);
  ServiceRecord record;
  // The record is read only to confirm that the service exists, and its contents are dropped.
  // Existence is checked before permission, so a missing service reports
  // ERROR_SERVICE_DOES_NOT_EXIST to any caller.
  DWORD result = zrsched::ReadServiceRecord(service_name, &record);
  if (result == ERROR_SUCCESS && (access & zrsched::kServiceWriteRights)) result = zrsched::CheckMayChangeServices();
  if (result != ERROR_SUCCESS) return Fail<SC_HANDLE>(result, nullptr);
  // The handle stores only the name. Each later call reads the record again, so after the service
  // is deleted those calls fail with ERROR_SERVICE_DOES_NOT_EXIST.
  return zrsched::NewServiceHandle(service_name, access);
}

SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR service_name, LPCSTR display_name, DWORD access,
                         DWORD service_type, DWORD start_type, DWORD error_control, LPCSTR binary_path,
                         LPCSTR load_order_group, DWORD* /*tag_id*/, LPCSTR dependencies, LPCSTR account,
                         LPCSTR /*password*/) {
  if (!zrsched::Require(manager, true, SC_MANAGER_CREATE_SERVICE)) return nullptr;
  // A missing binary path is also reported as ERROR_INVALID_NAME.
  if (!zrsched::IsValidServiceName(service_name) || !binary_path) return Fail<SC_HANDLE>(ERROR_INVALID_NAME, nullptr);
  ServiceRecord record;
  // These defaults stay when the caller passes a null account or display name.
  record.account = "LocalSystem";
  record.display_name = service_name;
  // Passing SERVICE_NO_CHANGE for the type or the start type here leaves the record's zero in
  // place, which IsValidRecord refuses.
  zrsched::ApplyChanges(&record, service_type, start_type, error_control, binary_path, load_order_group,
                        dependencies, account, display_name);
  // The default LocalSystem account is not passed through IsKnownServiceAccount; only an account
  // the caller names is.
  DWORD result = zrsched::CheckRecord(record, account != nullptr);
  // If a record already exists under this name, CreateServiceRecord answers ERROR_SERVICE_EXISTS
  // and nothing is written.
  if (result == ERROR_SUCCESS) result = zrsched::CreateServiceRecord(service_name, record);
  if (result != ERROR_SUCCESS) return Fail<SC_HANDLE>(result, nullptr);
  return zrsched::NewServiceHandle(service_name, access);
}

BOOL DeleteService(SC_HANDLE service) {
  auto object = zrsched::Require(service, false, SERVICE_DELETE);
  if (!object) return FALSE;
  // Only the key is deleted. Other handles to this name stay in the table, and their later reads
  // fail.
  const DWORD result = zrsched::DeleteServiceRecord(object->service_name);
  return result == ERROR_SUCCESS ? TRUE : Fail(result, FALSE);
}

BOOL QueryServiceConfigA(SC_HANDLE service, QUERY_SERVICE_CONFIGA* config, DWORD size, DWORD* needed) {
  auto object = zrsched::Require(service, false, SERVICE_QUERY_CONFIG);
  if (!object) return FALSE;
  // needed is required even when the buffer is large enough.
  if (!needed) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  ServiceRecord record;
  const DWORD result = zrsched::ReadServiceRecord(object->service_name, &record);
  if (result != ERROR_SUCCESS) return Fail(result, FALSE);
  *needed = zrsched::ConfigSize(record);
  if (!config || size < *needed) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  zrsched::FillConfig(record, config);
  return TRUE;
}

BOOL ChangeServiceConfigA(SC_HANDLE service, DWORD service_type, DWORD start_type, DWORD error_control,
                          LPCSTR binary_path, LPCSTR load_order_group, DWORD* /*tag_id*/, LPCSTR dependencies,
                          LPCSTR account, LPCSTR /*password*/, LPCSTR display_name) {
  auto object = zrsched::Require(service, false, SERVICE_CHANGE_CONFIG);
  if (!object) return FALSE;
  // The password goes nowhere.
  const DWORD result = zrsched::ChangeServiceRecord(object->service_name, [&](ServiceRecord* record) {
    // Runs inside the registry transaction on the record as stored now, so fields this call leaves
    // alone keep their current values.
    zrsched::ApplyChanges(record, service_type, start_type, error_control, binary_path, load_order_group,
                          dependencies, account, display_name);
    // Any result other than ERROR_SUCCESS makes ChangeServiceRecord skip the write, which leaves
    // the stored record as it was.
    return zrsched::CheckRecord(*record, account != nullptr);
  });
  return result == ERROR_SUCCESS ? TRUE : Fail(result, FALSE);
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  // A second close of the same handle finds nothing in the table and fails with
  // ERROR_INVALID_HANDLE.
  return zrsched::Handles().Release(handle) ? TRUE : Fail(ERROR_INVALID_HANDLE, FALSE);
}
