/*
 * Keeps the board in a named shared-memory mapping, set up lazily by the first caller that finds
 * it zeroed. Writers bump begun, change the files, then publish: the files' states go to the
 * board, and the change goes to a ring slot tagged with its sequence number. Readers compare the
 * board with the files' states now and replay the ring since their last look.
 */
#include "store/cache/store_changes.h"

#include <string>
#include <type_traits>

#include "frame/globals.h"
#include "platform/kernel_objects.h"
#include "platform/object_security.h"
#include "platform/path_separators.h"
#include "platform/whole_file.h"
#include "store/last_run/records.h"

namespace zrsched {
namespace {

constexpr const char* kBoardName = "Global\\Korrimat_Store_Changes";
constexpr uint64_t kBoardMagic = 0x3144524F42525AULL;  // "ZRBORD1"
// A reader more than 64 changes behind cannot replay them and must drop what it kept.
constexpr uint64_t kRingSize = 64;

struct RingEntry {
  // Tags the slot so a reader can tell an entry overwritten on a later lap, or never written, from
  // the one it wants.
  uint64_t sequence;
  uint64_t kind;
  uint64_t task;
};

// Made of 64-bit fields only, so that 32-bit and 64-bit processes lay it
// out alike. A new mapping is all zeros: the first process to take the
// mutex sets it up.
struct Board {
  uint64_t magic;
  uint64_t instance;
  uint64_t begun;
  uint64_t published;
  uint64_t states_known;  // whether the states below were published
  FileState settings;
  FileState last_run;
  RingEntry ring[kRingSize];
};
static_assert(std::is_trivially_copyable_v<Board> && std::is_standard_layout_v<Board>);
static_assert(sizeof(FileState) % sizeof(uint64_t) == 0);

HANDLE g_mapping = nullptr;
Board* g_board = nullptr;

// A file's state, all zeros for a missing file; none when it cannot be
// looked at.
std::optional<FileState> StateNow(const std::string& path) {
  FileState state;
  switch (StateOfFile(path, &state)) {
    case FileOutcome::kDone:
      return state;
    case FileOutcome::kMissing:
      // A missing file counts as a known state of all zeros, so a file missing both when published
      // and now still matches.
      return FileState{};
    default:
      return std::nullopt;
  }
}

struct FileStates {
  std::optional<FileState> settings, last_run;
};

FileStates StatesNow() { return {StateNow(ToHostPath(g_szZEDORIR)), StateNow(LastRunPath())}; }

void SetUp(Board& board) {
  board = Board{};
  // The low bit makes instance nonzero, so a default BoardView with instance 0 never matches a
  // board.
  board.instance = static_cast<uint64_t>(FileClockNow()) | 1;
  board.magic = kBoardMagic;
}

Board* SetUpBoard() {
  if (g_board && g_board->magic != kBoardMagic) SetUp(*g_board);
  return g_board;
}

bool ShowsPublishedStates(const Board& board, const FileStates& now) {
  return board.states_known && now.settings == board.settings && now.last_run == board.last_run;
}

}  // namespace

void OpenStoreChanges() {
  g_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, SharedObjectSecurity(), PAGE_READWRITE, 0, sizeof(Board),
                                 kBoardName);
  if (!g_mapping) return;
  g_board = static_cast<Board*>(MapViewOfFile(g_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Board)));
}

void CloseStoreChanges() {
  if (g_board) UnmapViewOfFile(g_board);
  g_board = nullptr;
  if (g_mapping) CloseHandle(g_mapping);
  g_mapping = nullptr;
}

BoardView ViewStoreChanges() {
  const Board* board = SetUpBoard();
  if (!board) return {};
  const FileStates now = StatesNow();
  return BoardView{board->instance, board->published,
                   board->begun == board->published && ShowsPublishedStates(*board, now),
                   now.settings.value_or(FileState{})};
}

std::optional<std::vector<StoreChange>> StoreChangesSince(const BoardView& view, uint64_t seen) {
  const Board* board = SetUpBoard();
  // Example: seen 10 and published 80 leave 70 changes, more than the ring holds, so none is
  // answered.
  if (!board || board->instance != view.instance || seen > view.published || view.published - seen > kRingSize) {
    return std::nullopt;
  }
  std::vector<StoreChange> changes;
  for (uint64_t sequence = seen + 1; sequence <= view.published; ++sequence) {
    const RingEntry& entry = board->ring[sequence % kRingSize];
    // A number begun but never published keeps an older entry in its slot: with begun 5, published
    // 3 and the writer of 4 stopped, the next publish jumps to 5, and a reader at 3 finds slot 4
    // stale.
    if (entry.sequence != sequence) return std::nullopt;
    changes.push_back(StoreChange{static_cast<ChangeKind>(entry.kind), static_cast<unsigned int>(entry.task)});
  }
  return changes;
}

void BeginStoreChange() {
  if (Board* board = SetUpBoard()) ++board->begun;
}

BoardView PublishStoreChange(StoreChange change) {
  Board* board = SetUpBoard();
  if (!board) return {};
  const FileStates now = StatesNow();
  board->states_known = now.settings && now.last_run;
  board->settings = now.settings.value_or(FileState{});
  board->last_run = now.last_run.value_or(FileState{});
  // Without a matching BeginStoreChange, the publish takes a new number of its own; otherwise it
  // takes the begun number, skipping any number left by a stopped writer.
  if (board->begun == board->published) ++board->begun;
  board->published = board->begun;
  board->ring[board->published % kRingSize] =
      RingEntry{board->published, static_cast<uint64_t>(change.kind), change.task};
  return BoardView{board->instance, board->published, board->states_known != 0, board->settings};
}

}  // namespace zrsched
