#pragma once

// Where the files written by other implementations are kept: the folder
// that $ZRSCHED_SHARED_DIR names, or shared/ beside the repository. A lone
// clone has neither; the tests that read these files skip then.

#include <cstdlib>
#include <filesystem>

inline std::filesystem::path SharedFixturesDir() {
  const char* dir = std::getenv("ZRSCHED_SHARED_DIR");
  const std::filesystem::path shared = dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(ZRSCHED_SOURCE_DIR) / ".." / "shared";
  return shared / "fixtures";
}
