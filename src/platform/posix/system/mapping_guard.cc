#include "platform/posix/system/mapping_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

#include "platform/fork_safe_mutex.h"
#include "platform/posix/system/unload_hooks.h"

namespace zrsched {
namespace {

// After this many repairs of one mapping that did not hold (the file cut
// again at once), its faulting pages become private zero pages.
constexpr int kRepairsBeforeZeroPage = 8;

struct Slot {
  std::atomic<uintptr_t> start{0};  // 0: free
  size_t length = 0;
  int fd = -1;
  off_t needed_size = 0;
  std::atomic<int> repairs{0};
};

// Slots live in blocks that are never freed, linked so that the signal
// handler can walk them without taking a lock.
struct Block {
  static constexpr size_t kSlots = 256;
  Slot slots[kSlots];
  std::atomic<Block*> next{nullptr};
};

Block g_first_block;
// Serialises taking slots, adding blocks and the handler's changes.
ForkSafeMutex g_registration{ForkLockLevel::kTable};
bool g_installed = false;
struct sigaction g_previous;

void PassOn(int signal, siginfo_t* info, void* context) {
  if (g_previous.sa_flags & SA_SIGINFO) {
    g_previous.sa_sigaction(signal, info, context);
  } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(signal);
  } else {
    // Returning retries the access, which now ends the process as it
    // would have without the guard.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGBUS, &fallback, nullptr);
  }
}

// Only calls that are safe in a signal handler.
bool Repair(Slot& slot, uintptr_t address) {
  struct stat status;
  if (slot.repairs.fetch_add(1) < kRepairsBeforeZeroPage && fstat(slot.fd, &status) == 0 &&
      status.st_size < slot.needed_size && ftruncate(slot.fd, slot.needed_size) == 0) {
    return true;
  }
  const uintptr_t page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  void* page = reinterpret_cast<void*>(address & ~(page_size - 1));
  return mmap(page, page_size, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED;
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Block* block = &g_first_block; block; block = block->next.load(std::memory_order_acquire)) {
    for (Slot& slot : block->slots) {
      const uintptr_t start = slot.start.load(std::memory_order_acquire);
      if (start != 0 && address >= start && address - start < slot.length && Repair(slot, address)) {
        errno = saved_errno;
        return;
      }
    }
  }
  errno = saved_errno;
  PassOn(signal, info, context);
}

void InstallHandler() {
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &g_previous);
}

Slot* FreeSlot() {
  for (Block* block = &g_first_block;; block = block->next.load()) {
    for (Slot& slot : block->slots) {
      if (slot.start.load() == 0) return &slot;
    }
    if (!block->next.load()) block->next.store(new Block, std::memory_order_release);
  }
}

}  // namespace

void GuardMapping(void* address, size_t length, int fd, off_t needed_size) {
  std::lock_guard<ForkSafeMutex> lock(g_registration);
  if (!std::exchange(g_installed, true)) {
    InstallHandler();
    ReleaseAtUnload(ReleaseMappingGuard);
  }
  Slot* slot = FreeSlot();
  slot->length = length;
  slot->fd = fd;
  slot->needed_size = needed_size;
  slot->repairs.store(0);
  slot->start.store(reinterpret_cast<uintptr_t>(address), std::memory_order_release);
}

void ReleaseMappingGuard() {
  std::lock_guard<ForkSafeMutex> lock(g_registration);
  for (Block* block = &g_first_block; block; block = block->next.load()) {
    for (Slot& slot : block->slots) {
      if (slot.start.load() != 0) return;
    }
  }
  struct sigaction current = {};
  if (!g_installed || sigaction(SIGBUS, nullptr, &current) != 0) return;
  // A handler set after ours is the program's own choice, and stays.
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnBusError) sigaction(SIGBUS, &g_previous, nullptr);
  g_installed = false;
}

void UnguardMapping(const void* address) {
  std::lock_guard<ForkSafeMutex> lock(g_registration);
  for (Block* block = &g_first_block; block; block = block->next.load()) {
    for (Slot& slot : block->slots) {
      if (slot.start.load() == reinterpret_cast<uintptr_t>(address)) {
        slot.start.store(0, std::memory_order_release);
        return;
      }
    }
  }
}

}  // namespace zrsched
