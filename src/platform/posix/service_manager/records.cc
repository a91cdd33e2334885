/*
 * Keeps each service as a set of named registry values under the services key and converts between
 * those values and a ServiceRecord. Each public call opens the service's key through OpenedKey,
 * which closes it when the call returns. The reading or writing then happens inside one
 * ReadValuesTogether or ChangeValuesTogether callback. ReadFields and WriteFields turn numbers and
 * texts into value bytes and back, and HoldsRecord decides from the presence of "Type" whether a
 * key holds a service at all. A registry "not found" is reported as the service not existing,
 * except by the create call and the permission check.
 */
#include "platform/posix/service_manager/records.h"

#include <algorithm>
#include <cstring>

#include "platform/posix/registry/value_batch.h"
#include "platform/registry.h"

namespace zrsched {
namespace {

// The name is appended after one backslash, so "Foo" gives the services key followed by "\Foo";
// callers keep separators out of the name.
std::string KeyOf(const std::string& name) { return std::string(kServicesKey) + "\\" + name; }

// Owns one key handle filled in by an open or create call through Receive and closes it when the
// scope ends; copying is deleted so the key is closed exactly once.
class OpenedKey {
 public:
  OpenedKey() = default;
  ~OpenedKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  HKEY* Receive() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Only the not-found code is renamed; every other registry code passes through unchanged, with
// ERROR_SUCCESS staying zero.
DWORD AsServiceResult(LONG registry_result) {
  return registry_result == ERROR_FILE_NOT_FOUND ? ERROR_SERVICE_DOES_NOT_EXIST
                                                 : static_cast<DWORD>(registry_result);
}

// A missing value reads as empty; any other failure is passed on.
LONG ReadBytes(ValueBatch& values, const char* name, std::string* bytes) {
  DWORD type = 0;
  LONG result = values.Query(name, &type, bytes);
  // Turning the absence into success lets a record that lacks an optional value such as "Group"
  // still read as a whole.
  if (result == ERROR_FILE_NOT_FOUND) bytes->clear();
  return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

LONG ReadText(ValueBatch& values, const char* name, std::string* text) {
  LONG result = ReadBytes(values, name, text);
  // Cuts the text at its first NUL, which drops the terminator that WriteText stores: stored
  // "abc\0" reads back as "abc".
  text->resize(std::strlen(text->c_str()));
  return result;
}

LONG ReadNumber(ValueBatch& values, const char* name, DWORD* number) {
  std::string bytes;
  LONG result = ReadBytes(values, name, &bytes);
  *number = 0;
  // Copies at most four bytes into a zeroed number, so a missing value reads as 0, a shorter value
  // fills only its first bytes and a longer one is cut.
  std::memcpy(number, bytes.data(), std::min(bytes.size(), sizeof *number));
  return result;
}

LONG ReadFields(ValueBatch& values, ServiceRecord* record) {
  // All eight reads run before any result is checked, so fields after a failing one are still
  // filled; the first failure in this listed order is the one returned.
  const LONG results[] = {
      ReadNumber(values, "Type", &record->type),
      ReadNumber(values, "Start", &record->start_type),
      ReadNumber(values, "ErrorControl", &record->error_control),
      ReadText(values, "ImagePath", &record->image_path),
      ReadText(values, "Group", &record->group),
      ReadBytes(values, "DependOnService", &record->dependencies),
      ReadText(values, "ObjectName", &record->account),
      ReadText(values, "DisplayName", &record->display_name),
  };
  // The stored list "a\0b\0\0" becomes "a\0b\0"; only the extra terminator goes, and each name
  // keeps its own.
  if (!record->dependencies.empty()) record->dependencies.pop_back();  // the list's final NUL
  for (LONG result : results) {
    if (result != ERROR_SUCCESS) return result;
  }
  return ERROR_SUCCESS;
}

LONG WriteText(ValueBatch& values, const char* name, DWORD type, const std::string& text) {
  // size() + 1 stores the terminating NUL as part of the value, which ReadText later cuts off
  // again.
  return values.Set(name, type, std::string_view(text.c_str(), text.size() + 1));
}

LONG WriteNumber(ValueBatch& values, const char* name, DWORD number) {
  // The value holds the number's four bytes in memory order, which ReadNumber copies back the same
  // way.
  return values.Set(name, REG_DWORD, std::string_view(reinterpret_cast<const char*>(&number), sizeof number));
}

LONG WriteFields(ValueBatch& values, const ServiceRecord& record) {
  // Every value is written even after a failure, and the first failure is returned; the
  // dependencies get one more NUL so the stored list ends with two, as ReadFields expects.
  const LONG results[] = {
      WriteNumber(values, "Type", record.type),
      WriteNumber(values, "Start", record.start_type),
      WriteNumber(values, "ErrorControl", record.error_control),
      WriteText(values, "ImagePath", REG_EXPAND_SZ, record.image_path),
      WriteText(values, "Group", REG_SZ, record.group),
      values.Set("DependOnService", REG_MULTI_SZ, record.dependencies + '\0'),
      WriteText(values, "ObjectName", REG_SZ, record.account),
      WriteText(values, "DisplayName", REG_SZ, record.display_name),
  };
  for (LONG result : results) {
    if (result != ERROR_SUCCESS) return result;
  }
  return ERROR_SUCCESS;
}

// A registration that was interrupted before its record was written leaves
// a key without a "Type"; such a key holds no service.
bool HoldsRecord(ValueBatch& values) {
  std::string type;
  DWORD kind = 0;
  // Only an absent "Type" counts as no record; any other query failure counts as a record, so the
  // later reads report that failure.
  return values.Query("Type", &kind, &type) != ERROR_FILE_NOT_FOUND;
}

}  // namespace

// The key is opened for querying only. A missing key and a key without "Type" both come back as
// ERROR_SERVICE_DOES_NOT_EXIST through AsServiceResult.
DWORD ReadServiceRecord(const std::string& name, ServiceRecord* record) {
  OpenedKey key;
  LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, KEY_QUERY_VALUE, key.Receive());
  if (result != ERROR_SUCCESS) return AsServiceResult(result);
  return AsServiceResult(ReadValuesTogether(key.get(), [record](ValueBatch& values) {
    return HoldsRecord(values) ? ReadFields(values, record) : static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  }));
}

DWORD ChangeServiceRecord(const std::string& name, const std::function<DWORD(ServiceRecord*)>& change) {
  OpenedKey key;
  LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, KEY_ALL_ACCESS, key.Receive());
  if (result != ERROR_SUCCESS) return AsServiceResult(result);
  return AsServiceResult(ChangeValuesTogether(key.get(), [&change](ValueBatch& values) {
    if (!HoldsRecord(values)) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    ServiceRecord record;
    LONG outcome = ReadFields(values, &record);
    // change runs only on a record that was fully read, and its DWORD result is passed on as the
    // batch's result.
    if (outcome == ERROR_SUCCESS) outcome = static_cast<LONG>(change(&record));
    // The whole record is written back, not just the fields that change touched.
    return outcome == ERROR_SUCCESS ? WriteFields(values, record) : outcome;
  }));
}

// RegCreateKeyExA also opens a key that already exists, so a key left without "Type" is filled in
// rather than refused. Results here are returned without AsServiceResult.
DWORD CreateServiceRecord(const std::string& name, const ServiceRecord& record) {
  OpenedKey key;
  LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, "", REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr);
  if (result != ERROR_SUCCESS) return static_cast<DWORD>(result);
  return static_cast<DWORD>(ChangeValuesTogether(key.get(), [&record](ValueBatch& values) {
    return HoldsRecord(values) ? static_cast<LONG>(ERROR_SERVICE_EXISTS) : WriteFields(values, record);
  }));
}

// Removes the service's key; a missing key is reported as ERROR_SERVICE_DOES_NOT_EXIST.
DWORD DeleteServiceRecord(const std::string& name) {
  return AsServiceResult(RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str()));
}

// Creating or opening the services key with full access is the test itself. The key is closed
// again by OpenedKey, and the registry's result is returned unchanged.
DWORD CheckMayChangeServices() {
  OpenedKey key;
  return static_cast<DWORD>(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, "", REG_OPTION_NON_VOLATILE,
                                            KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr));
}

}  // namespace zrsched
