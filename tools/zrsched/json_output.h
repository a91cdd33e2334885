#pragma once

// A small JSON writer for --json output: one document, written as it is
// built. Texts are the library's 8-bit texts, written as display_text.h
// shows them, so the output is always valid JSON.

#include <cstdint>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zrcli {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view text);
  JsonWriter& Number(int64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  JsonWriter& Field(std::string_view key, std::string_view text) { return Key(key).String(text); }
  JsonWriter& Field(std::string_view key, const char* text) { return Key(key).String(text); }
  template <typename Integer>
  requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>) JsonWriter& Field(std::string_view key,
                                                                                            Integer value) {
    return Key(key).Number(static_cast<int64_t>(value));
  }
  JsonWriter& Field(std::string_view key, bool value) { return Key(key).Bool(value); }

  // Ends the document with a line break.
  void Finish();

 private:
  // Writes the comma that separates this value from the one before it.
  void BeforeValue();

  std::ostream& out_;
  std::vector<bool> has_item_;  // one per open object or array
  bool after_key_ = false;
};

}  // namespace zrcli
