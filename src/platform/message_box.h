#pragma once

// The application message box: hands the text to the host program's
// handler (SetMessageBoxHandler), or writes it to standard error.

#include "zrsched/message_box.h"
#include "zrsched/win_types.h"

int AfxMessageBox(const char* text, UINT type = MB_OK);
