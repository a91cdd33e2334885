/*
 * Reads, writes and deletes a service's values in its machine-registry key, turning the record's
 * fields into values of fixed names and back. Each call opens its own key through OpenedKey, which
 * closes it on leaving, and a missing key comes back as ERROR_SERVICE_DOES_NOT_EXIST.
 */
#include "platform/service_records.h"

#include <vector>

#include "platform/registry.h"

namespace zrsched {
namespace {

std::string KeyOf(const std::string& name) { return std::string(kServicesKey) + "\\" + name; }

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

// Only a missing key is renamed for the service manager; every other registry answer passes
// through unchanged.
DWORD AsServiceResult(LONG registry_result) {
  return registry_result == ERROR_FILE_NOT_FOUND ? ERROR_SERVICE_DOES_NOT_EXIST
                                                 : static_cast<DWORD>(registry_result);
}

std::string ReadBytes(HKEY key, const char* name) {
  // First asked with no buffer to learn the size, then again into a buffer of that size; the size
  // from the second call trims the buffer. Any failure reads as empty.
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return std::string();
  std::string bytes(size, '\0');
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS) {
    return std::string();
  }
  bytes.resize(size);
  return bytes;
}

std::string ReadText(HKEY key, const char* name) {
  std::string text = ReadBytes(key, name);
  // Cuts at the first NUL, so the stored terminator and anything after an embedded NUL are
  // dropped.
  return text.substr(0, text.find('\0'));
}

DWORD ReadNumber(HKEY key, const char* name) {
  // The query's answer is ignored: the result is 0 unless the query wrote a value.
  DWORD value = 0;
  DWORD size = sizeof value;
  RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  return value;
}

LONG WriteBytes(HKEY key, const char* name, DWORD type, const std::string& bytes) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size()));
}

LONG WriteText(HKEY key, const char* name, DWORD type, const std::string& text) {
  return WriteBytes(key, name, type, text + '\0');
}

LONG WriteNumber(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// DependOnService gets one more NUL to end the list: names a and b, held as "a\0b\0", are stored
// as "a\0b\0\0", and ReadServiceRecord drops that last NUL again.
LONG WriteFields(HKEY key, const ServiceRecord& record) {
  // Every write is made even after one fails, since all the initialisers are evaluated; the first
  // failure in this order is answered.
  const LONG results[] = {
      WriteNumber(key, "Type", record.type),
      WriteNumber(key, "Start", record.start_type),
      WriteNumber(key, "ErrorControl", record.error_control),
      WriteText(key, "ImagePath", REG_EXPAND_SZ, record.image_path),
      WriteText(key, "Group", REG_SZ, record.group),
      WriteBytes(key, "DependOnService", REG_MULTI_SZ, record.dependencies + '\0'),
      WriteText(key, "ObjectName", REG_SZ, record.account),
      WriteText(key, "DisplayName", REG_SZ, record.display_name),
  };
  for (LONG result : results) {
    if (result != ERROR_SUCCESS) return result;
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD ReadServiceRecord(const std::string& name, ServiceRecord* record) {
  OpenedKey key;
  LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, KEY_QUERY_VALUE, key.Receive());
  if (result != ERROR_SUCCESS) return AsServiceResult(result);
  record->type = ReadNumber(key.get(), "Type");
  record->start_type = ReadNumber(key.get(), "Start");
  record->error_control = ReadNumber(key.get(), "ErrorControl");
  record->image_path = ReadText(key.get(), "ImagePath");
  record->group = ReadText(key.get(), "Group");
  record->dependencies = ReadBytes(key.get(), "DependOnService");
  if (!record->dependencies.empty()) record->dependencies.pop_back();  // the list's final NUL
  record->account = ReadText(key.get(), "ObjectName");
  record->display_name = ReadText(key.get(), "DisplayName");
  return ERROR_SUCCESS;
}

DWORD WriteServiceRecord(const std::string& name, const ServiceRecord& record, bool create) {
  OpenedKey key;
  DWORD disposition = 0;
  // With create, the key is made or opened with all rights, and the disposition then tells an
  // existing service from a new one.
  LONG result = create ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, "", REG_OPTION_NON_VOLATILE,
                                         KEY_ALL_ACCESS, nullptr, key.Receive(), &disposition)
                       : RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, KEY_ALL_ACCESS, key.Receive());
  if (result != ERROR_SUCCESS) return AsServiceResult(result);
  // An existing service's key is left as it is: no field is written.
  if (create && disposition == REG_OPENED_EXISTING_KEY) return ERROR_SERVICE_EXISTS;
  return static_cast<DWORD>(WriteFields(key.get(), record));
}

DWORD DeleteServiceRecord(const std::string& name) {
  return AsServiceResult(RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str()));
}

// Answers by trying to create or open the services key with all rights; the key is closed again at
// once.
DWORD CheckMayChangeServices() {
  OpenedKey key;
  return static_cast<DWORD>(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, "", REG_OPTION_NON_VOLATILE,
                                            KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr));
}

}  // namespace zrsched
