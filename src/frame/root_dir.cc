/*
 * Reads the root directory from one machine-wide registry value through a fixed-size buffer. Both
 * exported root getters return that text, or an empty one when the value cannot be read.
 */
#include "frame/root_dir.h"

#include "zrsched/frame.h"

namespace zrsched {
namespace {

constexpr const char* kRootDirKey = "Software\\Quillmor\\Vardeko\\1.0";
constexpr const char* kRootDirValue = "AppDir";
constexpr DWORD kMaxPath = 260;

CString ReadRootDir() {
  CString root;
  // On failure a fresh empty text is returned rather than whatever the buffer holds.
  if (!QueryRegistryString(HKEY_LOCAL_MACHINE, kRootDirKey, kRootDirValue, root, kMaxPath)) return CString();
  return root;
}

}  // namespace

bool QueryRegistryString(HKEY root, LPCSTR sub_key, LPCSTR value_name, CString& out, DWORD buffer_size) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, sub_key, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD size = buffer_size;
  // The buffer is zero-filled, so a text stored without its NUL still ends.
  out.Empty();
  char* buffer = out.GetBuffer(static_cast<int>(buffer_size));
  LONG result = RegQueryValueExA(key, value_name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  // ReleaseBuffer takes the length from the first NUL, so out holds only the text that was read.
  out.ReleaseBuffer();
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

}  // namespace zrsched

// Nothing is cached: every call queries the registry again.
CString GetVardekoRootDir() { return zrsched::ReadRootDir(); }

CString GetSchedulerRootDir() { return zrsched::ReadRootDir(); }
