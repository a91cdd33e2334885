#pragma once

// CString: the library's text type. 8-bit characters in the ANSI code page,
// counted (a text may hold any byte, 0x00 included), with value semantics.
// Texts compare byte for byte, as unsigned bytes.

#include <string>
#include <string_view>

#include "zrsched/export.h"

class ZRSCHED_API CString {
 public:
  CString() = default;
  CString(const char* text);  // NOLINT: implicit, as callers expect of a string type
  CString(const char* text, int length);
  CString(char ch, int repeat = 1);
  CString(std::string_view text);  // NOLINT
  CString(const std::string& text);  // NOLINT

  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }

  // Index 0 to GetLength() - 1. REQUIRES: a valid index.
  char GetAt(int index) const { return text_[static_cast<size_t>(index)]; }
  void SetAt(int index, char ch) { text_[static_cast<size_t>(index)] = ch; }
  char operator[](int index) const { return GetAt(index); }

  // The text, followed by a 0x00 byte; valid until the string changes.
  operator const char*() const { return text_.c_str(); }  // NOLINT
  const char* GetString() const { return text_.c_str(); }
  std::string_view View() const { return text_; }
  const std::string& Str() const { return text_; }

  CString& operator=(const char* text);
  CString& operator=(char ch);
  CString& operator+=(const CString& other);
  CString& operator+=(const char* text);
  CString& operator+=(char ch);
  void Append(const char* bytes, int length);

  // <0, 0 or >0 as the bytes compare (unsigned, then by length).
  int Compare(const char* text) const;
  int Compare(const CString& other) const;

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  // Index of the first match at or after start, or -1.
  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char ch) const;
  int Replace(char old_ch, char new_ch);
  int Replace(const char* old_text, const char* new_text);

  CString& MakeUpper();
  CString& MakeLower();
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();

  // printf-style formatting into this string.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // A writable buffer of at least min_length bytes plus a terminator; call
  // ReleaseBuffer to take the new length (-1: up to the first 0x00 byte).
  char* GetBuffer(int min_length);
  void ReleaseBuffer(int new_length = -1);

 private:
  std::string text_;
};

ZRSCHED_API CString operator+(const CString& a, const CString& b);
ZRSCHED_API CString operator+(const CString& a, const char* b);
ZRSCHED_API CString operator+(const char* a, const CString& b);
ZRSCHED_API CString operator+(const CString& a, char b);

inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, const char* b) { return a.Compare(b) != 0; }
inline bool operator!=(const char* a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
