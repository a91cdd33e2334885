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
// A reader whose file is still as the journal's stamp says (see
// last_run_journal.h) knows that every entry holds without reading it.
// Routines throw the general failure when a file call fails.

#include <string>

#include "platform/random_access_file.h"
#include "store/last_run/journal.h"

namespace zrsched {

// The last-run file opened for reading and writing, with its state when
// opened and, once read, its bytes.
struct LastRunContents {
  RandomAccessFile file;
  FileState state;
  bool read = false;
  std::string bytes;
};

// Opens the file at path; kMissing when there is none.
FileOutcome OpenLastRunContents(const std::string& path, LastRunContents* contents);
// Reads the opened file whole, unless it was read already.
FileOutcome ReadLastRunBytes(LastRunContents* contents);
// Opens the file at path and reads it whole; kMissing when there is none.
FileOutcome ReadLastRunContents(const std::string& path, LastRunContents* contents);

enum class JournalState {
  kNone,          // there is no journal (any more)
  kOpen,          // journal is open, every live entry holds in the file
  kNotPermitted,  // the journal is there but may not be opened
};

// Completes the journal of the file at path. contents, when given, is the
// file as just opened, read here when its bytes are needed; what is
// written again is written into them too.
JournalState CompleteLastRunJournal(const std::string& path, LastRunJournal* journal,
                                    LastRunContents* contents = nullptr);

}  // namespace zrsched
