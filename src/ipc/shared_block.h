#pragma once

// The shared block: six published identifiers and four message rings, 12344
// bytes of 32-bit fields, the same on every build. A new block is all zeros.
// The block and its eight queue objects are set up once per process at load.

#include <cstddef>
#include <cstdint>

#include "zrsched/win_types.h"

namespace zrsched {

inline constexpr int kQueueCount = 4;
inline constexpr uint32_t kRingRecords = 256;

struct QueueRecord {
  uint32_t message;
  uint32_t wparam;
  int32_t lparam;
};

// Empty when head equals tail, so at most 255 messages are unread.
struct QueueRing {
  QueueRecord records[kRingRecords];
  uint32_t head;  // next record to read
  uint32_t tail;  // next record to write
};

struct SharedIdentifiers {
  int32_t sst_id;
  int32_t config_id;
  uint32_t ind_id_process;
  uint32_t config_hwnd;
  uint32_t ind_hwnd;
  uint32_t indicator_pid;
};

struct SharedBlock {
  SharedIdentifiers ids;
  QueueRing rings[kQueueCount];
};

static_assert(sizeof(QueueRecord) == 12);
static_assert(sizeof(QueueRing) == 3080);
static_assert(sizeof(SharedIdentifiers) == 24);
static_assert(sizeof(SharedBlock) == 12344);
static_assert(offsetof(SharedBlock, rings) == 24);
static_assert(offsetof(QueueRing, head) == 3072 && offsetof(QueueRing, tail) == 3076);

// The mutex that guards one ring and the auto-reset event that tells its
// reader that the ring may hold a message.
struct QueueObjects {
  HANDLE mutex;
  HANDLE event;
};

// Maps the block and creates or opens the queue objects, under plain names
// on Windows NT 4.0 and "Global\" names elsewhere. True when everything is
// ready; on failure what was made stays open.
BOOL InitSharedDataPointer();
// Closes the queue objects and unmaps the block; the block's contents stay
// for the other holders. Calls that begin afterwards find no block. While a
// call of another thread is still inside (a reader waiting on its queue
// when the process exits), the block and the objects are left as they are
// for that thread, and the system reclaims them when the process ends.
void CloseSharedData();

// One call's use of the block and the queue objects, held for the whole
// call so that detach never takes them away from under it.
class SharedDataUse {
 public:
  SharedDataUse();
  ~SharedDataUse();
  SharedDataUse(const SharedDataUse&) = delete;
  SharedDataUse& operator=(const SharedDataUse&) = delete;

  // The mapped block; null when there is none or the library is detaching.
  SharedBlock* block() const { return block_; }

 private:
  SharedBlock* block_;
};

// The mapped block of this process; null when it could not be set up.
SharedBlock* MappedSharedBlock();
// The objects of queue 0 to 3; null handles when they could not be made.
const QueueObjects& QueueObjectsOf(int queue);

}  // namespace zrsched
