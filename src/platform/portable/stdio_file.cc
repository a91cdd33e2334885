/*
 * Writes text to a C stdio stream with CR LF line endings, and turns stream failures into a
 * CFileException carrying errno.
 */
#include "platform/stdio_file.h"

#include <cerrno>
#include <string>
#include <utility>

namespace {

[[noreturn]] void ThrowFileError() { throw CFileException{errno}; }

}  // namespace

CStdioFile::~CStdioFile() {
  if (file_) std::fclose(file_);
}

void CStdioFile::WriteString(const char* text) {
  std::string line;
  for (; *text; ++text) {
    // Each newline becomes CR LF, so "a\nb" is written as four bytes.
    if (*text == '\n') line.push_back('\r');
    line.push_back(*text);
  }
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) ThrowFileError();
}

void CStdioFile::Close() {
  // The stream is detached before fclose, so after a throw the destructor does not close it a
  // second time.
  FILE* const file = std::exchange(file_, nullptr);
  if (file && std::fclose(file) != 0) ThrowFileError();
}
