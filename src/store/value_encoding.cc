/*
 * Converts text to and from the settings file's stored value form: two bytes per character
 * followed by a closing 0x00. Decoding stops at the first 0x00 and accepts input that is cut short
 * or has an odd length.
 */
#include "store/value_encoding.h"

#include <algorithm>

namespace zrsched {
namespace {

constexpr char kLowMarker = '1';
constexpr char kHighMarker = '0';
constexpr unsigned char kShift = 0x80;

}  // namespace

std::string EncodeValue(const CString& text) {
  if (text.IsEmpty()) return {};
  std::string stored;
  stored.reserve(static_cast<size_t>(text.GetLength()) * 2 + 1);
  for (const char ch : text.View()) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < kShift) {
      stored.push_back(static_cast<char>(byte + kShift));
      stored.push_back(kLowMarker);
    } else {
      stored.push_back(ch);
      stored.push_back(kHighMarker);
    }
  }
  stored.push_back('\0');
  return stored;
}

CString DecodeValue(const char* bytes, size_t count) {
  const size_t length = static_cast<size_t>(std::find(bytes, bytes + count, '\0') - bytes);
  if (length == 0) return CString();
  // The max keeps a lone byte before the terminator as one character. A length of 5 gives 2
  // characters, and the fifth byte is dropped.
  const size_t characters = std::max<size_t>(length / 2, 1);
  CString text;
  for (size_t i = 0; i < characters; ++i) {
    const char stored = bytes[2 * i];
    // A one-byte form has no marker of its own: the terminator stands in.
    const char marker = 2 * i + 1 < length ? bytes[2 * i + 1] : '\0';
    // The marker '0' keeps the byte as it is. Any other marker, '1' or the terminator, takes 0x80
    // off the byte: 0xC1 with '1' gives 0x41.
    text += marker == kHighMarker ? stored : static_cast<char>(static_cast<unsigned char>(stored) - kShift);
  }
  return text;
}

}  // namespace zrsched
