#pragma once

// Unsigned numbers as the last-run file and its journal store them: least
// significant byte first.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zrsched {

template <typename Word>
Word LoadLittleEndian(const unsigned char* bytes) {
  Word word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, bytes, sizeof word);  // one load, where a loop of shifts may stay a loop
  } else {
    for (size_t i = sizeof(Word); i-- > 0;) word = static_cast<Word>(word << 8 | bytes[i]);
  }
  return word;
}

template <typename Word>
void StoreLittleEndian(Word word, std::string& bytes) {
  char stored[sizeof(Word)];
  for (size_t i = 0; i < sizeof(Word); ++i) stored[i] = static_cast<char>(word >> (8 * i));
  bytes.append(stored, sizeof(Word));
}

}  // namespace zrsched
