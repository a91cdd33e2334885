#include "host/huffman.h"

#include <algorithm>
#include <array>

#include "host/bit_stream.h"
#include "host/huffman_tree.h"

namespace zrsched {
namespace {

struct Code {
  unsigned bits = 0;
  unsigned length = 0;
};
using CodeTable = std::array<Code, 256>;

// The byte values present in text, by ascending number of occurrences
// (ties by byte value, so that the same text always scrambles the same).
bool CountLeaves(std::string_view text, std::vector<HuffmanLeaf>* leaves) {
  std::array<unsigned, 256> counts{};
  for (char ch : text) ++counts[static_cast<uint8_t>(ch)];
  std::array<uint8_t, 256> order;
  for (unsigned value = 0; value < 256; ++value) order[value] = static_cast<uint8_t>(value);
  std::stable_sort(order.begin(), order.end(), [&](uint8_t a, uint8_t b) { return counts[a] < counts[b]; });
  for (uint8_t value : order) {
    if (counts[value] > kMaxHuffmanCount) return false;
    if (counts[value]) leaves->push_back({value, counts[value]});
  }
  return true;
}

// Going to a first child adds a 0 bit and to a second child a 1 bit, at the
// bit position equal to the depth. False when a code exceeds 8 bits.
bool AssignCodes(const HuffmanNode* node, Code code, CodeTable* table) {
  if (node->is_leaf) {
    (*table)[node->value] = code;
    return true;
  }
  if (code.length == kMaxHuffmanCodeBits) return false;
  return AssignCodes(node->first, {code.bits, code.length + 1}, table) &&
         AssignCodes(node->second, {code.bits | (1u << code.length), code.length + 1}, table);
}

bool BuildCodes(const HuffmanNode* root, CodeTable* table) {
  if (root->is_leaf) {  // a single distinct byte: one bit each
    (*table)[root->value] = {0, 1};
    return true;
  }
  return AssignCodes(root, {}, table);
}

bool ReadLeaves(BitReader& reader, std::vector<HuffmanLeaf>* leaves) {
  const unsigned count = reader.Read(8);
  for (unsigned i = 0; i < count; ++i) {
    const auto value = static_cast<uint8_t>(reader.Read(8));
    leaves->push_back({value, reader.Read(7)});
  }
  return !reader.RanOut();
}

// Follows code bits from the root to a leaf; null when a child is missing or
// the bits run out.
const HuffmanNode* DecodeOne(const HuffmanNode* root, BitReader& reader) {
  const HuffmanNode* node = root;
  while (node && !node->is_leaf) {
    const unsigned bit = reader.Read(1);
    if (reader.RanOut()) return nullptr;
    node = bit ? node->second : node->first;
  }
  return node;
}

}  // namespace

bool HuffmanPack(std::string_view text, std::vector<uint8_t>* stream) {
  if (text.empty() || text.size() > kMaxHuffmanText) return false;
  std::vector<HuffmanLeaf> leaves;
  if (!CountLeaves(text, &leaves)) return false;
  HuffmanTree tree(leaves);
  CodeTable codes;
  if (!tree.Root() || !BuildCodes(tree.Root(), &codes)) return false;

  // One byte more than the text so that the byte at the final position is
  // always inside the buffer.
  std::vector<uint8_t> packed(text.size() + 1, 0);
  BitWriter code_writer(packed.data(), packed.size());
  for (char ch : text) {
    const Code& code = codes[static_cast<uint8_t>(ch)];
    code_writer.Write(code.bits, code.length);
  }
  const size_t full_bytes = code_writer.BytePosition();

  stream->assign(full_bytes + 2 * leaves.size() + 3, 0);
  BitWriter writer(stream->data(), stream->size());
  writer.Write(static_cast<unsigned>(text.size()), 8);
  writer.Write(static_cast<unsigned>(leaves.size()), 8);
  for (const HuffmanLeaf& leaf : leaves) {
    writer.Write(leaf.value, 8);
    writer.Write(leaf.weight, 7);
  }
  for (size_t i = 0; i <= full_bytes; ++i) writer.Write(packed[i], 8);
  return true;
}

bool HuffmanUnpack(const std::vector<uint8_t>& stream, char* out, size_t capacity) {
  BitReader reader(stream.data(), stream.size());
  const unsigned length = reader.Read(8);
  if (length + 2 > capacity) return false;
  std::vector<HuffmanLeaf> leaves;
  if (!ReadLeaves(reader, &leaves)) return false;
  HuffmanTree tree(leaves);
  const HuffmanNode* root = tree.Root();
  if (!root) return false;
  if (root->is_leaf) {
    std::fill(out, out + length, static_cast<char>(root->value));
    out[length] = '\0';
    return true;
  }
  for (unsigned i = 0; i < length; ++i) {
    const HuffmanNode* leaf = DecodeOne(root, reader);
    if (!leaf) return false;
    out[i] = static_cast<char>(leaf->value);
  }
  out[length] = '\0';
  out[length + 1] = '\0';
  return true;
}

}  // namespace zrsched
