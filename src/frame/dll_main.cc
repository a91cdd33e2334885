#include "frame/dll_main.h"

#include <dlfcn.h>

#include "frame/globals.h"
#include "ipc/shared_block.h"
#include "platform/kernel_objects.h"
#include "zrsched/frame.h"

// The globals are defined here, before the object that runs process attach,
// so that they exist before attach and outlive detach.
CString g_szZEDORIR;
CString g_sLastRunDat;
HANDLE g_hReadWriteMutex = nullptr;

namespace {

constexpr const char* kReadWriteMutexName = "Global\\Korrimat_Read_Write_Mutex";

void ProcessAttach() {
  // The settings path always gets a separator after the root; the last-run
  // path is the root followed directly by its name.
  g_szZEDORIR = GetSchedulerRootDir() + "\\" + "Config\\ZrSched.par";
  g_sLastRunDat = GetSchedulerRootDir() + "Config\\LastRun.dat";
  // Who may open the mutex is settled by the kernel-object namespace (owner
  // and scheduler group), so no descriptor is given.
  SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  g_hReadWriteMutex = CreateMutexA(&attributes, FALSE, kReadWriteMutexName);
  zrsched::InitSharedDataPointer();
}

void ProcessDetach() {
  if (g_hReadWriteMutex) CloseHandle(g_hReadWriteMutex);
  g_hReadWriteMutex = nullptr;
  zrsched::CloseSharedData();
}

HINSTANCE ThisModule() {
  Dl_info info = {};
  return dladdr(reinterpret_cast<void*>(&ProcessAttach), &info) ? info.dli_fbase : nullptr;
}

// Stands in for the loader. Attach relies only on what is ready before any
// dynamic initialisation: constant-initialised globals and function-local
// statics of the registry and kernel-object stand-ins.
struct LoadedModule {
  LoadedModule() { DllMain(ThisModule(), DLL_PROCESS_ATTACH, nullptr); }
  ~LoadedModule() { DllMain(ThisModule(), DLL_PROCESS_DETACH, nullptr); }
};
LoadedModule g_loaded_module;

}  // namespace

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ProcessAttach();
  if (reason == DLL_PROCESS_DETACH) ProcessDetach();
  return TRUE;
}
