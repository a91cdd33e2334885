/*
 * Lists the entries beside the settings file whose names begin with its name plus ".damaged-"; an
 * unreadable folder stops the listing and returns what was found so far.
 */
#include "damaged_copies.h"

#include <filesystem>

namespace zrcli {

std::set<std::string> DamagedCopies(const std::string& settings_file) {
  namespace fs = std::filesystem;
  const fs::path file(settings_file);
  const std::string prefix = file.filename().string() + ".damaged-";
  std::set<std::string> copies;
  std::error_code error;
  for (fs::directory_iterator entry(file.parent_path(), error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().string().rfind(prefix, 0) == 0) copies.insert(entry->path().string());
  }
  return copies;
}

}  // namespace zrcli
