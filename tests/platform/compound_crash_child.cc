// Helper process of the crash tests: compound_crash_child PATH MODE K
//   session  runs session K once (exit 0 when it completed)
//   big      runs session K with a stream of several megabytes
//   loop     runs sessions K, K + 1, ... until it is killed
//   create   replaces the file by a new one holding state K
//   open     opens the file and reads it whole (K unused)
// The tests end it with SIGKILL or through ZRSCHED_CFB_CRASH_AFTER.

#include <cstdlib>
#include <string>

#include "compound_crash_scenario.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::string path = argv[1], mode = argv[2];
  int k = std::atoi(argv[3]);
  using namespace compound_test;
  if (mode == "session") return FAILED(RunSession(path, k)) ? 1 : 0;
  if (mode == "big") return FAILED(RunSession(path, k, true)) ? 1 : 0;
  if (mode == "create") return FAILED(WriteTree(path, StateAfterSession(k))) ? 1 : 0;
  if (mode == "open") {
    Tree tree;
    return FAILED(ReadTree(path, &tree)) ? 1 : 0;
  }
  if (mode == "loop") {
    for (;; ++k) {
      if (FAILED(RunSession(path, k))) return 1;
    }
  }
  return 2;
}
