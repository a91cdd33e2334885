/*
 * Copies the configured key, with its terminating NUL, into a heap buffer owned by the object. The
 * buffer is wiped before it is freed, so the copy does not outlive the call that uses it.
 */
#include "host/scramble_key.h"

#include <cstring>
#include <string_view>

#include "host/wipe.h"
#include "platform/environment_setting.h"

namespace zrsched {
namespace {

constexpr const char* kDefaultKey = "5c7e1d24-9b3a-4f60-8e2d-a1b4c97f3e58";
static_assert(std::string_view(kDefaultKey).size() == 36);

const char* ConfiguredKey() {
  const char* key = EnvironmentSetting("ZRSCHED_SCRAMBLE_KEY");
  return key ? key : kDefaultKey;
}

}  // namespace

ScrambleKey::ScrambleKey() {
  const char* key = ConfiguredKey();
  length_ = std::strlen(key);
  text_ = new char[length_ + 1];
  // The loop copies length_ + 1 characters so that Text() is NUL-terminated.
  for (size_t i = 0; i <= length_; ++i) text_[i] = key[i];
}

ScrambleKey::~ScrambleKey() {
  Wipe(text_, length_ + 1);
  delete[] text_;
}

}  // namespace zrsched
