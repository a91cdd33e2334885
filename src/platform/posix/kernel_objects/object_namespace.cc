/*
 * Opens one shared namespace per process and per directory, whose control block lives in the
 * ".control" object file, and provides the state lock, wake word and per-bit sleeper counts that
 * waiters and changers of objects use. Current creates and checks the directory, then opens or
 * creates the control file, running InitializeControl only when it is new. The namespace is kept
 * in a process-wide map guarded by a fork-safe mutex and freed at unload only when no handle is
 * open. Sleep and Wake meet on a futex over wake_sequence.
 */
#include "platform/posix/kernel_objects/object_namespace.h"

#include <linux/futex.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>

#include "platform/fork_safe_mutex.h"
#include "platform/kernel_objects.h"
#include "platform/posix/files/state_checks.h"
#include "platform/posix/files/state_dir.h"
#include "platform/posix/files/state_open.h"
#include "platform/posix/kernel_objects/handle_table.h"
#include "platform/posix/system/unload_hooks.h"

namespace zrsched {
namespace {

constexpr DWORD kControlKind = 0x43544C00;  // never the kind of a kernel object
constexpr size_t kLongestFileName = 200;

// Creates the missing directories of `path`. The namespace directory itself
// is reachable by the owner and the scheduler group only; new files in it take
// that group.
bool MakeNamespaceDirectory(const std::string& path) {
  MakeFoldersAbove(path);
  // An existing directory counts as success. Mode 02770 sets the setgid bit, so files made inside
  // take the directory's group.
  return MakeStateFolder(path, 02770, SchedulerGroup(), GroupChange::kIfPermitted) == 0 || errno == EEXIST;
}

void InitializeControl(void* state) {
  // Placement new builds the atomics in the zero-filled page. The mutex is then made
  // non-recursive, robust and process-shared.
  auto* control = new (state) NamespaceControl();
  InitializeSharedMutex(&control->state_lock, false);
}

// The futex call takes a plain 32-bit word, read here as the atomic's storage.
uint32_t* FutexWord(std::atomic<uint32_t>* word) { return reinterpret_cast<uint32_t*>(word); }

// Every other byte is escaped, so no object name can yield a path separator or collide with
// ".lock" or ".control".
bool KeptAsIs(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' ||
         ch == '-';
}

const char* WithoutSessionPrefix(const char* name) {
  // At most one prefix is stripped, case-sensitively: "Global\Local\x" loses only "Global\".
  for (const char* prefix : {"Global\\", "Local\\"}) {
    const std::string_view text(name);
    if (text.starts_with(prefix)) return name + std::char_traits<char>::length(prefix);
  }
  return name;
}

}  // namespace

void InitializeSharedMutex(pthread_mutex_t* mutex, bool recursive) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attributes, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
  pthread_mutex_init(mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

bool LockRobust(pthread_mutex_t* mutex) {
  const int result = pthread_mutex_lock(mutex);
  // EOWNERDEAD means the previous owner died holding the lock. This thread now holds it, and
  // marking it consistent keeps it usable for later lockers.
  if (result == EOWNERDEAD) return pthread_mutex_consistent(mutex) == 0;
  return result == 0;
}

ObjectNamespace::ObjectNamespace(std::string directory, std::unique_ptr<ObjectFile> control_file)
    : directory_(std::move(directory)), control_file_(std::move(control_file)) {}

namespace {

// The namespaces this process has opened, by directory. Never destroyed:
// handles may be used by code that runs at process exit.
struct OpenedNamespaces {
  ForkSafeMutex guard{ForkLockLevel::kObjectNamespace};
  std::map<std::string, ObjectNamespace*> spaces;
};

OpenedNamespaces& Opened() {
  static OpenedNamespaces& opened = *new OpenedNamespaces;
  return opened;
}

// At unload: every object of a namespace holds it, so namespaces are
// closed only once no handle is open.
void CloseUnusedNamespaces() {
  OpenedNamespaces& opened = Opened();
  // If another thread holds the guard at unload, closing is skipped rather than waited for.
  std::unique_lock<ForkSafeMutex> lock(opened.guard, std::try_to_lock);
  if (!lock.owns_lock() || AnyHandleOpen()) return;
  for (const auto& [directory, space] : opened.spaces) delete space;
  opened.spaces.clear();
}

}  // namespace

ObjectNamespace* ObjectNamespace::Current(DWORD* error) {
  OpenedNamespaces& opened = Opened();
  const std::string directory = StateDirectory() + "/kernel";
  std::lock_guard<ForkSafeMutex> lock(opened.guard);
  if (auto found = opened.spaces.find(directory); found != opened.spaces.end()) return found->second;
  if (!MakeNamespaceDirectory(directory)) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  // Whoever could change these folders could replace any object in them.
  for (const std::string& folder : {StateDirectory(), directory}) {
    *error = CheckStateDirectory(folder);
    if (*error != ERROR_SUCCESS) return nullptr;
  }
  bool created = false;
  auto control_file =
      ObjectFile::OpenOrCreate(directory, ".control", kControlKind, 0, InitializeControl, &created, error);
  if (!control_file) return nullptr;
  auto* space = new ObjectNamespace(directory, std::move(control_file));
  opened.spaces.emplace(directory, space);
  ReleaseAtUnload(CloseUnusedNamespaces);
  return space;
}

std::string ObjectNamespace::FileNameFor(const char* object_name) {
  std::string file_name;
  for (const char* ch = WithoutSessionPrefix(object_name); *ch; ++ch) {
    if (KeptAsIs(*ch)) {
      file_name += *ch;
    } else {
      char escaped[4];
      // For example, a space becomes "%20"; the buffer holds three characters plus the terminator.
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(*ch));
      file_name += escaped;
    }
  }
  // Length is checked after escaping, so a name of 100 spaces (300 characters) gives an empty
  // string.
  return file_name.size() <= kLongestFileName ? file_name : std::string();
}

NamespaceControl& ObjectNamespace::control() const {
  return *static_cast<NamespaceControl*>(control_file_->state());
}

uint32_t ObjectNamespace::WakeSequence() const { return control().wake_sequence.load(); }

void ObjectNamespace::Sleep(uint32_t sequence, uint32_t bits, const struct timespec* deadline) {
  NamespaceControl& shared = control();
  // Sleeper counts rise before the wait so that a Wake on any of these bits makes the system call.
  // rest &= rest - 1 clears the lowest set bit: bits 0b1010 visits indices 1, then 3.
  for (uint32_t rest = bits; rest; rest &= rest - 1) shared.sleepers[std::countr_zero(rest)].fetch_add(1);
  // Returns at once if wake_sequence no longer equals sequence. FUTEX_WAIT_BITSET takes an
  // absolute CLOCK_MONOTONIC deadline. The result is ignored because callers test their objects
  // again.
  syscall(SYS_futex, FutexWord(&shared.wake_sequence), FUTEX_WAIT_BITSET, sequence, deadline, nullptr, bits);
  for (uint32_t rest = bits; rest; rest &= rest - 1) shared.sleepers[std::countr_zero(rest)].fetch_sub(1);
}

void ObjectNamespace::Wake(uint32_t bit) {
  NamespaceControl& shared = control();
  // The bump comes before the sleeper check, so a waiter that read the old value but has not slept
  // yet returns at once.
  shared.wake_sequence.fetch_add(1);
  if (shared.sleepers[std::countr_zero(bit)].load() == 0) return;
  // Wakes every sleeper whose bitset shares this bit.
  syscall(SYS_futex, FutexWord(&shared.wake_sequence), FUTEX_WAKE_BITSET, INT_MAX, nullptr, nullptr, bit);
}

ObjectNamespace::StateLock::StateLock(ObjectNamespace* space) : lock_(&space->control().state_lock) {
  // A lock that cannot be recovered leaves lock_ null, and the destructor then unlocks nothing.
  if (!LockRobust(lock_)) lock_ = nullptr;
}

ObjectNamespace::StateLock::~StateLock() {
  if (lock_) pthread_mutex_unlock(lock_);
}

}  // namespace zrsched
