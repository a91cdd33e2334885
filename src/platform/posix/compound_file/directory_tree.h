#pragma once

// The children of a storage form a red-black tree ordered by CompareNames,
// linked through the left and right fields of their directory entries; the
// storage's child field names the tree's root. Changes keep the tree a
// valid red-black tree (black root, no red node with a red child, the same
// number of black nodes on every path). Trees that other writers left
// unbalanced are read as they are; a walk that meets an entry twice (a
// loop) fails with STG_E_DOCFILECORRUPT.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/compound_file/directory_entry.h"

namespace zrsched::cfb {

// The nodes of one tree: access to the fields the tree algorithms use.
class TreeNodes {
 public:
  virtual uint32_t Left(uint32_t id) = 0;
  virtual uint32_t Right(uint32_t id) = 0;
  virtual Color ColorOf(uint32_t id) = 0;
  virtual const std::u16string& Name(uint32_t id) = 0;
  virtual void SetLeft(uint32_t id, uint32_t left) = 0;
  virtual void SetRight(uint32_t id, uint32_t right) = 0;
  virtual void SetColor(uint32_t id, Color color) = 0;

 protected:
  ~TreeNodes() = default;
};

namespace tree {

// The node of that name, or kNoEntry.
uint32_t Find(TreeNodes& nodes, uint32_t root, const std::u16string& name);

// Adds node id (its name not yet in the tree) and rebalances.
void Insert(TreeNodes& nodes, uint32_t* root, uint32_t id);

// Takes node id out of the tree and rebalances.
void Remove(TreeNodes& nodes, uint32_t* root, uint32_t id);

// The nodes in name order.
std::vector<uint32_t> InOrder(TreeNodes& nodes, uint32_t root);

// Whether the tree is a valid red-black tree in name order.
bool IsValid(TreeNodes& nodes, uint32_t root);

// Links the nodes (given in name order) into a balanced red-black tree.
void Rebuild(TreeNodes& nodes, uint32_t* root, const std::vector<uint32_t>& in_order);

}  // namespace tree
}  // namespace zrsched::cfb
