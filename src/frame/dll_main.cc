#include "frame/dll_main.h"

#include "frame/globals.h"
#include "ipc/shared_block.h"
#include "platform/kernel_objects.h"
#include "platform/object_security.h"
#include "store/cache/store_changes.h"
#include "zrsched/frame.h"

// The globals are constant-initialised, so they are ready before the loader
// calls DllMain, whenever that is.
constinit CString g_szZEDORIR;
constinit CString g_sLastRunDat;
constinit HANDLE g_hReadWriteMutex = nullptr;

namespace {

constexpr const char* kReadWriteMutexName = "Global\\Korrimat_Read_Write_Mutex";

void ProcessAttach() {
  // The settings path always gets a separator after the root; the last-run
  // path is the root followed directly by its name.
  g_szZEDORIR = GetSchedulerRootDir() + "\\" + "Config\\ZrSched.par";
  g_sLastRunDat = GetSchedulerRootDir() + "Config\\LastRun.dat";
  // A null handle leaves the store refusing every operation.
  g_hReadWriteMutex = CreateMutexA(zrsched::SharedObjectSecurity(), FALSE, kReadWriteMutexName);
  zrsched::OpenStoreChanges();
  zrsched::InitSharedDataPointer();
}

void ProcessDetach() {
  if (g_hReadWriteMutex) CloseHandle(g_hReadWriteMutex);
  g_hReadWriteMutex = nullptr;
  zrsched::CloseStoreChanges();
  zrsched::CloseSharedData();
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ProcessAttach();
  if (reason == DLL_PROCESS_DETACH) ProcessDetach();
  return TRUE;
}
