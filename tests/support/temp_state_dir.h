#pragma once

// A fresh state directory for one test: ZRSCHED_STATE_DIR points at a new
// temporary directory while the object lives; the directory and everything
// in it are removed afterwards and the previous setting comes back.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

class TempStateDir {
 public:
  TempStateDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zrsched-state-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    if (const char* old = getenv("ZRSCHED_STATE_DIR")) previous_ = old;
    setenv("ZRSCHED_STATE_DIR", path_.c_str(), 1);
  }
  ~TempStateDir() {
    if (previous_) {
      setenv("ZRSCHED_STATE_DIR", previous_->c_str(), 1);
    } else {
      unsetenv("ZRSCHED_STATE_DIR");
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempStateDir(const TempStateDir&) = delete;
  TempStateDir& operator=(const TempStateDir&) = delete;

  const std::string& path() const { return path_; }

  // Lets other accounts reach what is inside (mkdtemp makes it 0700).
  void OpenToEveryone() const { chmod(path_.c_str(), 0755); }

 private:
  std::string path_;
  std::optional<std::string> previous_;
};
