#include "ipc/shared_block.h"

#include <atomic>
#include <string>

#include "platform/kernel_objects.h"
#include "platform/object_security.h"
#include "zrsched/frame.h"

namespace zrsched {
namespace {

constexpr const char* kBlockName = "Korrimat_Shared_Memory";

struct QueueNames {
  const char* mutex;
  const char* event;
};

constexpr QueueNames kQueueNames[kQueueCount] = {
    {"Plovisen_MessageQueue_Mutex", "Plovisen_MessageQueue_Event"},
    {"Tarnevel_MessageQueue_Mutex", "Tarnevel_MessageQueue_Event"},
    {"LauncherThread_MessageQueue_Mutex", "LauncherThread_MessageQueue_Event"},
    {"Indicator_MessageQueue_Mutex", "Indicator_MessageQueue_Event"},
};

struct SharedData {
  HANDLE mapping = nullptr;
  SharedBlock* block = nullptr;
  QueueObjects queues[kQueueCount] = {};
};

// Set at load and cleared at unload, on the loader's thread; only read in
// between.
SharedData g_shared;

// Calls in progress, and whether detach has begun. Each call counts itself
// before it looks at `g_detaching`, and detach raises the flag before it
// counts the calls, so either the call sees the flag or detach sees the call.
std::atomic<int> g_uses{0};
std::atomic<bool> g_detaching{true};

void CloseIfOpen(HANDLE* handle) {
  if (*handle) CloseHandle(*handle);
  *handle = nullptr;
}

}  // namespace

BOOL InitSharedDataPointer() {
  g_detaching.store(false);
  const std::string prefix = OnWindowsNT4() ? "" : "Global\\";
  LPSECURITY_ATTRIBUTES attributes = SharedObjectSecurity();
  g_shared.mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, attributes, PAGE_READWRITE, 0, sizeof(SharedBlock),
                                        (prefix + kBlockName).c_str());
  if (!g_shared.mapping) return FALSE;
  // The whole layout is asked for, so a smaller block of the same name is
  // refused rather than read past its end.
  g_shared.block =
      static_cast<SharedBlock*>(MapViewOfFile(g_shared.mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedBlock)));
  if (!g_shared.block) return FALSE;
  for (int queue = 0; queue < kQueueCount; ++queue) {
    QueueObjects& objects = g_shared.queues[queue];
    objects.mutex = CreateMutexA(attributes, FALSE, (prefix + kQueueNames[queue].mutex).c_str());
    if (!objects.mutex) return FALSE;
    objects.event = CreateEventA(attributes, FALSE, FALSE, (prefix + kQueueNames[queue].event).c_str());
    if (!objects.event) return FALSE;
  }
  return TRUE;
}

void CloseSharedData() {
  g_detaching.store(true);
  if (g_uses.load() != 0) return;
  for (QueueObjects& objects : g_shared.queues) {
    CloseIfOpen(&objects.event);
    CloseIfOpen(&objects.mutex);
  }
  if (g_shared.block) UnmapViewOfFile(g_shared.block);
  g_shared.block = nullptr;
  CloseIfOpen(&g_shared.mapping);
}

SharedDataUse::SharedDataUse() {
  g_uses.fetch_add(1);
  block_ = g_detaching.load() ? nullptr : g_shared.block;
}

SharedDataUse::~SharedDataUse() { g_uses.fetch_sub(1); }

SharedBlock* MappedSharedBlock() { return g_shared.block; }

const QueueObjects& QueueObjectsOf(int queue) { return g_shared.queues[queue]; }

}  // namespace zrsched
