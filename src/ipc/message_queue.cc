// Posting, reading and emptying the message queues of the shared block.
//
// Head and tail live in memory that every holder of the block can write, so
// they are read once, checked, and used only as checked: a ring whose head or
// tail is outside 0 to 255 is treated as empty and reset, and no record
// outside the ring is ever touched.

#include <atomic>

#include "ipc/shared_block.h"
#include "platform/kernel_objects.h"
#include "zrsched/queues.h"

namespace zrsched {
namespace {

// The ring of `queue` when the queue is set up; null otherwise.
QueueRing* RingOf(const SharedDataUse& use, int queue) {
  if (queue < 0 || queue >= kQueueCount) return nullptr;
  const QueueObjects& objects = QueueObjectsOf(queue);
  SharedBlock* block = use.block();
  if (!objects.mutex || !objects.event || !block) return nullptr;
  return &block->rings[queue];
}

uint32_t Load(uint32_t& field) { return std::atomic_ref<uint32_t>(field).load(std::memory_order_relaxed); }
void Store(uint32_t& field, uint32_t value) {
  std::atomic_ref<uint32_t>(field).store(value, std::memory_order_relaxed);
}

uint32_t Next(uint32_t index) { return (index + 1) % kRingRecords; }

// Head and tail as they stand, or both 0 after resetting a damaged ring.
struct Ends {
  uint32_t head;
  uint32_t tail;
};
Ends CheckedEnds(QueueRing* ring) {
  Ends ends{Load(ring->head), Load(ring->tail)};
  if (ends.head < kRingRecords && ends.tail < kRingRecords) return ends;
  Store(ring->head, 0);
  Store(ring->tail, 0);
  return Ends{0, 0};
}

// Waits without limit for the queue's mutex; one abandoned by a process that
// died holding it is taken over like a free one.
bool TakeQueueMutex(HANDLE mutex) {
  const DWORD result = WaitForSingleObject(mutex, INFINITE);
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
}

}  // namespace
}  // namespace zrsched

using zrsched::QueueRing;

int PostMessageToQueue(int queue, UINT message, UINT wParam, LONG lParam) {
  using namespace zrsched;
  const SharedDataUse use;
  QueueRing* ring = RingOf(use, queue);
  if (!ring) return 0;
  const QueueObjects& objects = QueueObjectsOf(queue);
  if (!TakeQueueMutex(objects.mutex)) return 0;
  const Ends ends = CheckedEnds(ring);
  if (Next(ends.tail) == ends.head) {
    ReleaseMutex(objects.mutex);  // full: 255 messages wait to be read
    return 0;
  }
  ring->records[ends.tail] = QueueRecord{message, wParam, lParam};
  Store(ring->tail, Next(ends.tail));
  ReleaseMutex(objects.mutex);
  SetEvent(objects.event);
  return 1;
}

int GetNextMessageFromQueue(int queue, UINT* message, UINT* wParam, LONG* lParam, DWORD timeout) {
  using namespace zrsched;
  const SharedDataUse use;
  QueueRing* ring = RingOf(use, queue);
  if (!ring) return 0;
  const QueueObjects& objects = QueueObjectsOf(queue);
  const HANDLE both[] = {objects.mutex, objects.event};
  const DWORD wait = WaitForMultipleObjects(2, both, TRUE, timeout);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED_0) return 0;
  const Ends ends = CheckedEnds(ring);
  if (wait == WAIT_ABANDONED_0 || ends.head == ends.tail) {
    // After an abandoned mutex the ring is not read; the messages it still
    // holds are announced again so that the next call takes them.
    if (ends.head != ends.tail) SetEvent(objects.event);
    ReleaseMutex(objects.mutex);
    return 0;
  }
  const QueueRecord record = ring->records[ends.head];
  if (message) *message = record.message;
  if (wParam) *wParam = record.wparam;
  if (lParam) *lParam = record.lparam;
  const uint32_t head = Next(ends.head);
  Store(ring->head, head);
  if (head != ends.tail) SetEvent(objects.event);  // wake the next reader for the rest
  ReleaseMutex(objects.mutex);
  return 1;
}

void ResetMessageQueue(int queue) {
  using namespace zrsched;
  const SharedDataUse use;
  QueueRing* ring = RingOf(use, queue);
  if (!ring) return;
  const QueueObjects& objects = QueueObjectsOf(queue);
  if (!TakeQueueMutex(objects.mutex)) return;
  Store(ring->tail, 0);
  Store(ring->head, 0);
  ResetEvent(objects.event);
  ReleaseMutex(objects.mutex);
}
