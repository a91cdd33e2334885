#pragma once

// Where a zone's rules for one year come from: the system's own zone, or a
// zone named by its key in the system's list of time zones.

#include <windows.h>

#include <string>

namespace zrsched {

// The system zone's rules for year; false when the system has none.
bool SystemZoneYear(const DYNAMIC_TIME_ZONE_INFORMATION& zone, int year, TIME_ZONE_INFORMATION* rules);

// The rules for year of the zone whose key in the system's list of time
// zones (HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Time Zones")
// is key_name: its "Dynamic DST" entry for the year (the first entry before
// them, the last after them), or its one "TZI" where it has no entries;
// false when the zone or its rules cannot be read.
bool NamedZoneYear(const std::string& key_name, int year, TIME_ZONE_INFORMATION* rules);

}  // namespace zrsched
