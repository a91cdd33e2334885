/*
 * Turns stored byte texts into UTF-8 for display, escapes control characters for a terminal,
 * counts terminal columns and checks whether a text is valid UTF-8. SequenceLength is the one
 * validator the other functions rely on. Utf8Text keeps each valid sequence and re-encodes every
 * other byte as the two-byte Latin-1 character, so its result is always valid UTF-8. ReadableText
 * and DisplayWidth then walk that text one sequence at a time. Column widths come from two fixed
 * range tables that are searched linearly.
 */
#include "display_text.h"

#include <algorithm>
#include <cstdio>

namespace zrcli {
namespace {

// The length of the valid UTF-8 sequence that starts at `at`, or 0.
size_t SequenceLength(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // Every byte below 0x80 is a one-byte sequence, control characters included.
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned min_second = 0x80, max_second = 0xBF;
  // Starting at 0xC2 rejects 0xC0 and 0xC1, which could only begin overlong encodings of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A second byte of at least 0xA0 after 0xE0 rules out overlong three-byte forms; the 0xED
    // limit keeps out U+D800 to U+DFFF.
    if (lead == 0xE0) min_second = 0xA0;
    if (lead == 0xED) max_second = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // 0x90 after 0xF0 rules out overlong four-byte forms, and 0x8F after 0xF4 keeps code points at
    // or below U+10FFFF.
    if (lead == 0xF0) min_second = 0x90;
    if (lead == 0xF4) max_second = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, so its lead byte is treated as Latin-1
  // by the callers.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < min_second || byte(at + 1) > max_second) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

void AppendLatin1(std::string& out, unsigned char byte) {
  // Byte values 0x80 to 0xFF become U+0080 to U+00FF; for example 0xE9 becomes C3 A9 (é).
  out += static_cast<char>(0xC0 | (byte >> 6));
  out += static_cast<char>(0x80 | (byte & 0x3F));
}

std::string Escape(unsigned code) {
  switch (code) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default: {
      char text[16];
      // Any other code here is below 0x100, so it gives two hex digits: 0x1B becomes "\x1b" and
      // 0x85 becomes "\x85".
      std::snprintf(text, sizeof text, "\\x%02x", code);
      return text;
    }
  }
}

// C0 and C1 controls and DEL.
bool NeedsEscape(unsigned code) { return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0); }

// The code point of one valid UTF-8 sequence of two to four bytes.
unsigned CodePoint(std::string_view sequence) {
  static const unsigned kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  // kLeadBits, indexed by the sequence length (2 to 4), strips the length marker from the lead
  // byte, and each continuation byte adds 6 bits; for example C3 A9 gives (0x03 << 6) | 0x29 =
  // 0xE9.
  unsigned code = static_cast<unsigned char>(sequence[0]) & kLeadBits[sequence.size()];
  for (size_t i = 1; i < sequence.size(); ++i) code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  return code;
}

struct CodeRange {
  unsigned first;
  unsigned last;
};

// Marks drawn over the character before them, and invisible joiners.
constexpr CodeRange kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0x302A, 0x302D}, {0x3099, 0x309A}, {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
};

// East Asian wide and full-width characters, which take two columns.
constexpr CodeRange kDoubleWidth[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <size_t N>
bool IsIn(const CodeRange (&ranges)[N], unsigned code) {
  // Every range is checked, so the tables need not be sorted.
  for (const CodeRange& range : ranges) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

size_t ColumnsOf(unsigned code) {
  // Zero width is tested first, so a code in both tables counts as 0 columns.
  if (IsIn(kZeroWidth, code)) return 0;
  return IsIn(kDoubleWidth, code) ? 2 : 1;
}

}  // namespace

std::string Utf8Text(std::string_view stored) {
  std::string out;
  for (size_t at = 0; at < stored.size();) {
    size_t length = SequenceLength(stored, at);
    if (length == 0) {
      AppendLatin1(out, static_cast<unsigned char>(stored[at]));
      ++at;
    } else {
      out.append(stored.substr(at, length));
      at += length;
    }
  }
  return out;
}

std::string ReadableText(std::string_view stored) {
  const std::string utf8 = Utf8Text(stored);
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    // The text is valid here, so length is at least 1 and the loop always advances.
    size_t length = SequenceLength(utf8, at);
    unsigned code = static_cast<unsigned char>(utf8[at]);
    // Only two-byte sequences are decoded, because only they can hold C1 controls (U+0080 to
    // U+009F); for longer sequences code stays the lead byte, which is 0xE0 or above and never
    // needs an escape.
    if (length == 2) code = ((code & 0x1F) << 6) | (static_cast<unsigned char>(utf8[at + 1]) & 0x3F);
    if (NeedsEscape(code)) {
      // A stored byte 0x85 becomes C2 85 in Utf8Text, decodes back to 0x85 and is written as
      // "\x85".
      out += Escape(code);
    } else {
      out.append(utf8, at, length);
    }
    at += length;
  }
  return out;
}

size_t DisplayWidth(std::string_view utf8) {
  size_t width = 0;
  for (size_t at = 0; at < utf8.size();) {
    // Taking at least 1 makes an invalid byte count one column, and the loop still moves forward
    // instead of stopping on it.
    const size_t length = std::max<size_t>(SequenceLength(utf8, at), 1);
    // A one-byte sequence counts one column, even when it is a control character.
    width += length == 1 ? 1 : ColumnsOf(CodePoint(utf8.substr(at, length)));
    at += length;
  }
  return width;
}

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    size_t length = SequenceLength(text, at);
    // A text with no bytes passes the loop and counts as valid.
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace zrcli
