#pragma once

// Completing the last-run file's journal, which every access to the file
// does first, under the read/write mutex. Each record the live entries
// change must hold the value the last of them gave it. A record that holds
// another value the journal knows for it (byte by byte, as a write cut
// short or a sector lost in a power cut leaves it), or a cut or missing
// record the journal appended, is written again; a record that holds
// anything else was changed by another program since and is left as it
// is. Once anything was written again, or left, the file is synced and the
// journal removed, so that no entry is ever applied over a later change.
// Routines throw the general failure when a file call fails.

#include <string>

#include "store/last_run_journal.h"

namespace zrsched {

enum class JournalState {
  kNone,          // there is no journal (any more)
  kOpen,          // journal is open, every live entry holds in the file
  kNotPermitted,  // the journal is there but may not be opened
};

JournalState CompleteLastRunJournal(const std::string& last_run_path, LastRunJournal* journal);

}  // namespace zrsched
