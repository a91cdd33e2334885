#include "platform/posix/compound_file/directory_tree.h"

#include <algorithm>
#include <vector>

#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb::tree {
namespace {

constexpr uint32_t kNone = kNoEntry;

// Guards a walk against loops: each node may be met once.
// The ids seen are kept in an open-addressing table (kNone marks a free
// slot), which a walk of thousands of nodes fills without an allocation
// per node.
class Visits {
 public:
  void Enter(uint32_t id) {
    if (id > kMaxEntry) Corrupt();
    if (2 * (count_ + 1) > slots_.size()) Grow();
    if (!Insert(id)) Corrupt();
    ++count_;
  }

 private:
  bool Insert(uint32_t id) {
    const size_t mask = slots_.size() - 1;
    for (size_t at = (id * 0x9E3779B1u) & mask;; at = (at + 1) & mask) {
      if (slots_[at] == id) return false;
      if (slots_[at] == kNone) {
        slots_[at] = id;
        return true;
      }
    }
  }
  void Grow() {
    std::vector<uint32_t> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), kNone);
    for (uint32_t id : old) {
      if (id != kNone) Insert(id);
    }
  }

  std::vector<uint32_t> slots_;
  size_t count_ = 0;
};

bool IsRed(TreeNodes& t, uint32_t id) { return id != kNone && t.ColorOf(id) == Color::kRed; }

uint32_t Child(TreeNodes& t, uint32_t id, bool right) { return right ? t.Right(id) : t.Left(id); }

void SetChild(TreeNodes& t, uint32_t id, bool right, uint32_t child) {
  if (right) {
    t.SetRight(id, child);
  } else {
    t.SetLeft(id, child);
  }
}

// Makes the link that named old (from parent, or the root) name repl.
void Relink(TreeNodes& t, uint32_t* root, uint32_t parent, uint32_t old, uint32_t repl) {
  if (parent == kNone) {
    *root = repl;
  } else {
    SetChild(t, parent, t.Right(parent) == old, repl);
  }
}

// Rotates at node: to the left (its right child rises) or to the right.
uint32_t Rotate(TreeNodes& t, uint32_t* root, uint32_t parent, uint32_t node, bool left) {
  uint32_t risen = Child(t, node, left);
  if (risen == kNone) Corrupt();
  SetChild(t, node, left, Child(t, risen, !left));
  SetChild(t, risen, !left, node);
  Relink(t, root, parent, node, risen);
  return risen;
}

uint32_t ParentAt(const std::vector<uint32_t>& path, size_t count) { return count == 0 ? kNone : path[count - 1]; }

void FixRedViolation(TreeNodes& t, uint32_t* root, std::vector<uint32_t>& path, uint32_t x) {
  size_t i = path.size();  // path[i - 1] is the parent of x
  while (i >= 2 && IsRed(t, path[i - 1])) {
    uint32_t p = path[i - 1], g = path[i - 2];
    bool p_is_right = t.Right(g) == p;
    uint32_t uncle = Child(t, g, !p_is_right);
    if (IsRed(t, uncle)) {
      t.SetColor(p, Color::kBlack);
      t.SetColor(uncle, Color::kBlack);
      t.SetColor(g, Color::kRed);
      x = g;
      i -= 2;
      continue;
    }
    if (Child(t, p, !p_is_right) == x) {
      Rotate(t, root, g, p, !p_is_right);
      std::swap(x, p);
    }
    t.SetColor(p, Color::kBlack);
    t.SetColor(g, Color::kRed);
    Rotate(t, root, ParentAt(path, i - 2), g, p_is_right);
    break;
  }
  t.SetColor(*root, Color::kBlack);
}

// Restores the black height after a black node left the side x_is_right of
// path.back().
void FixDoubleBlack(TreeNodes& t, uint32_t* root, std::vector<uint32_t>& path, bool x_is_right) {
  size_t i = path.size();
  uint32_t x = i ? Child(t, path[i - 1], x_is_right) : *root;
  while (i >= 1 && !IsRed(t, x)) {
    uint32_t p = path[i - 1];
    uint32_t w = Child(t, p, !x_is_right);
    if (IsRed(t, w)) {
      t.SetColor(w, Color::kBlack);
      t.SetColor(p, Color::kRed);
      Rotate(t, root, ParentAt(path, i - 1), p, !x_is_right);
      path.insert(path.begin() + static_cast<long>(i - 1), w);
      ++i;
      w = Child(t, p, !x_is_right);
    }
    if (w == kNone || (!IsRed(t, t.Left(w)) && !IsRed(t, t.Right(w)))) {
      // A missing sibling only occurs in a tree that was not balanced: the
      // deficit moves up as it would past a black sibling.
      if (w != kNone) t.SetColor(w, Color::kRed);
      x = p;
      --i;
      if (i >= 1) x_is_right = t.Right(path[i - 1]) == x;
      continue;
    }
    if (!IsRed(t, Child(t, w, !x_is_right))) {
      t.SetColor(Child(t, w, x_is_right), Color::kBlack);
      t.SetColor(w, Color::kRed);
      w = Rotate(t, root, p, w, x_is_right);
    }
    t.SetColor(w, t.ColorOf(p));
    t.SetColor(p, Color::kBlack);
    t.SetColor(Child(t, w, !x_is_right), Color::kBlack);
    Rotate(t, root, ParentAt(path, i - 1), p, !x_is_right);
    x = *root;
    break;
  }
  if (x != kNone) t.SetColor(x, Color::kBlack);
  if (*root != kNone) t.SetColor(*root, Color::kBlack);
}

// The ancestors of the node named name, root first; the node itself is
// returned (kNone when absent, path then ending at the would-be parent).
uint32_t Descend(TreeNodes& t, uint32_t root, const std::u16string& name, std::vector<uint32_t>* path) {
  Visits visits;
  uint32_t node = root;
  while (node != kNone) {
    visits.Enter(node);
    int order = CompareNames(name, t.Name(node));
    if (order == 0) return node;
    if (path) path->push_back(node);
    node = order < 0 ? t.Left(node) : t.Right(node);
  }
  return kNone;
}

// A red-black tree of 2^32 nodes is at most 64 levels deep.
constexpr int kMaxBalancedDepth = 64;

// Black height of the subtree, or -1 when it breaks a rule.
int BlackHeight(TreeNodes& t, uint32_t node, bool parent_red, Visits& visits, int depth) {
  if (node == kNone) return 1;
  if (depth > kMaxBalancedDepth) return -1;
  visits.Enter(node);
  bool red = IsRed(t, node);
  if (red && parent_red) return -1;
  int left = BlackHeight(t, t.Left(node), red, visits, depth + 1);
  int right = BlackHeight(t, t.Right(node), red, visits, depth + 1);
  if (left < 0 || left != right) return -1;
  return left + (red ? 0 : 1);
}

uint32_t Build(TreeNodes& t, const std::vector<uint32_t>& ids, size_t lo, size_t hi, int depth, int red_depth) {
  if (lo >= hi) return kNone;
  size_t mid = lo + (hi - lo) / 2;
  uint32_t node = ids[mid];
  t.SetLeft(node, Build(t, ids, lo, mid, depth + 1, red_depth));
  t.SetRight(node, Build(t, ids, mid + 1, hi, depth + 1, red_depth));
  t.SetColor(node, depth == red_depth ? Color::kRed : Color::kBlack);
  return node;
}

}  // namespace

uint32_t Find(TreeNodes& nodes, uint32_t root, const std::u16string& name) {
  return Descend(nodes, root, name, nullptr);
}

void Insert(TreeNodes& t, uint32_t* root, uint32_t id) {
  std::vector<uint32_t> path;
  if (Descend(t, *root, t.Name(id), &path) != kNone) Corrupt();
  t.SetLeft(id, kNone);
  t.SetRight(id, kNone);
  t.SetColor(id, Color::kRed);
  if (path.empty()) {
    *root = id;
  } else {
    SetChild(t, path.back(), CompareNames(t.Name(id), t.Name(path.back())) > 0, id);
  }
  FixRedViolation(t, root, path, id);
}

void Remove(TreeNodes& t, uint32_t* root, uint32_t id) {
  std::vector<uint32_t> path;
  if (Descend(t, *root, t.Name(id), &path) != id) Corrupt();
  if (t.Left(id) != kNone && t.Right(id) != kNone) {
    // Swap the node with its successor, links and colours, so that it has
    // at most one child; entries keep their numbers, which open elements
    // hold.
    std::vector<uint32_t> below;
    Visits visits;
    uint32_t successor = t.Right(id);
    while (t.Left(successor) != kNone) {
      visits.Enter(successor);
      below.push_back(successor);
      successor = t.Left(successor);
    }
    uint32_t left = t.Left(id), right = t.Right(id), successor_right = t.Right(successor);
    Color color = t.ColorOf(id), successor_color = t.ColorOf(successor);
    Relink(t, root, ParentAt(path, path.size()), id, successor);
    t.SetLeft(successor, left);
    if (below.empty()) {
      t.SetRight(successor, id);
    } else {
      t.SetRight(successor, right);
      t.SetLeft(below.back(), id);
    }
    t.SetLeft(id, kNone);
    t.SetRight(id, successor_right);
    t.SetColor(successor, color);
    t.SetColor(id, successor_color);
    path.push_back(successor);
    path.insert(path.end(), below.begin(), below.end());
  }
  uint32_t child = t.Left(id) != kNone ? t.Left(id) : t.Right(id);
  uint32_t parent = ParentAt(path, path.size());
  bool was_right = parent != kNone && t.Right(parent) == id;
  Relink(t, root, parent, id, child);
  t.SetLeft(id, kNone);
  t.SetRight(id, kNone);
  if (IsRed(t, id)) return;
  if (IsRed(t, child)) {
    t.SetColor(child, Color::kBlack);
    return;
  }
  FixDoubleBlack(t, root, path, was_right);
}

std::vector<uint32_t> InOrder(TreeNodes& t, uint32_t root) {
  std::vector<uint32_t> order, stack;
  Visits visits;
  uint32_t node = root;
  while (node != kNone || !stack.empty()) {
    while (node != kNone) {
      visits.Enter(node);
      stack.push_back(node);
      node = t.Left(node);
    }
    node = stack.back();
    stack.pop_back();
    order.push_back(node);
    node = t.Right(node);
  }
  return order;
}

bool IsValid(TreeNodes& t, uint32_t root) {
  if (IsRed(t, root)) return false;
  Visits visits;
  if (BlackHeight(t, root, false, visits, 0) < 0) return false;
  std::vector<uint32_t> order = InOrder(t, root);
  for (size_t i = 1; i < order.size(); ++i) {
    if (CompareNames(t.Name(order[i - 1]), t.Name(order[i])) >= 0) return false;
  }
  return true;
}

void Rebuild(TreeNodes& t, uint32_t* root, const std::vector<uint32_t>& in_order) {
  int red_depth = 0;
  while ((size_t{2} << red_depth) <= in_order.size() + 1) ++red_depth;
  *root = Build(t, in_order, 0, in_order.size(), 0, red_depth);
}

}  // namespace zrsched::cfb::tree
