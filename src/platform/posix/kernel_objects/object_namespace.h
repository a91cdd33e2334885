#pragma once

// The namespace of named kernel objects: a directory under the state
// directory holding one file per live object, and a control block shared by
// every process that uses the namespace.
//
// The control block carries the lock that guards the state of every event and
// the wake word that every waiter sleeps on. Each object is given one of 32
// wake bits (from its identity); a waiter sleeps on the bits of the objects it
// waits for, and a change to an object wakes only the sleepers of its bit.

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/posix/kernel_objects/object_file.h"
#include "zrsched/win_types.h"

namespace zrsched {

struct NamespaceControl {
  pthread_mutex_t state_lock;  // robust, process-shared
  std::atomic<uint32_t> wake_sequence;
  std::atomic<uint32_t> sleepers[32];
};

class ObjectNamespace {
 public:
  // The namespace under the current state directory, created when missing;
  // null with *error set when it cannot be reached. It stays open for the
  // life of the process.
  static ObjectNamespace* Current(DWORD* error);

  // The object file name for a kernel object name: "Global\" and "Local\"
  // prefixes lead to the same object as the plain name. Empty when the name
  // is too long.
  static std::string FileNameFor(const char* object_name);

  const std::string& directory() const { return directory_; }

  // Bit of the wake word on which changes of the object `id` are announced.
  static uint32_t WakeBitOf(ino_t id) { return 1u << (id % 32); }
  // The current wake sequence; read it before testing the objects.
  uint32_t WakeSequence() const;
  // Sleeps until an object of `bits` changes after `sequence` was read, or
  // until `deadline` (CLOCK_MONOTONIC; null for no limit).
  void Sleep(uint32_t sequence, uint32_t bits, const struct timespec* deadline);
  // Announces a change of an object of `bit`.
  void Wake(uint32_t bit);

  // Holds the lock over every event's state; a holder that died is
  // recovered from.
  class StateLock {
   public:
    explicit StateLock(ObjectNamespace* space);
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    ~StateLock();

   private:
    pthread_mutex_t* lock_;
  };

 private:
  ObjectNamespace(std::string directory, std::unique_ptr<ObjectFile> control_file);
  NamespaceControl& control() const;

  std::string directory_;
  std::unique_ptr<ObjectFile> control_file_;
};

// Prepares a robust, process-shared mutex in a new object's state.
void InitializeSharedMutex(pthread_mutex_t* mutex, bool recursive);
// Locks a robust mutex without time limit; an owner that died is recovered
// from. False when the mutex cannot be recovered.
bool LockRobust(pthread_mutex_t* mutex);

}  // namespace zrsched
