#pragma once

// A new, empty folder under the system's temporary folder, named with a
// random suffix after `prefix` and reachable by its owner only; empty when
// none could be made.

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path parent = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder = parent / (prefix + std::to_string(random()));
    std::error_code error;
    // create_directory answers false for a name that is already taken.
    if (!std::filesystem::create_directory(folder, error)) continue;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    return folder;
  }
  return {};
}
