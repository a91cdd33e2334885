/*
 * Gathers a whole file into one string by appending each 64 KiB block ScanFile passes, and derives
 * the path with ".new" appended.
 */
#include "platform/whole_file.h"

namespace zrsched {

FileOutcome ReadWholeFile(const std::string& path, std::string* bytes) {
  bytes->clear();
  return ScanFile(path, 64 * 1024, [&](std::string_view block) {
    bytes->append(block);
    return true;
  });
}

std::string ReplacementPath(const std::string& path) { return path + ".new"; }

}  // namespace zrsched
