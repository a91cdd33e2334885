/*
 * Reads a password from a named file or from standard input. It checks that the password is one
 * non-empty line, that the input is at most 1024 bytes, and that there is no zero byte.
 * MaskedSecret gives the text shown in a password's place.
 */
#include "secret_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "exit_status.h"

namespace zrcli {
namespace {

constexpr size_t kLongestSecret = 1024;

std::string ReadAll(const std::string& path) {
  if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  // Binary mode keeps a carriage return before the line break in the text, and ReadSecretFile then
  // cuts it off with the break.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw UsageError("cannot read the password file '" + path + "': " + std::strerror(errno));
  std::string text;
  text.assign(std::istreambuf_iterator<char>(file), {});
  return text;
}

}  // namespace

std::string ReadSecretFile(const std::string& path) {
  std::string text = ReadAll(path);
  // The size limit counts the whole input, line breaks included. Trailing line breaks alone are
  // accepted, so "pw" followed by CR LF gives "pw", while "pw", a line feed and "x" are refused.
  if (text.size() > kLongestSecret) throw UsageError("the password file '" + path + "' is too long");
  size_t line_end = text.find_first_of("\r\n");
  std::string secret = text.substr(0, line_end);
  if (line_end != std::string::npos && text.find_first_not_of("\r\n", line_end) != std::string::npos) {
    throw UsageError("the password file '" + path + "' holds more than one line");
  }
  if (secret.empty()) throw UsageError("the password file '" + path + "' is empty");
  if (secret.find('\0') != std::string::npos) {
    throw UsageError("the password file '" + path + "' holds a zero byte");
  }
  return secret;
}

std::string MaskedSecret(const std::string& secret) { return secret.empty() ? "(none)" : "(set)"; }

}  // namespace zrcli
