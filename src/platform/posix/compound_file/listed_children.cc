/*
 * Stores, for each storage, its children's names and ids in ascending name order, and answers name
 * lookups by binary search over that listing. Keep refuses listings that are too large or not
 * strictly ascending.
 */
#include "platform/posix/compound_file/listed_children.h"

#include <algorithm>

#include "platform/posix/compound_file/sectors/format.h"

namespace zrsched::cfb {
namespace {

constexpr size_t kMostChildrenKept = 256;

}  // namespace

void ListedChildren::Keep(uint32_t storage, const std::vector<DirectoryEntry>& children,
                          const std::vector<uint32_t>& ids) {
  if (children.size() > kMostChildrenKept) return;
  for (size_t i = 1; i < children.size(); ++i) {
    // Equal or descending neighbours, as in a tree left unordered, mean a binary search could miss
    // a name, so the listing is not stored.
    if (CompareNames(children[i - 1].name, children[i].name) >= 0) return;
  }
  std::vector<Child> listing;
  listing.reserve(children.size());
  // ids[i] is taken as the id of children[i].
  for (size_t i = 0; i < children.size(); ++i) listing.push_back({children[i].name, ids[i]});
  listed_[storage] = std::move(listing);
}

std::optional<uint32_t> ListedChildren::Find(uint32_t storage, const std::u16string& name) const {
  auto it = listed_.find(storage);
  if (it == listed_.end()) return std::nullopt;
  const std::vector<Child>& listing = it->second;
  auto at = std::lower_bound(listing.begin(), listing.end(), name,
                             [](const Child& child, const std::u16string& wanted) {
                               return CompareNames(child.name, wanted) < 0;
                             });
  // A listed storage without the name gives kNoEntry, which is distinct from the nullopt returned
  // for a storage that was never listed.
  return at != listing.end() && CompareNames(at->name, name) == 0 ? at->id : kNoEntry;
}

}  // namespace zrsched::cfb
