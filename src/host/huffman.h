#pragma once

// The compressed form inside a scrambled value: a Huffman code whose table
// travels with it. Stream layout (in the bit order of bit_stream.h):
// length (8 bits), number N of distinct byte values (8), N entries of byte
// value (8) and occurrences (7) in the order the tree was built, then the
// packed codes up to and including the byte holding the last code bit (or
// one zero byte more when they end on a byte boundary), then N zero bits.
// A stream of B completely filled code bytes is B + 2N + 3 bytes long.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zrsched {

// Limits of the form: the length and the counts must fit their fields, and
// the codes must fit a byte.
inline constexpr size_t kMaxHuffmanText = 255;
inline constexpr unsigned kMaxHuffmanCount = 127;
inline constexpr unsigned kMaxHuffmanCodeBits = 8;

// Compresses text. False for an empty text or one beyond the limits: longer
// than 255 bytes, a byte value more than 127 times, a code over 8 bits.
bool HuffmanPack(std::string_view text, std::vector<uint8_t>* stream);

// Expands a stream into out, which holds capacity bytes: the text followed
// by two NULs (one when the text is a single repeated byte). False when the
// stream does not decode or the text and its NULs do not fit; out may then
// hold part of a text without terminator.
bool HuffmanUnpack(const std::vector<uint8_t>& stream, char* out, size_t capacity);

}  // namespace zrsched
