#pragma once

// The children of storages as a session last listed them, in name order,
// so that a name is found without walking the storage's tree again. A
// listing is kept only when its names ascend strictly: the tree is then a
// search tree, and searching the listing finds what walking the tree
// finds. A storage's listing is forgotten whenever its children change.
// Large storages are not kept: they are listed to be gone through (the
// tasks storage), and copying their names would cost more than it saves.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/posix/compound_file/directory_entry.h"

namespace zrsched::cfb {

class ListedChildren {
 public:
  // Keeps the listing of a storage: its children's entries and ids, in the
  // order of its tree.
  void Keep(uint32_t storage, const std::vector<DirectoryEntry>& children, const std::vector<uint32_t>& ids);
  // The child of that name (kNoEntry when there is none), or nothing when
  // the storage's children are not listed.
  std::optional<uint32_t> Find(uint32_t storage, const std::u16string& name) const;
  void Forget(uint32_t storage) { listed_.erase(storage); }
  void Clear() { listed_.clear(); }

 private:
  struct Child {
    std::u16string name;
    uint32_t id;
  };
  std::unordered_map<uint32_t, std::vector<Child>> listed_;
};

}  // namespace zrsched::cfb
