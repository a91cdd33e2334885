/*
 * Windows paths already suit this host, so the text passes through unchanged.
 */
#include "platform/path_separators.h"

namespace zrsched {

std::string ToHostPath(const CString& windows_path) { return windows_path.Str(); }

}  // namespace zrsched
