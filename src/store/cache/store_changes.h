#pragma once

// The board, shared by every process on the machine, where the store's
// writers tell what they changed. Each change of the settings file or the
// last-run file gets the next sequence number: it is begun before the files
// are touched and published, with the files' states after the change and
// what it changed, once they hold. A process that kept what it read learns
// from the board whether that still holds without opening either file: the
// files show the published states, and every change since it last looked
// is among the last few on the board and concerns other tasks.
//
// A writer that stops between beginning and publishing leaves its number
// unpublished: nobody can tell what it changed, so every reader drops what
// it kept and reads the files, which puts right what the writer left. The
// board is read and written only under the store's read/write mutex.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/whole_file.h"

namespace zrsched {

enum class ChangeKind : uint64_t {
  kTaskValues = 1,    // the values of one task, which was there and stays
  kTaskSet,           // a task made or removed: the list of tasks changed
  kSchedulerSettings, // the scheduler's own settings; no task
  kEverything,        // anything at all
};

struct StoreChange {
  ChangeKind kind = ChangeKind::kEverything;
  unsigned int task = 0;
};

// What a process sees of the board at the start of an operation.
struct BoardView {
  uint64_t instance = 0;   // changes when the board is made again
  uint64_t published = 0;  // the last change published
  // Whether the files are as the last published change left them, and no
  // change is begun and unpublished.
  bool settled = false;
  FileState settings;  // as the settings file showed when looked at
};

// Maps the board; until then, and when it cannot be mapped, every view is
// unsettled and nothing is published.
void OpenStoreChanges();
void CloseStoreChanges();

// The board now, the files' states looked at once.
BoardView ViewStoreChanges();
// The changes after the sequence number seen up to the one published; none
// when some of them are no longer on the board, or were never published.
std::optional<std::vector<StoreChange>> StoreChangesSince(const BoardView& view, uint64_t seen);
// Marks a change as begun, before the files are touched.
void BeginStoreChange();
// Publishes the change begun, with the files' states now; answers the
// board's view after it.
BoardView PublishStoreChange(StoreChange change);

}  // namespace zrsched
