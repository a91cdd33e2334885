#pragma once

// The four ways a host setting is kept in the registry key
// "Software\Quillmor\Vardeko 1.0\Plovisen": numbers as 4-byte REG_DWORD
// values and texts as REG_SZ values with their NUL. Writers create the key
// when missing; both sides open it with full access.

#include "platform/registry.h"
#include "zrsched/cstring.h"

namespace zrsched {

void WriteNumberSetting(HKEY root, const char* name, DWORD value);
// Any value of at most 4 bytes is taken as the number; fallback otherwise.
DWORD ReadNumberSetting(HKEY root, const char* name, DWORD fallback);

void WriteTextSetting(HKEY root, const char* name, const char* text);
// The text up to its first NUL, however long; empty when unreadable.
CString ReadTextSetting(HKEY root, const char* name);

}  // namespace zrsched
