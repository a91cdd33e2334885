#pragma once

// Sets up this process's shared block and queue objects in a fresh state
// directory (which child processes then share) for the life of a test, and
// lets them go after.

#include "ipc/shared_block.h"
#include "support/temp_state_dir.h"

class AttachedBlock {
 public:
  AttachedBlock() {
    zrsched::CloseSharedData();
    ready_ = zrsched::InitSharedDataPointer();
  }
  ~AttachedBlock() { zrsched::CloseSharedData(); }
  AttachedBlock(const AttachedBlock&) = delete;
  AttachedBlock& operator=(const AttachedBlock&) = delete;

  bool ready() const { return ready_; }
  zrsched::QueueRing& ring(int queue) const { return zrsched::MappedSharedBlock()->rings[queue]; }

 private:
  TempStateDir state_;
  bool ready_ = false;
};
