/*
 * Wraps one HKEY under HKEY_LOCAL_MACHINE. The constructor creates or opens the key with full
 * access and throws on failure, every setter goes through Set, and the destructor closes the key.
 */
#include "machine_key.h"

#include "exit_status.h"
#include "result_text.h"

namespace zrcli {

MachineKey::MachineKey(const std::string& path) : path_(path) {
  LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, "", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key_, nullptr);
  if (result != 0) {
    throw OperationFailed("cannot open the machine registry key \"" + path +
                          "\" for writing: " + WindowsErrorText(result));
  }
}

MachineKey::~MachineKey() { RegCloseKey(key_); }

void MachineKey::SetText(const char* name, const std::string& text) {
  // The size counts the terminating NUL, so "abc" is stored as 4 bytes.
  Set(name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
}

void MachineKey::SetNumber(const char* name, DWORD number) {
  // Stores the bytes of the DWORD as they lie in memory.
  Set(name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

void MachineKey::Set(const char* name, DWORD type, const BYTE* data, DWORD size) {
  LONG result = RegSetValueExA(key_, name, 0, type, data, size);
  if (result != 0) {
    throw OperationFailed("cannot write \"" + std::string(name) + "\" under \"" + path_ +
                          "\": " + WindowsErrorText(result));
  }
}

}  // namespace zrcli
