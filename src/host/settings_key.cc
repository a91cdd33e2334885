#include "host/settings_key.h"

#include <cstring>
#include <vector>

namespace zrsched {
namespace {

constexpr const char* kSettingsKey = "Software\\Quillmor\\Vardeko 1.0\\Plovisen";
constexpr DWORD kFirstTextRead = 1024;

// The settings key, open with full access, closed on every path.
class SettingsKey {
 public:
  SettingsKey(HKEY root, bool create) {
    const LONG result =
        create ? RegCreateKeyExA(root, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                 &key_, nullptr)
               : RegOpenKeyExA(root, kSettingsKey, 0, KEY_ALL_ACCESS, &key_);
    if (result != ERROR_SUCCESS) key_ = nullptr;
  }
  ~SettingsKey() {
    if (key_) RegCloseKey(key_);
  }
  SettingsKey(const SettingsKey&) = delete;
  SettingsKey& operator=(const SettingsKey&) = delete;

  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Reads into a buffer of `offered` bytes plus one for a terminator.
LONG ReadTextInto(HKEY key, const char* name, DWORD* offered, std::vector<char>* buffer) {
  buffer->assign(*offered + 1, '\0');
  return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer->data()), offered);
}

}  // namespace

void WriteNumberSetting(HKEY root, const char* name, DWORD value) {
  SettingsKey key(root, true);
  if (key.get()) RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

DWORD ReadNumberSetting(HKEY root, const char* name, DWORD fallback) {
  SettingsKey key(root, false);
  if (!key.get()) return fallback;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
    return fallback;
  }
  return value;
}

void WriteTextSetting(HKEY root, const char* name, const char* text) {
  SettingsKey key(root, true);
  if (!key.get()) return;
  RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 static_cast<DWORD>(std::strlen(text) + 1));
}

// A first read with room for most texts; a longer one is read again at the
// size the registry reports.
CString ReadTextSetting(HKEY root, const char* name) {
  SettingsKey key(root, false);
  if (!key.get()) return CString();
  std::vector<char> buffer;
  DWORD size = kFirstTextRead;
  LONG result = ReadTextInto(key.get(), name, &size, &buffer);
  if (result == ERROR_MORE_DATA) result = ReadTextInto(key.get(), name, &size, &buffer);
  return result == ERROR_SUCCESS ? CString(buffer.data()) : CString();
}

}  // namespace zrsched
