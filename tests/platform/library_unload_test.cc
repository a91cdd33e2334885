// A program that loads and unloads the library again and again keeps no
// descriptor or mapping of the copies it unloaded: each unload with no
// call in progress lets go of the hive connection, the kernel-object
// namespace and everything else attach opened.

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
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
  // In a child that ends without running exit handlers: what the unloaded
  // copies allocated and never freed is theirs to keep, not this test's.
  const pid_t child = fork();
  if (child == 0) {
    // A cycle counts only when the copy really went away.
    const auto cycle = [] {
      void* library = dlopen(ZRSCHED_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
      return library && dlclose(library) == 0 && !dlopen(ZRSCHED_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    };
    if (!cycle()) _exit(3);
    const size_t descriptors = OpenDescriptors();
    const size_t mappings = MappingsUnder(state.path());
    for (int round = 0; round < kCycles; ++round) {
      if (!cycle()) _exit(3);
    }
    std::fprintf(stderr, "descriptors %zu -> %zu, mappings %zu -> %zu\n", descriptors, OpenDescriptors(), mappings,
                 MappingsUnder(state.path()));
    _exit(OpenDescriptors() != descriptors ? 1 : MappingsUnder(state.path()) != mappings ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: descriptors kept, 2: mappings kept, 3: not loaded or not unloaded";
}

}  // namespace
