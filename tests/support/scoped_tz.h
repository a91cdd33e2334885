#pragma once

// Sets the process's time zone for the life of a test scope. Tests name
// zones as the zone database does; on Windows the library is given the
// matching key of the system's list of time zones instead, and a zone that
// Windows does not know makes the test skip there (SKIP_UNLESS_ZONE_KNOWN).

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "support/environment_variable.h"

class ScopedTz {
 public:
  explicit ScopedTz(const char* zone) {
    if (const char* old = std::getenv(kVariable)) previous_ = old;
    Set(ZoneName(zone));
  }
  ~ScopedTz() { previous_ ? Set(previous_->c_str()) : Unset(); }
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

#ifdef _WIN32
  // Whether this system can stand in for the zone.
  static bool Known(const char* zone) { return ZoneName(zone) != nullptr; }

 private:
  static constexpr const char* kVariable = "ZRSCHED_TIME_ZONE";

  struct WindowsZone {
    const char* name;
    const char* key;
  };

  // Null where Windows has no zone with the same history, as for Antarctica/Troll.
  static const char* ZoneName(const char* zone) {
    static constexpr WindowsZone kZones[] = {
        {"America/Caracas", "Venezuela Standard Time"},
        {"America/New_York", "Eastern Standard Time"},
        {"America/Sao_Paulo", "E. South America Standard Time"},
        {"Asia/Pyongyang", "North Korea Standard Time"},
        {"Australia/Lord_Howe", "Lord Howe Standard Time"},
        {"Australia/Sydney", "AUS Eastern Standard Time"},
        {"Europe/Dublin", "GMT Standard Time"},
        {"Europe/Moscow", "Russian Standard Time"},
        {"Europe/Paris", "Romance Standard Time"},
        {"Europe/Volgograd", "Volgograd Standard Time"},
        {"Pacific/Chatham", "Chatham Islands Standard Time"},
        {"UTC", "UTC"},
    };
    for (const WindowsZone& known : kZones) {
      if (std::strcmp(known.name, zone) == 0) return known.key;
    }
    return nullptr;
  }
#else
  static bool Known(const char*) { return true; }

 private:
  static constexpr const char* kVariable = "TZ";

  static const char* ZoneName(const char* zone) { return zone; }
#endif

  static void Set(const char* zone) {
    SetEnvironmentValue(kVariable, zone ? zone : "");
    tzset();
  }
  static void Unset() {
    RemoveEnvironmentValue(kVariable);
    tzset();
  }

  std::optional<std::string> previous_;
};

// Ends the test as skipped where the system has no stand-in for the zone.
#define SKIP_UNLESS_ZONE_KNOWN(zone) \
  if (!ScopedTz::Known(zone)) GTEST_SKIP() << (zone) << " has no equivalent among this system's time zones"
