/*
 * Turns numeric result codes into one-line reasons by a lookup in one of two fixed tables of code
 * and text. A code found in a table gets its text in parentheses after the number. An unknown code
 * still gets its number, only without the reason, so every code yields some text.
 */
#include "result_text.h"

#include <cstdio>

namespace zrcli {
namespace {

struct CodeText {
  uint32_t code;
  const char* text;
};

const CodeText kStoreResults[] = {
    {1, "the settings file could not be opened or created, or held an element of an unexpected kind"},
    {0x80004005, "unspecified failure"},
    {0x8007000E, "out of memory"},
    {0x80070057, "invalid argument"},
    {0x80030001, "invalid function"},
    {0x80030002, "file not found"},
    {0x80030003, "path not found"},
    {0x80030004, "too many open files"},
    {0x80030005, "access denied"},
    {0x80030006, "invalid handle"},
    {0x80030008, "insufficient memory"},
    {0x80030009, "invalid pointer"},
    {0x80030012, "no more files"},
    {0x80030019, "seek error"},
    {0x8003001D, "write fault"},
    {0x8003001E, "read fault"},
    {0x80030020, "share violation: another opener holds the settings file"},
    {0x80030021, "lock violation"},
    {0x80030050, "the element already exists"},
    {0x80030057, "invalid parameter"},
    {0x80030070, "the disk is full"},
    {0x800300FB, "not a compound file (bad header)"},
    {0x800300FC, "invalid name"},
    {0x800300FD, "unknown failure"},
    {0x800300FF, "invalid flag"},
    {0x80030102, "the storage was reverted"},
    {0x80030109, "the settings file is damaged"},
};

const CodeText kWindowsErrors[] = {
    {2, "not found"},
    {5, "access denied"},
    {6, "invalid handle"},
    {8, "not enough memory"},
    {14, "out of memory"},
    {87, "invalid parameter"},
    {112, "the disk is full"},
    {122, "buffer too small"},
    {161, "bad path name"},
    {234, "more data"},
    {1009, "the registry database is damaged"},
    {1016, "registry input/output failed"},
    {1018, "the key was deleted"},
    {1057, "unknown service account"},
    {1060, "no such service"},
    {1332, "unknown account name"},
};

// Scans the table in order and takes the first match. It answers nullptr when no entry holds the
// code, and both callers then add no reason.
template <size_t N>
const char* Find(const CodeText (&table)[N], uint32_t code) {
  for (const CodeText& entry : table) {
    if (entry.code == code) return entry.text;
  }
  return nullptr;
}

}  // namespace

std::string StoreResultText(unsigned int result) {
  char number[16];
  // Code 1 is printed in decimal and every other code as eight hex digits. For example, 0x80030020
  // becomes "store result 0x80030020 (share violation: ...)" and an unlisted 7 becomes "store
  // result 0x00000007".
  std::snprintf(number, sizeof number, result == 1 ? "%u" : "0x%08X", result);
  const char* text = Find(kStoreResults, result);
  return std::string("store result ") + number + (text != nullptr ? std::string(" (") + text + ")" : "");
}

std::string WindowsErrorText(LONG error) {
  // The cast is only for the lookup, and the printed number stays signed. A negative error
  // therefore prints with its minus sign and matches no entry, since every table code is small and
  // positive.
  const char* text = Find(kWindowsErrors, static_cast<uint32_t>(error));
  return "Windows error " + std::to_string(error) + (text != nullptr ? std::string(" (") + text + ")" : "");
}

}  // namespace zrcli
