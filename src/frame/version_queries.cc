#include "frame/version_queries.h"

#include <atomic>

#include "platform/version_info.h"
#include "zrsched/frame.h"

namespace zrsched {
namespace {

constexpr unsigned int kNotYetKnown = 0xFFFFFFFF;

struct VersionQuery {
  DWORD major;
  DWORD minor;
  std::atomic<unsigned int> answer{kNotYetKnown};
};

VersionQuery g_nt4{4, 0};
VersionQuery g_2000{5, 0};
VersionQuery g_xp{5, 1};
VersionQuery g_server2003{5, 2};

// Build numbers and service packs are not looked at, so every later system
// answers 0 to all four.
unsigned int AskSystem(const VersionQuery& query) {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return 0;
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == query.major &&
         info.dwMinorVersion == query.minor;
}

// Two threads asking first at once both compute the same answer.
unsigned int Answer(VersionQuery& query) {
  unsigned int known = query.answer.load(std::memory_order_relaxed);
  if (known != kNotYetKnown) return known;
  known = AskSystem(query);
  query.answer.store(known, std::memory_order_relaxed);
  return known;
}

}  // namespace

void ForgetVersionAnswers() {
  for (VersionQuery* query : {&g_nt4, &g_2000, &g_xp, &g_server2003}) query->answer.store(kNotYetKnown);
}

}  // namespace zrsched

unsigned int OnWindowsNT4() { return zrsched::Answer(zrsched::g_nt4); }
unsigned int OnWindows2000() { return zrsched::Answer(zrsched::g_2000); }
unsigned int OnWindowsXP() { return zrsched::Answer(zrsched::g_xp); }
unsigned int OnWindowsServer2003() { return zrsched::Answer(zrsched::g_server2003); }
