#pragma once

// CStringArray (growable array) and CStringList (doubly linked list) of
// CString, both keeping insertion order and duplicates.

#include <vector>

#include "zrsched/cstring.h"
#include "zrsched/export.h"

class ZRSCHED_API CStringArray {
 public:
  CStringArray() = default;

  int GetSize() const { return static_cast<int>(items_.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return items_.empty(); }
  void SetSize(int size);

  // REQUIRES: 0 <= index < GetSize().
  const CString& GetAt(int index) const { return items_[static_cast<size_t>(index)]; }
  CString& ElementAt(int index) { return items_[static_cast<size_t>(index)]; }
  void SetAt(int index, const CString& value) { ElementAt(index) = value; }
  const CString& operator[](int index) const { return GetAt(index); }
  CString& operator[](int index) { return ElementAt(index); }

  // Appends and returns the new element's index.
  int Add(const CString& value);
  void InsertAt(int index, const CString& value, int count = 1);
  void RemoveAt(int index, int count = 1);
  void RemoveAll() { items_.clear(); }
  void Copy(const CStringArray& source) { items_ = source.items_; }
  int Append(const CStringArray& source);

 private:
  std::vector<CString> items_;
};

// Opaque place in a CStringList, as the list's iteration calls hand it out.
struct __POSITION;
typedef __POSITION* POSITION;

class ZRSCHED_API CStringList {
 public:
  // The block size is accepted for compatibility; nodes are allocated singly.
  explicit CStringList(int block_size = 10);
  CStringList(const CStringList& other);
  CStringList& operator=(const CStringList& other);
  ~CStringList();

  int GetCount() const { return count_; }
  int GetSize() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

  POSITION AddHead(const CString& value);
  POSITION AddTail(const CString& value);
  // Appends copies of every entry of other, in order.
  void AddTail(const CStringList* other);
  void RemoveAll();
  CString RemoveHead();
  CString RemoveTail();

  // REQUIRES: the list is not empty.
  CString& GetHead();
  const CString& GetHead() const;
  CString& GetTail();
  const CString& GetTail() const;

  POSITION GetHeadPosition() const;
  POSITION GetTailPosition() const;
  // Returns the entry at pos and moves pos to the next (or previous) entry,
  // null after the last. REQUIRES: pos is a valid position of this list.
  CString& GetNext(POSITION& pos);
  const CString& GetNext(POSITION& pos) const;
  CString& GetPrev(POSITION& pos);
  const CString& GetPrev(POSITION& pos) const;
  CString& GetAt(POSITION pos);
  const CString& GetAt(POSITION pos) const;
  void SetAt(POSITION pos, const CString& value);
  void RemoveAt(POSITION pos);
  POSITION InsertBefore(POSITION pos, const CString& value);
  POSITION InsertAfter(POSITION pos, const CString& value);
  // The first entry equal to value at or after start_after's successor
  // (from the head when start_after is null), or null.
  POSITION Find(const CString& value, POSITION start_after = nullptr) const;
  // The position of the index-th entry (from 0), or null.
  POSITION FindIndex(int index) const;

 private:
  struct Node;
  Node* Link(Node* before, Node* after, const CString& value);
  void Unlink(Node* node);

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
};
