#pragma once

// Readable forms of the codes the library answers with, for the one-line
// reasons the program prints when an operation fails.

#include <string>

#include "zrsched/win_types.h"

namespace zrcli {

// "store result 0x80030020 (share violation: another opener holds the
// settings file)": a store result code of 1 or an HRESULT.
std::string StoreResultText(unsigned int result);

// "Windows error 5 (access denied)".
std::string WindowsErrorText(LONG error);

}  // namespace zrcli
