/*
 * Implements CString over a std::string. Int counts and positions are clamped into range instead
 * of failing, a null char pointer counts as the empty string, and not-found answers -1. Comparison
 * is bytewise, and a shorter prefix sorts first. Format measures its output in a first vsnprintf
 * pass and then fills a buffer of that size. GetBuffer and ReleaseBuffer let C code write straight
 * into the storage.
 */
#include "zrsched/cstring.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool IsBlank(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

// Orders like memcmp on the shared prefix, then by length: "ab" sorts before "abc", and equal
// bytes of equal length give 0.
int CompareBytes(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  if (int order = std::memcmp(a.data(), b.data(), common); order != 0) return order;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Maps an int count or position into [0, limit], so no caller indexes past the text: -3 gives 0,
// and 10 with limit 4 gives 4.
size_t Clamp(int value, size_t limit) {
  if (value < 0) return 0;
  return std::min(static_cast<size_t>(value), limit);
}

}  // namespace

CString::CString(const char* text) : text_(text ? text : "") {}
// A null pointer or a length of 0 or less gives an empty string; otherwise exactly length bytes
// are copied, embedded nulls included.
CString::CString(const char* text, int length)
    : text_(text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string()) {}
// A negative repeat count builds an empty string.
CString::CString(char ch, int repeat) : text_(Clamp(repeat, SIZE_MAX), ch) {}
CString::CString(std::string_view text) : text_(text) {}
CString::CString(const std::string& text) : text_(text) {}

CString& CString::operator=(const char* text) {
  text_ = text ? text : "";
  return *this;
}

CString& CString::operator=(char ch) {
  text_.assign(1, ch);
  return *this;
}

CString& CString::operator+=(const CString& other) {
  text_ += other.text_;
  return *this;
}

CString& CString::operator+=(const char* text) {
  if (text) text_ += text;
  return *this;
}

CString& CString::operator+=(char ch) {
  text_ += ch;
  return *this;
}

void CString::Append(const char* bytes, int length) {
  if (bytes && length > 0) text_.append(bytes, static_cast<size_t>(length));
}

int CString::Compare(const char* text) const { return CompareBytes(text_, text ? text : ""); }
int CString::Compare(const CString& other) const { return CompareBytes(text_, other.text_); }

CString CString::Left(int count) const { return CString(text_.substr(0, Clamp(count, text_.size()))); }

// n is at most the size, so the start text_.size() - n never wraps: Right(10) of "abc" is "abc".
CString CString::Right(int count) const {
  const size_t n = Clamp(count, text_.size());
  return CString(text_.substr(text_.size() - n));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// Both bounds are clamped: Mid(5, 2) of "abc" starts at 3 and gives "", and Mid(1, 99) gives "bc".
CString CString::Mid(int first, int count) const {
  const size_t start = Clamp(first, text_.size());
  return CString(text_.substr(start, Clamp(count, text_.size() - start)));
}

// A start past the end is clamped to the end, where find finds nothing and -1 results.
int CString::Find(char ch, int start) const {
  const size_t at = text_.find(ch, Clamp(start, text_.size()));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const {
  if (!sub) return -1;
  const size_t at = text_.find(sub, Clamp(start, text_.size()));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
  const size_t at = text_.rfind(ch);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(char old_ch, char new_ch) {
  int replaced = 0;
  for (char& ch : text_) {
    if (ch == old_ch) {
      ch = new_ch;
      ++replaced;
    }
  }
  return replaced;
}

int CString::Replace(const char* old_text, const char* new_text) {
  // A null or empty pattern replaces nothing, since it would match at every position.
  if (!old_text || !*old_text) return 0;
  const std::string_view from(old_text);
  const std::string_view to(new_text ? new_text : "");
  int replaced = 0;
  // The next search starts after the inserted text. Replacing "a" with "aa" in "aa" therefore
  // gives "aaaa" and a count of 2, and never rescans its own output.
  for (size_t at = text_.find(from); at != std::string::npos; at = text_.find(from, at + to.size())) {
    text_.replace(at, from.size(), to);
    ++replaced;
  }
  return replaced;
}

CString& CString::MakeUpper() {
  for (char& ch : text_) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return *this;
}

CString& CString::MakeLower() {
  for (char& ch : text_) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft() {
  text_.erase(text_.begin(), std::find_if_not(text_.begin(), text_.end(), IsBlank));
  return *this;
}

CString& CString::TrimRight() {
  // The reverse search stops at the last non-blank byte, and base() turns that into the position
  // just after it, where the erase begins; an all-blank string is emptied.
  text_.erase(std::find_if_not(text_.rbegin(), text_.rend(), IsBlank).base(), text_.end());
  return *this;
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  // The copy is used to measure because one vsnprintf pass uses up a va_list. A negative length,
  // meaning formatting failed, leaves the string empty.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) {
    text_.clear();
  } else {
    // The extra byte holds the terminating null that vsnprintf writes; the resize below drops it
    // again.
    text_.assign(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text_.data(), text_.size(), format, args);
    text_.resize(static_cast<size_t>(length));
  }
  va_end(args);
}

// Grows the storage to min_length when that is longer than the text, and never shrinks it. The
// caller writes through the pointer and then calls ReleaseBuffer.
char* CString::GetBuffer(int min_length) {
  if (min_length > GetLength()) text_.resize(static_cast<size_t>(min_length));
  return text_.data();
}

// A negative length keeps the text up to the first null byte the caller wrote; any other length is
// clamped to the current size, so it can only cut.
void CString::ReleaseBuffer(int new_length) {
  if (new_length < 0) {
    text_.resize(std::strlen(text_.c_str()));
  } else {
    text_.resize(Clamp(new_length, text_.size()));
  }
}

// Each operator appends to a copy of its left operand, leaving both inputs unchanged.
CString operator+(const CString& a, const CString& b) { return CString(a) += b; }
CString operator+(const CString& a, const char* b) { return CString(a) += b; }
CString operator+(const char* a, const CString& b) { return CString(a) += b; }
CString operator+(const CString& a, char b) { return CString(a) += b; }
