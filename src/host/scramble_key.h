#pragma once

// The key that scrambled registry values are combined with: the text of
// ZRSCHED_SCRAMBLE_KEY when set and not empty, else the built-in default,
// a 36-character text in the 8-4-4-4-12 form of a GUID. Every process that
// must read another's values needs the same key.

#include <cstddef>

namespace zrsched {

// A copy of the key for one call, overwritten with 0xCD when released.
class ScrambleKey {
 public:
  ScrambleKey();
  ~ScrambleKey();
  ScrambleKey(const ScrambleKey&) = delete;
  ScrambleKey& operator=(const ScrambleKey&) = delete;

  const char* Text() const { return text_; }
  size_t Length() const { return length_; }

 private:
  char* text_;
  size_t length_;
};

}  // namespace zrsched
