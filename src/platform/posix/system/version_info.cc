/*
 * Holds the Windows version that GetVersionExA reports, behind a lock so that a test can change it
 * while other threads read it. ReportRealVersion puts back the fixed real version.
 */
#include "platform/version_info.h"

#include <cstring>
#include <mutex>

#include "platform/fork_safe_mutex.h"

namespace zrsched {
namespace {

struct ReportedVersion {
  DWORD platform_id;
  DWORD major;
  DWORD minor;
};

constexpr ReportedVersion kRealVersion = {VER_PLATFORM_WIN32_NT, 10, 0};
constexpr DWORD kBuildNumber = 19045;

ForkSafeMutex g_reported_lock{ForkLockLevel::kLeaf};
ReportedVersion g_reported = kRealVersion;

void Report(const ReportedVersion& version) {
  std::lock_guard<ForkSafeMutex> guard(g_reported_lock);
  g_reported = version;
}

ReportedVersion CurrentlyReported() {
  std::lock_guard<ForkSafeMutex> guard(g_reported_lock);
  return g_reported;
}

}  // namespace

void ReportVersionForTesting(DWORD platform_id, DWORD major, DWORD minor) { Report({platform_id, major, minor}); }

void ReportRealVersion() { Report(kRealVersion); }

}  // namespace zrsched

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  // Only a structure whose stated size is exactly the ANSI one is filled; a null or differently
  // sized one answers FALSE and is left untouched.
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
  const auto reported = zrsched::CurrentlyReported();
  info->dwMajorVersion = reported.major;
  info->dwMinorVersion = reported.minor;
  // The build number stays the same even while a test reports another version.
  info->dwBuildNumber = zrsched::kBuildNumber;
  info->dwPlatformId = reported.platform_id;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}
