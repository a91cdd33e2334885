/*
 * Scrambles text by Huffman-packing it, XOR-ing each packed byte with the repeating key, and
 * writing the result six bits per printable symbol; unscrambling runs the same steps in reverse.
 * Each call builds its own alphabet tables and key object, and the alphabet wipes its tables when
 * the call ends.
 */
#include "host/scrambler.h"

#include <cstring>
#include <string_view>

#include "host/bit_stream.h"
#include "host/huffman.h"
#include "host/scramble_key.h"
#include "host/wipe.h"

namespace zrsched {
namespace {

constexpr unsigned kBitsPerSymbol = 6;
constexpr int kNoValue = -1;

// The 64 symbols by value and the value of each byte (kNoValue for bytes
// outside the alphabet), built for one call and wiped afterwards.
class SixBitAlphabet {
 public:
  // Values follow the order of the ranges: '0'-'9' are 0 to 9, '+' is 10, '/' is 11, 'a'-'z' are
  // 12 to 37, and 'A'-'Z' are 38 to 63.
  SixBitAlphabet() {
    int value = 0;
    auto add_range = [&](char first, char last) {
      for (char ch = first; ch <= last; ++ch, ++value) symbols_[value] = ch;
    };
    add_range('0', '9');
    add_range('+', '+');
    add_range('/', '/');
    add_range('a', 'z');
    add_range('A', 'Z');
    for (int& v : values_) v = kNoValue;
    for (int v = 0; v < 64; ++v) values_[static_cast<uint8_t>(symbols_[v])] = v;
  }
  ~SixBitAlphabet() {
    Wipe(symbols_, sizeof symbols_);
    Wipe(values_, sizeof values_);
  }
  SixBitAlphabet(const SixBitAlphabet&) = delete;
  SixBitAlphabet& operator=(const SixBitAlphabet&) = delete;

  char Symbol(unsigned value) const { return symbols_[value]; }
  int Value(char symbol) const { return values_[static_cast<uint8_t>(symbol)]; }

 private:
  char symbols_[64];
  int values_[256];
};

// XOR with the key byte at i modulo the key length, so a second pass with the same key restores
// the bytes; the key must not be empty, which both callers check.
void CombineWithKey(std::vector<uint8_t>* bytes, std::string_view key) {
  for (size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] ^= static_cast<uint8_t>(key[i % key.size()]);
}

}  // namespace

bool KeyedSixBitPack(const std::vector<uint8_t>& stream, const char* key, char* out, size_t out_size) {
  const size_t m = stream.size();
  // Asks for 4m/3+2 bytes. For example, m = 3 gives 24 bits, which become four symbols plus a NUL;
  // 6 bytes are required.
  if (m < 1 || out_size < 2 || !key || !*key || 4 * m / 3 + 2 > out_size) return false;
  std::vector<uint8_t> combined = stream;
  CombineWithKey(&combined, key);
  SixBitAlphabet alphabet;
  BitReader reader(combined.data(), combined.size());
  size_t written = 0;
  for (size_t bits_left = m * 8; bits_left > 0;) {
    // The last group may be shorter than six bits: one byte gives groups of 6 and 2 bits, so two
    // symbols.
    const unsigned group = bits_left >= kBitsPerSymbol ? kBitsPerSymbol : static_cast<unsigned>(bits_left);
    out[written++] = alphabet.Symbol(reader.Read(group));
    bits_left -= group;
  }
  out[written] = '\0';
  return true;
}

bool KeyedSixBitUnpack(const char* text, const char* key, std::vector<uint8_t>* stream) {
  if (!text || !*text || !key || !*key) return false;
  const size_t t = std::strlen(text);
  // Holds at least 6t bits: t = 4 gives 4 zeroed bytes for 24 bits.
  stream->assign(3 * t / 4 + 1, 0);
  SixBitAlphabet alphabet;
  BitWriter writer(stream->data(), stream->size());
  for (size_t i = 0; i < t; ++i) {
    const int value = alphabet.Value(text[i]);
    if (value == kNoValue) return false;
    writer.Write(static_cast<unsigned>(value), kBitsPerSymbol);
  }
  // Undoes the key combination from packing; this runs only after every symbol has decoded.
  CombineWithKey(stream, key);
  return true;
}

bool ScrambleText(const char* plain, char* out, size_t out_size) {
  if (out_size) out[0] = '\0';
  std::vector<uint8_t> stream;
  if (!plain || !HuffmanPack(plain, &stream)) return false;
  ScrambleKey key;
  if (KeyedSixBitPack(stream, key.Text(), out, out_size)) return true;
  if (out_size) out[0] = '\0';
  return false;
}

bool UnscrambleText(const char* scrambled, char* out, size_t out_size) {
  std::vector<uint8_t> stream;
  ScrambleKey key;
  // Short-circuit: Huffman decoding runs only when the six-bit form was read completely.
  return KeyedSixBitUnpack(scrambled, key.Text(), &stream) && HuffmanUnpack(stream, out, out_size);
}

}  // namespace zrsched
