/*
 * Reads the kernel's boot identifier once per process, turns its hex digits into bytes, and caches
 * the result, or nullopt when it cannot be read or parsed.
 */
#include "platform/boot_identity.h"

#include <fstream>
#include <string>

namespace zrsched {
namespace {

std::optional<BootIdentity>& CurrentBoot() {
  static auto id = []() -> std::optional<BootIdentity> {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string text;
    if (!std::getline(in, text)) return std::nullopt;
    BootIdentity bytes{};
    size_t digits = 0;
    for (char c : text) {
      int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      // Characters that are not lowercase hex digits, such as the dashes, are skipped, as are
      // digits beyond the identity's length; each pair of digits fills one byte, high half first.
      if (value < 0 || digits >= 2 * kBootIdentityBytes) continue;
      bytes[digits / 2] = static_cast<uint8_t>(bytes[digits / 2] << 4 | value);
      ++digits;
    }
    // Too few digits means the text was not a full identifier, so none is reported.
    if (digits != 2 * kBootIdentityBytes) return std::nullopt;
    return bytes;
  }();
  return id;
}

}  // namespace

const std::optional<BootIdentity>& ThisBoot() { return CurrentBoot(); }

void PretendRestartForTesting() {
  if (CurrentBoot()) ++CurrentBoot()->back();
}

}  // namespace zrsched
