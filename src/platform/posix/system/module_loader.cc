#include <dlfcn.h>

#include "platform/module_entry.h"
#include "platform/posix/system/unload_hooks.h"

namespace {

HINSTANCE ThisModule() {
  Dl_info info = {};
  return dladdr(reinterpret_cast<void*>(&ThisModule), &info) ? info.dli_fbase : nullptr;
}

// Stands in for the loader. Attach relies only on what is ready before any
// dynamic initialisation: constant-initialised globals and function-local
// statics of the registry and kernel-object stand-ins.
struct LoadedModule {
  LoadedModule() { DllMain(ThisModule(), DLL_PROCESS_ATTACH, nullptr); }
  ~LoadedModule() {
    DllMain(ThisModule(), DLL_PROCESS_DETACH, nullptr);
    zrsched::RunUnloadReleases();
  }
};
LoadedModule g_loaded_module;

}  // namespace
