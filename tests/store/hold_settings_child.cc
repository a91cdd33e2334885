// Holds the settings file open, exclusively, until it is killed: prints
// "held" once it has the file, or "failed" when it cannot open it.
// Argument: settings path.

#include <cstdio>

#include "platform/ansi_text.h"
#include "platform/com_ptr.h"
#include "platform/structured_storage.h"
#include "support/wait_to_be_killed.h"
#include "zrsched/cstring.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  ComPtr<IStorage> root;
  const zrsched::WideText path = zrsched::AnsiToWide(CString(argv[1]));
  if (FAILED(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, root.Receive()))) {
    std::puts("failed");
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  WaitToBeKilled();
}
