#pragma once

// A fresh, private state directory for the life of a test scope: sets
// ZRSCHED_STATE_DIR to it (child processes inherit it) and removes it after.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

class ScopedStateDir {
 public:
  ScopedStateDir() {
    if (const char* old = std::getenv("ZRSCHED_STATE_DIR")) previous_ = old;
    char pattern[] = "/tmp/zrsched-state-XXXXXX";
    path_ = mkdtemp(pattern);
    setenv("ZRSCHED_STATE_DIR", path_.c_str(), 1);
  }
  ~ScopedStateDir() {
    if (previous_) {
      setenv("ZRSCHED_STATE_DIR", previous_->c_str(), 1);
    } else {
      unsetenv("ZRSCHED_STATE_DIR");
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScopedStateDir(const ScopedStateDir&) = delete;
  ScopedStateDir& operator=(const ScopedStateDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::optional<std::string> previous_;
};
