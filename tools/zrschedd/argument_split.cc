/*
 * Cuts an argument line into words in a single pass of a small state machine. Splitter walks the
 * line one character at a time. Step dispatches on blanks, quotes and backslashes, and gathers
 * characters in word_ until a blank or the end of the line closes the word. The first unclosed
 * quote sets the error and ends the pass.
 */
#include "argument_split.h"

#include <string_view>

namespace zrschedd {
namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n'; }

bool IsEscapedInDoubleQuotes(char ch) { return std::string_view("\"\\$`").find(ch) != std::string_view::npos; }

// Cuts one line; keeps the state of the word being read.
class Splitter {
 public:
  explicit Splitter(const std::string& line) : line_(line) {}

  SplitArguments Run() {
    while (pos_ < line_.size() && result_.error.empty()) Step();
    // in_word_, not a non-empty word_, decides here, so a trailing '' still yields an empty word.
    if (in_word_) result_.words.push_back(word_);
    return result_;
  }

 private:
  void Step() {
    const char ch = line_[pos_++];
    if (IsBlank(ch)) {
      EndWord();
    } else if (ch == '\'') {
      Quoted('\'', "a single quote");
    } else if (ch == '"') {
      Quoted('"', "a double quote");
    } else if (ch == '\\') {
      Escaped();
    } else {
      Add(ch);
    }
  }

  void Add(char ch) {
    in_word_ = true;
    word_ += ch;
  }

  void EndWord() {
    if (in_word_) result_.words.push_back(word_);
    word_.clear();
    in_word_ = false;
  }

  void Escaped() {
    // A backslash as the last character of the line is kept as itself.
    if (pos_ == line_.size()) return Add('\\');
    const char next = line_[pos_++];
    // A backslash before a newline is dropped together with the newline, which joins the two
    // lines.
    if (next != '\n') Add(next);
  }

  void Quoted(char quote, const char* name) {
    in_word_ = true;
    while (pos_ < line_.size() && line_[pos_] != quote) {
      const char ch = line_[pos_++];
      const bool escape = quote == '"' && ch == '\\' && pos_ < line_.size() && IsEscapedInDoubleQuotes(line_[pos_]);
      // Inside double quotes, a backslash is dropped only before one of those four characters, so
      // "a\nb" keeps both the backslash and the n.
      word_ += escape ? line_[pos_++] : ch;
    }
    if (pos_ == line_.size()) {
      // The unfinished word is still pushed by Run, so the words gathered so far come back beside
      // the error.
      result_.error = std::string("the argument line has ") + name + " that is not closed";
      return;
    }
    ++pos_;
  }

  // Held by reference, so the Splitter must not outlive the line; SplitArgumentLine uses it only
  // as a temporary.
  const std::string& line_;
  size_t pos_ = 0;
  std::string word_;
  bool in_word_ = false;
  SplitArguments result_;
};

}  // namespace

SplitArguments SplitArgumentLine(const std::string& line) { return Splitter(line).Run(); }

}  // namespace zrschedd
