#pragma once

// A fresh state directory for one test: ZRSCHED_STATE_DIR points at a new
// temporary directory while the object lives; the directory and everything
// in it are removed afterwards and the previous setting comes back.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/environment_variable.h"
#include "support/temp_folder.h"

class TempStateDir {
 public:
  TempStateDir() : path_(MakeTempFolder("zrsched-state-").string()) {
    if (const char* old = getenv("ZRSCHED_STATE_DIR")) previous_ = old;
    SetEnvironmentValue("ZRSCHED_STATE_DIR", path_.c_str());
  }
  ~TempStateDir() {
    if (previous_) {
      SetEnvironmentValue("ZRSCHED_STATE_DIR", previous_->c_str());
    } else {
      RemoveEnvironmentValue("ZRSCHED_STATE_DIR");
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempStateDir(const TempStateDir&) = delete;
  TempStateDir& operator=(const TempStateDir&) = delete;

  const std::string& path() const { return path_; }

  // Lets other accounts reach what is inside (a new temporary folder is for
  // its owner only).
  void OpenToEveryone() const {
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
  }

 private:
  std::string path_;
  std::optional<std::string> previous_;
};
