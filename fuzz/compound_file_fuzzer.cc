// libFuzzer target of the compound file reader (and of the writer working
// on what the reader accepted): each input is written to a file of its own
// and put through every operation. Build and run: see docs/compound_file.md.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "../tests/platform/compound_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    return (base / ("zrcfb-fuzz-" + std::to_string(getpid()) + ".cfb")).string();
  }();
  setenv("ZRSCHED_NO_FSYNC", "1", 1);
  compound_test::WriteFileBytes(path, std::string(reinterpret_cast<const char*>(data), size));
  compound_test::ExerciseCompoundFile(path);
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-log");
  return 0;
}
