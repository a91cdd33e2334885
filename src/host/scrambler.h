#pragma once

// Scrambled text: the text Huffman-coded (huffman.h), combined byte by byte
// with the scramble key (repeating it), and written six bits per character
// through the alphabet "0"-"9", "+", "/", "a"-"z", "A"-"Z". The same text
// always gives the same scrambled form under the same key.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zrsched {

// Scrambles the plain text (up to its NUL) into out, which holds out_size
// bytes, ending it with a NUL. False, with out left empty, for an empty
// text, a text beyond the limits of the Huffman form, or a scrambled form
// that does not fit.
bool ScrambleText(const char* plain, char* out, size_t out_size);

// Turns scrambled text back into its plain text in out (out_size bytes).
// False for an empty text, a character outside the alphabet, or a form
// that does not decode; out then holds no usable text.
bool UnscrambleText(const char* scrambled, char* out, size_t out_size);

// The two halves of the six-bit form, for the tests of its layout.
bool KeyedSixBitPack(const std::vector<uint8_t>& stream, const char* key, char* out, size_t out_size);
bool KeyedSixBitUnpack(const char* text, const char* key, std::vector<uint8_t>* stream);

}  // namespace zrsched
