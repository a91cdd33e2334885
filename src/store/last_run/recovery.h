#pragma once

// Completing the last-run file's journal, which every access to the file
// does first, under the read/write mutex. Each record the live entries
// change must hold the value the last of them gave it, and the file must
// end where the last removal (or a later append) made it end. A record
// that holds another value the journal knows for it (byte by byte, as a
// write cut short or a sector lost in a power cut leaves it), or a cut or
// missing record where the file was shorter once, is written again;
// records the journal removed are cut off the end. A record that holds
// anything else was changed by another program since and is left as it
// is, as is a file born at another time than the entries name. Once
// anything was written again, or left, the file is synced and the journal
// removed, so that no entry is ever applied over a later change.
// A reader whose file is still as the journal's stamp says (see
// journal.h) knows that every entry holds without reading it; a file that
// is no longer so, in the boot of the stamp, was changed by another
// program since (a backup copied back, say): the journal is dropped, not
// applied.
//
// What cannot be written into the file (a full disk, a file that may only
// be read) is passed over: the journal stays, and the file's bytes as its
// entries make them are the truth that reads and writes go by.

#include <cstdint>
#include <string>

#include "platform/random_access_file.h"
#include "store/last_run/journal.h"

namespace zrsched {

// The last-run file opened, with its state when opened and, once read,
// its bytes (as the journal's entries make them, once completed).
struct LastRunContents {
  RandomAccessFile file;
  bool open = false;
  bool writable = false;
  FileState state;
  bool read = false;
  std::string bytes;
};

// Opens the file at path, for reading and writing, or for reading only
// when it may not be written and that will do; kMissing when there is
// none.
FileOutcome OpenLastRunContents(const std::string& path, LastRunContents* contents, bool reading_will_do = false);
// Reads the opened file whole, unless it was read already; kFailed for a
// file larger than kLargestLastRunFile.
FileOutcome ReadLastRunBytes(LastRunContents* contents);

enum class JournalState {
  kNone,      // there is no journal (any more)
  kOpen,      // journal is open, every live entry holds in the file
  kBehind,    // journal is open, and the file lacks entries that could not be written into it
  kUnusable,  // the journal is there but may not be opened or read
};

// Who completes the journal. A reader passes over what it cannot do: a
// journal it may not use, a file it may only read or may not open (which
// is no file to it), entries it cannot write; only a file that fails to
// be read fails it. A writer fails on all of these except entries it
// cannot write into the file.
enum class JournalUse { kRead, kChange };

// Completes the journal of the file at path. contents is the file as the
// caller opened it, or not open yet (a reader's, or a writer's when there
// is no file); it is opened and read here when the entries need it. When
// the answer is kBehind, contents holds the file's bytes as the entries
// make them.
JournalState CompleteLastRunJournal(const std::string& path, LastRunJournal* journal, LastRunContents* contents,
                                    JournalUse use);

}  // namespace zrsched
