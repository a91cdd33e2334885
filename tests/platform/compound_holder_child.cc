// Helper process of the share-exclusive tests: compound_holder_child PATH MODE
// opens the compound file with that mode (decimal), prints the result as
// "result <hex>" and, when it holds the file, keeps it until its standard
// input ends.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "compound_test_support.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  ComPtr<IStorage> root;
  HRESULT result = compound_test::Open(argv[1], static_cast<DWORD>(std::atoi(argv[2])), &root);
  std::printf("result %08x\n", static_cast<unsigned>(result));
  std::fflush(stdout);
  if (FAILED(result)) return 1;
  while (std::getchar() != EOF) {
  }
  return 0;
}
