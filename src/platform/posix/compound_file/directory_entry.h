#pragma once

// One 128-byte directory entry: a storage, a stream or the root, with its
// name, its links in the red-black tree of its parent's children, its first
// child (storages), and its first sector and size (streams).

#include <cstdint>
#include <string>

namespace zrsched::cfb {

enum class EntryType : uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRoot = 5 };
enum class Color : uint8_t { kRed = 0, kBlack = 1 };

struct DirectoryEntry {
  std::u16string name;
  EntryType type = EntryType::kUnused;
  Color color = Color::kBlack;
  uint32_t left;
  uint32_t right;
  uint32_t child;
  uint8_t clsid[16] = {};
  uint32_t state_bits = 0;
  uint64_t created = 0;
  uint64_t modified = 0;
  uint32_t start;
  uint64_t size = 0;

  DirectoryEntry();
  bool IsStorage() const { return type == EntryType::kStorage || type == EntryType::kRoot; }
  bool IsStream() const { return type == EntryType::kStream; }

  // A type outside the format reads as damage (STG_E_DOCFILECORRUPT).
  static DirectoryEntry Parse(const uint8_t bytes[128], uint16_t major_version);
  void Serialize(uint8_t out[128]) const;
};

// The order of names in a storage's tree: a shorter name comes first;
// names of one length compare unit by unit in upper case.
int CompareNames(const std::u16string& a, const std::u16string& b);

// 1 to 31 units, none of them "/", "\", ":" or "!".
bool IsValidName(const std::u16string& name);

}  // namespace zrsched::cfb
