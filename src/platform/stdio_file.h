#pragma once

// CStdioFile: a text file written line by line. Text mode as on Windows:
// every "\n" written reaches the file as "\r\n". A file error throws a
// CFileException.

#include <cstdio>

#include "platform/group_access.h"
#include "zrsched/cstring.h"
#include "zrsched/win_types.h"

struct CFileException {
  int m_lOsError;  // the failing call's errno (on Windows, GetLastError for an open)
};

class CStdioFile {
 public:
  static constexpr UINT modeWrite = 0x0001;
  static constexpr UINT modeCreate = 0x1000;
  static constexpr UINT typeText = 0x4000;

  // Opens path ("\" separators allowed) as flags say; modeCreate makes the
  // file afresh, replacing an older one, open to its owner and the
  // scheduler group with the given permission bits.
  CStdioFile(const CString& path, UINT flags, zrsched::FilePermissions permissions);
  CStdioFile(const CStdioFile&) = delete;
  CStdioFile& operator=(const CStdioFile&) = delete;
  // Closes the file if Close was not called, ignoring errors.
  ~CStdioFile();

  void WriteString(const char* text);
  void Close();

 private:
  FILE* file_ = nullptr;
};
