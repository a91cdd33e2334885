// On Windows the system's loader calls the library's entry for the DLL
// only; a test program linked with the library's objects gets its process
// attach and detach from this object instead.

#include "platform/module_entry.h"

namespace {

struct LinkedLibrary {
  LinkedLibrary() { DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr); }
  ~LinkedLibrary() { DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_DETACH, nullptr); }
};
LinkedLibrary g_linked_library;

}  // namespace
