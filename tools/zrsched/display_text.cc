#include "display_text.h"

#include <cstdio>

namespace zrcli {
namespace {

// The length of the valid UTF-8 sequence that starts at `at`, or 0.
size_t SequenceLength(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned min_second = 0x80, max_second = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) min_second = 0xA0;
    if (lead == 0xED) max_second = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) min_second = 0x90;
    if (lead == 0xF4) max_second = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < min_second || byte(at + 1) > max_second) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

void AppendLatin1(std::string& out, unsigned char byte) {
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
      std::snprintf(text, sizeof text, "\\x%02x", code);
      return text;
    }
  }
}

// C0 and C1 controls and DEL.
bool NeedsEscape(unsigned code) { return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0); }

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
    size_t length = SequenceLength(utf8, at);
    unsigned code = static_cast<unsigned char>(utf8[at]);
    if (length == 2) code = ((code & 0x1F) << 6) | (static_cast<unsigned char>(utf8[at + 1]) & 0x3F);
    if (NeedsEscape(code)) {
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
  for (char ch : utf8) width += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return width;
}

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    size_t length = SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace zrcli
