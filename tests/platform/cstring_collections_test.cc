/*
 * Checks the list and array string containers that the scheduler code uses. For the list, the
 * tests cover insertion order, duplicate entries, copies and assignment, adding a list to itself,
 * and work done at held positions. For the array, they cover indices, shifting on insert and
 * remove, and Copy. Entries walks a list from head to tail into a vector, so each test can compare
 * the whole contents in one expectation.
 */
#include "zrsched/cstring_collections.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CString> Entries(const CStringList& list) {
  std::vector<CString> entries;
  // GetNext returns the entry at pos and moves pos on to the next one, so the loop ends when it
  // steps past the tail and pos becomes null.
  for (POSITION pos = list.GetHeadPosition(); pos;) entries.push_back(list.GetNext(pos));
  return entries;
}

}  // namespace

TEST(CStringList, KeepsInsertionOrderAndDuplicates) {
  CStringList list;
  list.AddTail("b");
  list.AddTail("a");
  list.AddTail("b");
  // AddHead puts "first" in front of entries that are already there, and the duplicate "b" entries
  // both stay.
  list.AddHead("first");
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(Entries(list), (std::vector<CString>{"first", "b", "a", "b"}));
}

TEST(CStringList, CopyAndAssignmentCopyEveryEntry) {
  CStringList source;
  source.AddTail("x");
  source.AddTail("y");
  CStringList copy(source);
  CStringList assigned;
  assigned.AddTail("old");
  // Assignment must replace "old" rather than append to it, so the result is exactly {"x", "y"}.
  assigned = source;
  // Emptying the source after the copy proves that neither the copy nor the assigned list shares
  // entries with it.
  source.RemoveAll();
  EXPECT_EQ(Entries(copy), (std::vector<CString>{"x", "y"}));
  EXPECT_EQ(Entries(assigned), (std::vector<CString>{"x", "y"}));
}

TEST(CStringList, AddingAListToItselfDoublesIt) {
  CStringList list;
  list.AddTail("x");
  // Only the one entry the list held at the call is appended, so the call ends with two entries
  // instead of looping forever.
  list.AddTail(&list);
  EXPECT_EQ(Entries(list), (std::vector<CString>{"x", "x"}));
}

TEST(CStringList, RemovesAndInsertsAtPositions) {
  CStringList list;
  list.AddTail("a");
  const POSITION b = list.AddTail("b");
  list.AddTail("c");
  // Both inserts are made around the position of b, and that position stays usable after them, so
  // RemoveAt can then drop b itself.
  list.InsertBefore(b, "before");
  list.InsertAfter(b, "after");
  list.RemoveAt(b);
  EXPECT_EQ(Entries(list), (std::vector<CString>{"a", "before", "after", "c"}));
  EXPECT_EQ(list.RemoveHead(), "a");
  EXPECT_EQ(list.RemoveTail(), "c");
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.Find("after"), list.GetTailPosition());
  EXPECT_EQ(list.Find("missing"), nullptr);
  // FindIndex counts from zero, so index 1 of the two remaining entries is the tail and index 2 is
  // past the end.
  EXPECT_EQ(list.FindIndex(1), list.GetTailPosition());
  EXPECT_EQ(list.FindIndex(2), nullptr);
}

TEST(CStringArray, GrowsKeepsOrderAndRemoves) {
  CStringArray array;
  // Add returns the index of the new element.
  EXPECT_EQ(array.Add("1"), 0);
  EXPECT_EQ(array.Add("23"), 1);
  // InsertAt(1) shifts "23" from index 1 to index 2.
  array.InsertAt(1, "new");
  EXPECT_EQ(array.GetSize(), 3);
  EXPECT_EQ(array[1], "new");
  array.RemoveAt(0);
  EXPECT_EQ(array[0], "new");
  EXPECT_EQ(array[1], "23");
  CStringArray copy;
  copy.Copy(array);
  array.RemoveAll();
  EXPECT_EQ(copy.GetSize(), 2);
}
