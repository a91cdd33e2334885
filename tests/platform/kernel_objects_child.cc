// Second process for the kernel-object tests. Commands:
//   own-mutex NAME     takes the mutex, prints "owned", then waits to be killed
//   set-event NAME     sets the auto-reset event, prints "set" and ends
//   hold-block NAME    opens or creates a 4096-byte block, prints "created V"
//                      or "existing V" (V its first word), stores 1234 in
//                      that word, prints "ready", then waits to be killed

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/kernel_objects.h"

namespace {

void Say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

[[noreturn]] void WaitToBeKilled() {
  for (;;) pause();
}

int OwnMutex(const char* name) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0) return 1;
  Say("owned");
  WaitToBeKilled();
}

int SetNamedEvent(const char* name) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, name);
  if (!event || !SetEvent(event)) return 1;
  Say("set");
  CloseHandle(event);
  return 0;
}

int HoldBlock(const char* name) {
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
  const bool existing = GetLastError() == ERROR_ALREADY_EXISTS;
  auto* word = mapping ? static_cast<DWORD*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
  if (!word) return 1;
  std::printf("%s %u\n", existing ? "existing" : "created", *word);
  *word = 1234;
  Say("ready");
  WaitToBeKilled();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (std::strcmp(argv[1], "own-mutex") == 0) return OwnMutex(argv[2]);
  if (std::strcmp(argv[1], "set-event") == 0) return SetNamedEvent(argv[2]);
  if (std::strcmp(argv[1], "hold-block") == 0) return HoldBlock(argv[2]);
  return 2;
}
