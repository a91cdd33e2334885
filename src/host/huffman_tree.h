#pragma once

// The Huffman tree that both directions of the scrambler build the same way
// from a list of leaves, so that the entries stored in a scrambled value
// rebuild the tree that coded it.

#include <cstdint>
#include <deque>
#include <vector>

namespace zrsched {

struct HuffmanLeaf {
  uint8_t value;
  unsigned weight;  // number of occurrences
};

struct HuffmanNode {
  bool is_leaf;
  uint8_t value;  // leaves only
  unsigned weight;
  const HuffmanNode* first;   // internal nodes only: the branch coded 0
  const HuffmanNode* second;  // internal nodes only: the branch coded 1
  HuffmanNode* previous;      // links of the node list
  HuffmanNode* next;
};

class HuffmanTree {
 public:
  // The list starts as the leaves in the given order. From its head, each
  // node p and its successor q are joined under a new node (first child the
  // heavier, q on a tie), which is put into the list by weight, after the
  // nodes that weigh as much; the last node of the list is the root.
  explicit HuffmanTree(const std::vector<HuffmanLeaf>& leaves);
  HuffmanTree(const HuffmanTree&) = delete;
  HuffmanTree& operator=(const HuffmanTree&) = delete;

  // Null when there is no tree (no leaves).
  const HuffmanNode* Root() const { return root_; }

 private:
  HuffmanNode* NewNode(const HuffmanNode& node);
  void Append(HuffmanNode* node);
  void InsertByWeight(HuffmanNode* node);
  const HuffmanNode* Build();

  std::deque<HuffmanNode> nodes_;  // a deque keeps node addresses stable
  HuffmanNode* head_ = nullptr;
  HuffmanNode* tail_ = nullptr;
  const HuffmanNode* root_ = nullptr;
};

}  // namespace zrsched
