#include "host/huffman_tree.h"

namespace zrsched {

HuffmanTree::HuffmanTree(const std::vector<HuffmanLeaf>& leaves) {
  for (const HuffmanLeaf& leaf : leaves) {
    Append(NewNode({true, leaf.value, leaf.weight, nullptr, nullptr, nullptr, nullptr}));
  }
  root_ = Build();
}

HuffmanNode* HuffmanTree::NewNode(const HuffmanNode& node) {
  nodes_.push_back(node);
  return &nodes_.back();
}

void HuffmanTree::Append(HuffmanNode* node) {
  node->previous = tail_;
  node->next = nullptr;
  (tail_ ? tail_->next : head_) = node;
  tail_ = node;
}

// Walks back from the tail past every node heavier than the new one.
void HuffmanTree::InsertByWeight(HuffmanNode* node) {
  if (node->weight >= tail_->weight) {
    Append(node);
    return;
  }
  HuffmanNode* at = tail_;
  while (at->previous && at->previous->weight > node->weight) at = at->previous;
  node->previous = at->previous;
  node->next = at;
  (at->previous ? at->previous->next : head_) = node;
  at->previous = node;
}

// Nodes are never removed from the list: the walk passes over those that
// are already joined.
const HuffmanNode* HuffmanTree::Build() {
  HuffmanNode* p = head_;
  if (!p) return nullptr;
  while (p->next) {
    HuffmanNode* q = p->next;
    const bool p_heavier = p->weight > q->weight;
    InsertByWeight(NewNode({false, 0, p->weight + q->weight, p_heavier ? p : q, p_heavier ? q : p, nullptr, nullptr}));
    if (!q->next) return nullptr;
    p = q->next;
  }
  return tail_;
}

}  // namespace zrsched
