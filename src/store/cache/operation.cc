/*
 * Implements OperationCache over the process's task cache and a view of the board, taken once at
 * construction.
 */
#include "store/cache/operation.h"

#include <utility>

#include "frame/globals.h"
#include "platform/file_sharing.h"
#include "platform/path_separators.h"

namespace zrsched {

OperationCache::OperationCache() : cache_(ProcessTaskCache()), view_(ViewStoreChanges()) { cache_.Follow(view_); }

bool OperationCache::MayAnswer() {
  if (!view_.settled) return false;
  // Checked at most once per operation, and only after the board is found settled.
  if (!settings_free_) settings_free_ = FileFreeToOpenAlone(ToHostPath(g_szZEDORIR), view_.settings);
  return *settings_free_;
}

const KeptTask* OperationCache::FindTask(unsigned int task) {
  const KeptTask* kept = cache_.Find(task);
  // MayAnswer is reached only on a hit, so a miss never checks the settings file.
  return kept && MayAnswer() ? kept : nullptr;
}

const TaskList* OperationCache::FindList() {
  const TaskList* kept = cache_.List();
  return kept && MayAnswer() ? kept : nullptr;
}

void OperationCache::Keep(unsigned int task, KeptTask kept) { cache_.Keep(task, std::move(kept)); }

void OperationCache::KeepList(TaskList list) { cache_.KeepList(std::move(list)); }

void OperationCache::EndRead() {
  // What this read kept came from the files as they are now.
  if (!view_.settled) cache_.Adopt(PublishStoreChange(StoreChange{ChangeKind::kEverything, 0}));
}

void OperationCache::BeginChange() { BeginStoreChange(); }

void OperationCache::EndChange(StoreChange change) { cache_.Follow(PublishStoreChange(change)); }

}  // namespace zrsched
