// The red-black tree of a storage's children: random insertions and
// removals keep it a valid red-black tree in the format's name order, and
// walks over damaged trees stop instead of looping.

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "platform/posix/compound_file/directory_tree.h"
#include "platform/posix/compound_file/sectors/format.h"

namespace {

using zrsched::cfb::Color;
using zrsched::cfb::CompareNames;
using zrsched::cfb::Failure;
using zrsched::cfb::kNoEntry;
using zrsched::cfb::TreeNodes;
namespace tree = zrsched::cfb::tree;

// A node as MemoryNodes stores it; a new node starts black with no children.
struct Node {
  std::u16string name;
  uint32_t left = kNoEntry, right = kNoEntry;
  Color color = Color::kBlack;
};

// Implements TreeNodes over a vector. An id is the index that Add returned, ids are not reused
// after removal, and at() throws on an id past the end.
class MemoryNodes : public TreeNodes {
 public:
  uint32_t Add(const std::u16string& name) {
    nodes_.push_back({name});
    return static_cast<uint32_t>(nodes_.size() - 1);
  }
  uint32_t Left(uint32_t id) override { return nodes_.at(id).left; }
  uint32_t Right(uint32_t id) override { return nodes_.at(id).right; }
  Color ColorOf(uint32_t id) override { return nodes_.at(id).color; }
  const std::u16string& Name(uint32_t id) override { return nodes_.at(id).name; }
  void SetLeft(uint32_t id, uint32_t left) override { nodes_.at(id).left = left; }
  void SetRight(uint32_t id, uint32_t right) override { nodes_.at(id).right = right; }
  void SetColor(uint32_t id, Color color) override { nodes_.at(id).color = color; }

 private:
  std::vector<Node> nodes_;
};

// Builds T followed by decimal digits, so 10 gives T10. Every n from 10 to 99 gives a name of
// length 3.
std::u16string NameOf(unsigned n) {
  std::u16string name = u"T";
  for (char c : std::to_string(n)) name.push_back(static_cast<char16_t>(c));
  return name;
}

// Collects the names along tree::InOrder's walk, so they can be compared with a sorted list.
std::vector<std::u16string> NamesInOrder(MemoryNodes& nodes, uint32_t root) {
  std::vector<std::u16string> names;
  for (uint32_t id : tree::InOrder(nodes, root)) names.push_back(nodes.Name(id));
  return names;
}

TEST(CompoundTree, NamesOrderByLengthThenUpperCase) {
  struct Case {
    std::u16string a, b;
    int expected;
  } cases[] = {
      {u"T3", u"T10", -1}, {u"T10", u"T12", -1}, {u"abc", u"ABC", 0}, {u"b", u"A", 1},
      {u"\u00e9", u"\u00c9", 0}, {u"Z", u"a", 1}, {u"_", u"a", 1},
  };
  // Shorter names sort first, so T3 comes before T10. Letters compare as upper case: abc equals
  // ABC and é equals É. Z against a compares Z with A, and _ (0x5F) against a compares with A
  // (0x41), so both give 1.
  for (const Case& c : cases) EXPECT_EQ(CompareNames(c.a, c.b), c.expected);
}

TEST(CompoundTree, RandomInsertionsAndRemovalsKeepAValidTree) {
  std::mt19937 random(12345);
  MemoryNodes nodes;
  uint32_t root = kNoEntry;
  std::map<unsigned, uint32_t> present;
  for (int step = 0; step < 4000; ++step) {
    // Keys run from 0 to 599. A present key is removed on half of its draws and left alone on the
    // rest, and an absent key is inserted. The it from the if's initialiser is still in scope in
    // the else branch.
    unsigned key = random() % 600;
    if (auto it = present.find(key); it != present.end() && random() % 2) {
      tree::Remove(nodes, &root, it->second);
      present.erase(it);
    } else if (it == present.end()) {
      uint32_t id = nodes.Add(NameOf(key));
      tree::Insert(nodes, &root, id);
      present[key] = id;
    }
    // Checked every 50 steps and on each of the last 49 steps: the tree must be valid, its
    // in-order names must match present sorted by CompareNames, and Find must return each present
    // id.
    if (step % 50 == 0 || step > 3950) {
      ASSERT_TRUE(tree::IsValid(nodes, root)) << "after step " << step;
      std::vector<std::u16string> expected;
      for (const auto& entry : present) expected.push_back(NameOf(entry.first));
      std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return CompareNames(a, b) < 0; });
      ASSERT_EQ(NamesInOrder(nodes, root), expected);
      for (const auto& [key2, id] : present) ASSERT_EQ(tree::Find(nodes, root, NameOf(key2)), id);
    }
  }
  // Removing every remaining node must leave the tree empty.
  for (const auto& entry : present) tree::Remove(nodes, &root, entry.second);
  EXPECT_EQ(root, kNoEntry);
}

TEST(CompoundTree, UnbalancedTreesOfOtherWritersAreRebuiltBalanced) {
  MemoryNodes nodes;
  uint32_t root = kNoEntry, last = kNoEntry;
  std::vector<uint32_t> ids;
  // All black, each node the right child of the one before: a list.
  for (unsigned n = 0; n < 40; ++n) {
    // Names T10 to T49 all have length 3, so name order equals creation order. The chain is
    // therefore in valid search order, only unbalanced.
    uint32_t id = nodes.Add(NameOf(n + 10));
    if (last == kNoEntry) {
      root = id;
    } else {
      nodes.SetRight(last, id);
    }
    last = id;
    ids.push_back(id);
  }
  // With every node black and every left link empty, the black heights differ, so the chain is
  // invalid. Find still walks right to T49.
  EXPECT_FALSE(tree::IsValid(nodes, root));
  EXPECT_EQ(tree::Find(nodes, root, NameOf(49)), ids.back());
  // Rebuild relinks the given ids, already in name order, into a balanced tree; the in-order walk
  // must return them unchanged.
  tree::Rebuild(nodes, &root, tree::InOrder(nodes, root));
  EXPECT_TRUE(tree::IsValid(nodes, root));
  EXPECT_EQ(tree::InOrder(nodes, root), ids);
  // Subsets of the same nodes are rebuilt into separate roots, which relinks them each time. 100
  // is clamped to all 40 nodes, and 0 gives an empty tree.
  for (size_t count : {0u, 1u, 2u, 3u, 4u, 7u, 8u, 100u}) {
    std::vector<uint32_t> some(ids.begin(), ids.begin() + std::min<size_t>(count, ids.size()));
    uint32_t small_root = kNoEntry;
    tree::Rebuild(nodes, &small_root, some);
    EXPECT_TRUE(tree::IsValid(nodes, small_root)) << count << " nodes";
  }
}

TEST(CompoundTree, LoopsAndSharedNodesAreDamageNotHangs) {
  MemoryNodes nodes;
  // Name lengths 1, 2 and 3 order A < BB < CCC, so each right link looks like a valid step.
  uint32_t a = nodes.Add(u"A"), b = nodes.Add(u"BB"), c = nodes.Add(u"CCC");
  nodes.SetRight(a, b);
  nodes.SetRight(b, c);
  nodes.SetRight(c, a);  // back to the start
  // Both walks must throw Failure on the cycle. ZZZZ, longer than every name, would otherwise keep
  // going right forever.
  EXPECT_THROW(tree::InOrder(nodes, a), Failure);
  EXPECT_THROW(tree::Find(nodes, a, u"ZZZZ"), Failure);
  // CCC is reached as the third node, before the cycle returns to A, so this Find succeeds.
  EXPECT_FALSE(tree::Find(nodes, a, u"CCC") == kNoEntry);
  nodes.SetRight(c, kNoEntry);
  // c's left link leads back to b, so the in-order walk reaches b a second time and must throw.
  nodes.SetLeft(c, b);  // b reached twice
  EXPECT_THROW(tree::InOrder(nodes, a), Failure);
}

}  // namespace
