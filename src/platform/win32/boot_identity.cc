#include "platform/boot_identity.h"

namespace zrsched {

// Windows tells the time since it started, but not an identity that stays
// the same while the clock is set: no boot is told, and what depends on it
// is always checked.
const std::optional<BootIdentity>& ThisBoot() {
  static const std::optional<BootIdentity> none;
  return none;
}

void PretendRestartForTesting() {}

}  // namespace zrsched
