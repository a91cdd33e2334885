/*
 * Implements a string array indexed over a vector, and a doubly linked string list whose POSITIONs
 * are node addresses. The list owns its nodes. Link and Unlink are the only places that allocate
 * or free a node or adjust head_, tail_ and count_, and every add, insert and remove goes through
 * them. A POSITION stays valid until its node is removed, and a null POSITION ends a walk with
 * GetNext or GetPrev.
 */
#include "zrsched/cstring_collections.h"

// A size of zero or less empties the array.
void CStringArray::SetSize(int size) { items_.resize(size > 0 ? static_cast<size_t>(size) : 0); }

int CStringArray::Add(const CString& value) {
  items_.push_back(value);
  return GetUpperBound();
}

// A count of zero or less inserts nothing. An index past the end first pads the array with empty
// strings, so InsertAt(5, s) on 2 items leaves indices 2 to 4 empty and s at 5.
void CStringArray::InsertAt(int index, const CString& value, int count) {
  if (count <= 0) return;
  if (index > GetSize()) SetSize(index);
  items_.insert(items_.begin() + index, static_cast<size_t>(count), value);
}

void CStringArray::RemoveAt(int index, int count) {
  items_.erase(items_.begin() + index, items_.begin() + index + count);
}

// Returns the index where the copied items begin, which is the old size.
int CStringArray::Append(const CStringArray& source) {
  const int first = GetSize();
  items_.insert(items_.end(), source.items_.begin(), source.items_.end());
  return first;
}

struct CStringList::Node {
  Node* prev;
  Node* next;
  CString value;
};

// A POSITION is the address of a node, handed out opaquely.
namespace {
template <typename Node>
Node* NodeAt(POSITION pos) { return reinterpret_cast<Node*>(pos); }
template <typename Node>
POSITION PositionOf(Node* node) { return reinterpret_cast<POSITION>(node); }
}  // namespace

// The block size is accepted and ignored; each node is allocated on its own.
CStringList::CStringList(int /*block_size*/) {}

CStringList::CStringList(const CStringList& other) { AddTail(&other); }

// The self-check matters: without it, RemoveAll would empty the source before it is copied.
CStringList& CStringList::operator=(const CStringList& other) {
  if (this != &other) {
    RemoveAll();
    AddTail(&other);
  }
  return *this;
}

CStringList::~CStringList() { RemoveAll(); }

// Splices a new node between two adjacent neighbours, and no other links change. A null before
// makes it head_, and a null after makes it tail_.
CStringList::Node* CStringList::Link(Node* before, Node* after, const CString& value) {
  Node* node = new Node{before, after, value};
  (before ? before->next : head_) = node;
  (after ? after->prev : tail_) = node;
  ++count_;
  return node;
}

// Mirrors Link: a missing neighbour means node was head_ or tail_, a role that passes to its other
// neighbour. The node is freed, so its POSITION must not be used afterwards.
void CStringList::Unlink(Node* node) {
  (node->prev ? node->prev->next : head_) = node->next;
  (node->next ? node->next->prev : tail_) = node->prev;
  --count_;
  delete node;
}

POSITION CStringList::AddHead(const CString& value) { return PositionOf(Link(nullptr, head_, value)); }
POSITION CStringList::AddTail(const CString& value) { return PositionOf(Link(tail_, nullptr, value)); }

void CStringList::AddTail(const CStringList* other) {
  if (!other) return;
  // Walk a fixed count so that adding a list to itself terminates.
  Node* node = other->head_;
  for (int left = other->count_; left > 0; --left, node = node->next) AddTail(node->value);
}

void CStringList::RemoveAll() {
  while (head_) Unlink(head_);
}

// Requires a non-empty list. The value is copied out before Unlink frees its node; the same holds
// for RemoveTail.
CString CStringList::RemoveHead() {
  CString value = head_->value;
  Unlink(head_);
  return value;
}

CString CStringList::RemoveTail() {
  CString value = tail_->value;
  Unlink(tail_);
  return value;
}

CString& CStringList::GetHead() { return head_->value; }
const CString& CStringList::GetHead() const { return head_->value; }
CString& CStringList::GetTail() { return tail_->value; }
const CString& CStringList::GetTail() const { return tail_->value; }

POSITION CStringList::GetHeadPosition() const { return PositionOf(head_); }
POSITION CStringList::GetTailPosition() const { return PositionOf(tail_); }

// Returns the value at pos and moves pos to the next node. After the tail pos becomes null, which
// ends a loop of the form while (pos) GetNext(pos).
CString& CStringList::GetNext(POSITION& pos) {
  Node* node = NodeAt<Node>(pos);
  pos = PositionOf(node->next);
  return node->value;
}

const CString& CStringList::GetNext(POSITION& pos) const {
  // The const forms reuse the mutable ones and write nothing through the cast.
  return const_cast<CStringList*>(this)->GetNext(pos);
}

CString& CStringList::GetPrev(POSITION& pos) {
  Node* node = NodeAt<Node>(pos);
  pos = PositionOf(node->prev);
  return node->value;
}

const CString& CStringList::GetPrev(POSITION& pos) const {
  return const_cast<CStringList*>(this)->GetPrev(pos);
}

CString& CStringList::GetAt(POSITION pos) { return NodeAt<Node>(pos)->value; }
const CString& CStringList::GetAt(POSITION pos) const { return NodeAt<Node>(pos)->value; }
void CStringList::SetAt(POSITION pos, const CString& value) { NodeAt<Node>(pos)->value = value; }
void CStringList::RemoveAt(POSITION pos) { Unlink(NodeAt<Node>(pos)); }

POSITION CStringList::InsertBefore(POSITION pos, const CString& value) {
  // A null position inserts at the head; in InsertAfter below, a null position appends at the
  // tail.
  if (!pos) return AddHead(value);
  Node* node = NodeAt<Node>(pos);
  return PositionOf(Link(node->prev, node, value));
}

POSITION CStringList::InsertAfter(POSITION pos, const CString& value) {
  if (!pos) return AddTail(value);
  Node* node = NodeAt<Node>(pos);
  return PositionOf(Link(node, node->next, value));
}

// Starts after start_after, or at the head when it is null, and compares whole strings. The answer
// is null when nothing matches, so passing back each hit finds every occurrence in turn.
POSITION CStringList::Find(const CString& value, POSITION start_after) const {
  Node* node = start_after ? NodeAt<Node>(start_after)->next : head_;
  for (; node; node = node->next) {
    if (node->value == value) return PositionOf(node);
  }
  return nullptr;
}

// Follows index links from the head. An index at or past the count runs off the tail and gives
// null, as does a negative one.
POSITION CStringList::FindIndex(int index) const {
  if (index < 0) return nullptr;
  Node* node = head_;
  for (; node && index > 0; --index) node = node->next;
  return PositionOf(node);
}
