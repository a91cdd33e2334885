#pragma once

// Overwriting tables and keys with the fill byte 0xCD before their memory
// is released, in a way the compiler may not leave out.

#include <cstddef>

namespace zrsched {

inline void Wipe(void* memory, size_t size) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(memory);
  for (size_t i = 0; i < size; ++i) bytes[i] = 0xCD;
}

}  // namespace zrsched
