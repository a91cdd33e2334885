/*
 * Gives the Windows path with each backslash turned into a slash, nothing else changed.
 */
#include "platform/path_separators.h"

#include <algorithm>

namespace zrsched {

std::string ToHostPath(const CString& windows_path) {
  std::string path = windows_path.Str();
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace zrsched
