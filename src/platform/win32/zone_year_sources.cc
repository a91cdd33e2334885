/*
 * Reads one year's clock rules for a zone, either from the system's own zone through
 * GetTimeZoneInformationForYear or from the zone's key in the registry list of time zones.
 * Registry keys are held as owned handles that close on scope exit, and every value read must
 * match its expected type and size exactly.
 */
#include "platform/win32/zone_year_sources.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace zrsched {

namespace {

constexpr char kTimeZonesKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\";
constexpr WORD kFirstSystemYear = 1601;
// The range of years a SYSTEMTIME can hold; it is checked first so the cast to USHORT cannot wrap.
constexpr WORD kLastSystemYear = 30827;

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using OwnedKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

OwnedKey OpenKey(HKEY parent, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return OwnedKey(key);
}

template <typename Value>
bool ReadValue(HKEY key, const std::string& name, DWORD wanted_type, Value* value) {
  DWORD type = 0;
  // The buffer size is the value's own size, so a longer stored value fails the call and a shorter
  // one fails the size check.
  DWORD size = sizeof *value;
  return RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
         type == wanted_type && size == sizeof *value;
}

// How the list of time zones stores one year's rules.
struct StoredRules {
  LONG bias;
  LONG standard_bias;
  LONG daylight_bias;
  SYSTEMTIME standard_date;
  SYSTEMTIME daylight_date;
};

bool ReadRules(HKEY key, const std::string& name, TIME_ZONE_INFORMATION* rules) {
  StoredRules stored;
  if (!ReadValue(key, name, REG_BINARY, &stored)) return false;
  *rules = {};
  rules->Bias = stored.bias;
  rules->StandardBias = stored.standard_bias;
  rules->DaylightBias = stored.daylight_bias;
  rules->StandardDate = stored.standard_date;
  rules->DaylightDate = stored.daylight_date;
  return true;
}

bool ReadYearEntry(HKEY zone, int year, TIME_ZONE_INFORMATION* rules) {
  const OwnedKey entries = OpenKey(zone, "Dynamic DST");
  DWORD first = 0;
  DWORD last = 0;
  if (!entries || !ReadValue(entries.get(), "FirstEntry", REG_DWORD, &first) ||
      !ReadValue(entries.get(), "LastEntry", REG_DWORD, &last) || first > last) {
    return false;
  }
  // Years outside the entries take the nearest entry: with entries 2006 to 2030, year 1990 reads
  // value 2006 and year 2040 reads 2030.
  const int64_t entry = std::clamp<int64_t>(year, first, last);
  return ReadRules(entries.get(), std::to_string(entry), rules);
}

}  // namespace

bool SystemZoneYear(const DYNAMIC_TIME_ZONE_INFORMATION& zone, int year, TIME_ZONE_INFORMATION* rules) {
  if (year < kFirstSystemYear || year > kLastSystemYear) return false;
  // Copied because the system call takes a non-const pointer.
  DYNAMIC_TIME_ZONE_INFORMATION asked = zone;
  return GetTimeZoneInformationForYear(static_cast<USHORT>(year), &asked, rules);
}

bool NamedZoneYear(const std::string& key_name, int year, TIME_ZONE_INFORMATION* rules) {
  const OwnedKey zone = OpenKey(HKEY_LOCAL_MACHINE, kTimeZonesKey + key_name);
  if (!zone) return false;
  // A zone without usable Dynamic DST entries falls back to its single TZI value.
  return ReadYearEntry(zone.get(), year, rules) || ReadRules(zone.get(), "TZI", rules);
}

}  // namespace zrsched
