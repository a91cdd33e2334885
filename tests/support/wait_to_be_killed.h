#pragma once

// For helper programs that hold something until their test kills them.

#include <chrono>
#include <thread>

[[noreturn]] inline void WaitToBeKilled() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
