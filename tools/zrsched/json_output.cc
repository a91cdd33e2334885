/*
 * Streams one JSON document straight to the output as it is built. Each value method first calls
 * BeforeValue, which writes a separating comma using a stack with one flag per open object or
 * array. Key sets after_key_ so that the value following it gets no comma. The caller must nest
 * and pair the Begin and End calls, and must call Key before every value inside an object.
 */
#include "json_output.h"

#include <cstdio>

#include "display_text.h"

namespace zrcli {
namespace {

void WriteEscaped(std::ostream& out, std::string_view stored) {
  out << '"';
  for (char ch : Utf8Text(stored)) {
    auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out << '\\' << ch;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out << escape;
    } else {
      out << ch;
    }
  }
  out << '"';
}

}  // namespace

// Example: BeginObject, Field("a", 1), Field("b", 2) writes {"a":1,"b":2}. The second Key sees its
// flag already true and writes the comma, and each Number follows a Key and writes none. A
// top-level value has no open container and gets no comma.
void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_item_.empty()) {
    if (has_item_.back()) out_ << ',';
    has_item_.back() = true;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out_ << '{';
  has_item_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  has_item_.pop_back();
  out_ << '}';
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out_ << '[';
  has_item_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  has_item_.pop_back();
  out_ << ']';
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  WriteEscaped(out_, key);
  out_ << ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  WriteEscaped(out_, text);
  return *this;
}

JsonWriter& JsonWriter::Number(int64_t value) {
  BeforeValue();
  out_ << value;
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ << (value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ << "null";
  return *this;
}

void JsonWriter::Finish() { out_ << '\n'; }

}  // namespace zrcli
