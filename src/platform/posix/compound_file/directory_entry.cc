/*
 * Converts directory entries between their 128-byte layout and DirectoryEntry, and orders and
 * checks names. Parse rejects unknown type bytes and reads the size as 32 or 64 bits by version.
 * Serialize writes zero name length, colour and start for unused entries. CompareNames relies on a
 * locale-free UpperCase.
 */
#include "platform/posix/compound_file/directory_entry.h"

#include <cstring>

#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb {
namespace {

// Upper case of the scripts whose case pairs sit at a fixed distance
// (Latin-1, Greek, Cyrillic): the same answer on every machine, whatever
// its locale.
char16_t UpperCase(char16_t c) {
  // ASCII: u'a' (0x61) becomes 0x41.
  if (c >= u'a' && c <= u'z') return c - 0x20;
  // Below 0xE0 nothing changes except 0xB5.
  if (c < 0xE0) return c == 0xB5 ? 0x39C : c;
  // 0xE0 to 0xFE shift down by 0x20, so 0xE9 gives 0xC9; 0xF7 is kept.
  if (c <= 0xFE) return c == 0xF7 ? c : c - 0x20;
  if (c == 0xFF) return 0x178;
  // 0x3B1 gives 0x391; 0x3C2 is left as is.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

}  // namespace

DirectoryEntry::DirectoryEntry() : left(kNoEntry), right(kNoEntry), child(kNoEntry), start(kEndOfChain) {}

DirectoryEntry DirectoryEntry::Parse(const uint8_t bytes[128], uint16_t major_version) {
  DirectoryEntry entry;
  uint8_t type = bytes[0x42];
  // Only types 0, 1, 2 and 5 are accepted.
  if (type != 0 && type != 1 && type != 2 && type != 5) Corrupt();
  entry.type = static_cast<EntryType>(type);
  // Only 0 reads as red; any other byte reads as black.
  entry.color = bytes[0x43] == 0 ? Color::kRed : Color::kBlack;
  entry.left = Get32(bytes + 0x44);
  entry.right = Get32(bytes + 0x48);
  entry.child = Get32(bytes + 0x4C);
  std::memcpy(entry.clsid, bytes + 0x50, 16);
  entry.state_bits = Get32(bytes + 0x60);
  entry.created = Get64(bytes + 0x64);
  entry.modified = Get64(bytes + 0x6C);
  entry.start = Get32(bytes + 0x74);
  // Version 3 keeps 32 bits of size; some writers leave garbage above them.
  entry.size = major_version == 3 ? Get32(bytes + 0x78) : Get64(bytes + 0x78);
  // The stored length is in bytes and includes the terminator. It is capped at 64 and halved: a
  // length of 10 gives 5 units, and the zero unit stops the name at 4.
  uint32_t units = std::min<uint32_t>(Get16(bytes + 0x40), 64) / 2;
  for (uint32_t i = 0; i < units; ++i) {
    char16_t c = Get16(bytes + 2 * i);
    if (c == 0) break;
    entry.name.push_back(c);
  }
  return entry;
}

void DirectoryEntry::Serialize(uint8_t out[128]) const {
  std::memset(out, 0, 128);
  size_t units = std::min<size_t>(name.size(), kMaxNameLength);
  for (size_t i = 0; i < units; ++i) Put16(out + 2 * i, name[i]);
  // A 4-unit name stores 2*(4+1) = 10, which counts the terminator that memset left.
  Put16(out + 0x40, type == EntryType::kUnused ? 0 : static_cast<uint16_t>(2 * (units + 1)));
  out[0x42] = static_cast<uint8_t>(type);
  out[0x43] = type == EntryType::kUnused ? 0 : static_cast<uint8_t>(color);
  Put32(out + 0x44, left);
  Put32(out + 0x48, right);
  Put32(out + 0x4C, child);
  std::memcpy(out + 0x50, clsid, 16);
  Put32(out + 0x60, state_bits);
  Put64(out + 0x64, created);
  Put64(out + 0x6C, modified);
  Put32(out + 0x74, type == EntryType::kUnused ? 0 : start);
  Put64(out + 0x78, size);
}

int CompareNames(const std::u16string& a, const std::u16string& b) {
  // Length decides first: "zz" sorts before "aaa".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    // Units compare after upper-casing, so "abc" and "ABC" compare equal.
    char16_t x = UpperCase(a[i]), y = UpperCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool IsValidName(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return false;
  }
  return true;
}

}  // namespace zrsched::cfb
