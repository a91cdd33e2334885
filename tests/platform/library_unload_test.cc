// A program that loads and unloads the library again and again keeps no
// descriptor or mapping of the copies it unloaded: each unload with no
// call in progress lets go of the hive connection, the kernel-object
// namespace and everything else attach opened.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel_objects.h"
#include "support/temp_state_dir.h"
#include "zrsched/registry.h"

namespace {

constexpr int kCycles = 300;

size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Mappings of files under folder.
size_t MappingsUnder(const std::string& folder) {
  std::ifstream maps("/proc/self/maps");
  size_t count = 0;
  for (std::string line; std::getline(maps, line);) count += line.find(folder) != std::string::npos;
  return count;
}

TEST(LibraryUnload, LoadingAndUnloadingKeepsNoDescriptorOrMapping) {
  TempStateDir state;
  // A machine hive for attach to connect to, as on an installed machine.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Unload", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const auto cycle = [] {
    void* library = dlopen(ZRSCHED_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    ASSERT_EQ(dlclose(library), 0);
  };
  cycle();
  const size_t descriptors = OpenDescriptors();
  const size_t mappings = MappingsUnder(state.path());
  for (int round = 0; round < kCycles; ++round) cycle();
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(MappingsUnder(state.path()), mappings);
}

}  // namespace
