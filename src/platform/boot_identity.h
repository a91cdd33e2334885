#pragma once

// The identity of this boot of the machine: what a process wrote to a file
// without syncing it is in the file for every later process of the same
// boot, since the system's cache outlives them, but after a restart only
// what was synced is.

#include <array>
#include <cstdint>
#include <optional>

namespace zrsched {

inline constexpr size_t kBootIdentityBytes = 16;
using BootIdentity = std::array<uint8_t, kBootIdentityBytes>;

// This boot's identity, or none where the system does not tell one.
const std::optional<BootIdentity>& ThisBoot();

// For tests: this process takes itself for one of the next boot, as if the
// machine had restarted, so that what it finds in files is judged as after
// a power cut. Nothing where no boot is told.
void PretendRestartForTesting();

}  // namespace zrsched
