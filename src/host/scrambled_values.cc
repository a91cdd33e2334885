/*
 * Writes texts to local-machine registry values in scrambled form and reads them back. Both
 * directions pass through a fixed 1024-byte stack buffer.
 */
#include "host/scrambled_values.h"

#include "host/scrambler.h"
#include "host/settings_key.h"

namespace zrsched {
namespace {

constexpr size_t kScrambledBuffer = 1024;

}  // namespace

void WriteScrambledValue(const char* name, const CString& text) {
  char scrambled[kScrambledBuffer];
  ScrambleText(text, scrambled, sizeof scrambled);  // leaves the empty text when it fails
  WriteTextSetting(HKEY_LOCAL_MACHINE, name, scrambled);
}

CString ReadScrambledValue(const char* name) {
  const CString stored = ReadTextSetting(HKEY_LOCAL_MACHINE, name);
  char plain[kScrambledBuffer];
  // A stored value that does not unscramble reads as the empty text, never as partial output.
  return UnscrambleText(stored, plain, sizeof plain) ? CString(plain) : CString();
}

}  // namespace zrsched
