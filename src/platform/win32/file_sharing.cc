#include "platform/file_sharing.h"

#include <windows.h>

#include "platform/win32/file_support.h"

namespace zrsched {

// Openers of the compound file share it with nobody while they have it;
// a handle kept open would refuse them, so the file is opened each time.
bool FileFreeToOpenAlone(const std::string& path, const FileState&) {
  const FileHandle file(
      CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid();
}

}  // namespace zrsched
