/*
 * Checks that CString stores an explicit byte count, so embedded zero bytes are kept and used in
 * comparison. The tests also require comparison to treat bytes as unsigned, copies to be separate,
 * substrings to clamp to the text, and search, replace, Format, Trim and the raw buffer to work as
 * shown.
 */
#include "zrsched/cstring.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(CString, HoldsEveryByteIncludingZero) {
  // The constructor that takes a length keeps all three bytes, the zero in the middle included.
  const CString text("a\0b", 3);
  EXPECT_EQ(text.GetLength(), 3);
  EXPECT_EQ(text.GetAt(1), '\0');
  // The two strings differ only in length, and that is enough to make them unequal.
  EXPECT_NE(text, CString("a"));
}

TEST(CString, ComparesBytesAsUnsigned) {
  // This only holds if the escaped byte is compared as unsigned, since as a signed char it would
  // sort below 'z'.
  EXPECT_GT(CString("\xE9").Compare("z"), 0);
  // When one string is a prefix of the other, the shorter one sorts first.
  EXPECT_LT(CString("ab").Compare("abc"), 0);
  EXPECT_EQ(CString("abc"), "abc");
  EXPECT_NE(CString("abc"), "ABC");
}

TEST(CString, CopiesAreIndependent) {
  CString first("value");
  CString second = first;
  second.SetAt(0, 'V');
  EXPECT_EQ(first, "value");
  EXPECT_EQ(second, "Value");
}

TEST(CString, SubstringsClampToTheText) {
  const CString text("abcdef");
  EXPECT_EQ(text.Left(2), "ab");
  EXPECT_EQ(text.Left(99), "abcdef");
  EXPECT_EQ(text.Right(2), "ef");
  EXPECT_EQ(text.Mid(4), "ef");
  EXPECT_EQ(text.Mid(2, 2), "cd");
  EXPECT_EQ(text.Mid(9), "");
  EXPECT_EQ(text.Left(-1), "");
}

TEST(CString, FindsAndReplaces) {
  CString text("a-b-c");
  EXPECT_EQ(text.Find('-'), 1);
  EXPECT_EQ(text.Find('-', 2), 3);
  EXPECT_EQ(text.ReverseFind('-'), 3);
  EXPECT_EQ(text.Find("x"), -1);
  // The return value is 2 because text that has just been inserted is not searched again, even
  // though "--" contains "-".
  EXPECT_EQ(text.Replace("-", "--"), 2);
  EXPECT_EQ(text, "a--b--c");
}

TEST(CString, FormatsAndTrims) {
  CString text;
  text.Format("%d/%s", 42, "x");
  EXPECT_EQ(text, "42/x");
  CString padded("  mid  ");
  EXPECT_EQ(padded.Trim(), "mid");
}

TEST(CString, BufferTakesTheLengthUpToTheFirstZero) {
  CString text;
  // GetBuffer(10) leaves room for 10 characters plus a terminator, which is why snprintf is given
  // 11 as its size.
  char* buffer = text.GetBuffer(10);
  std::snprintf(buffer, 11, "abc");
  // When ReleaseBuffer gets no length, it measures up to the first zero, which gives 3 here.
  text.ReleaseBuffer();
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(text.GetLength(), 3);
}
