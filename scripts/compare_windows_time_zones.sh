#!/usr/bin/env bash
# Compares the Windows time-zone backend, run under Wine, with the C
# library's zones on Linux: builds scripts/time_zone_table.cc for both,
# prints the table of each zone in both, and counts per zone the instants
# whose local fields (and offset) differ, those whose daylight flag alone
# differs, and those where CTime finds another instant for the fields.
# Needs x86_64-w64-mingw32-g++-posix and wine; WINEPREFIX defaults to
# /tmp/wine-tz (made with wineboot -i when missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=${WINEPREFIX:-/tmp/wine-tz} WINEDEBUG=-all
[[ -d $WINEPREFIX ]] || wineboot -i >/dev/null 2>&1
portable=("$root"/src/platform/portable/{ctime,cstring,utc_clock_fields}.cc)
g++ -std=c++20 -O2 -I "$root/include" -I "$root/src" "$root/scripts/time_zone_table.cc" "${portable[@]}" \
  "$root/src/platform/posix/system/time_zone.cc" -o "$work/table"
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Werror -static -I "$root/include" -I "$root/src" \
  "$root/scripts/time_zone_table.cc" "${portable[@]}" "$root"/src/platform/win32/{time_zone,year_clock_rules,zone_year_sources,environment_setting}.cc \
  -o "$work/table.exe"
while IFS='|' read -r zone key; do
  TZ=$zone "$work/table" >"$work/linux"
  ZRSCHED_TIME_ZONE=$key wine "$work/table.exe" | tr -d '\r' >"$work/windows"
  paste -d '\n' "$work/linux" "$work/windows" | awk -v zone="$zone" '
    NR % 2 { a = $0; next }
    {
      total++
      if (a == $0) next
      split(a, x); split($0, y); year = substr(x[2], 1, 4)
      if (x[2] != y[2] || x[3] != y[3] || x[4] != y[4]) kind = "fields"
      else if (x[5] != y[5]) kind = "daylight flag"
      else kind = "CTime"
      count[kind]++
      if (!(kind SUBSEP year in seen)) { seen[kind, year]; years[kind] = years[kind] " " year }
    }
    END {
      line = sprintf("%-20s %d instants:", zone, total)
      if (length(count) == 0) line = line " all agree"
      for (kind in count) line = line sprintf(" %s differ %d (years%s);", kind, count[kind], years[kind])
      print line
    }'
done <<'ZONES'
America/Caracas|Venezuela Standard Time
America/New_York|Eastern Standard Time
America/Sao_Paulo|E. South America Standard Time
Asia/Pyongyang|North Korea Standard Time
Australia/Lord_Howe|Lord Howe Standard Time
Australia/Sydney|AUS Eastern Standard Time
Europe/Dublin|GMT Standard Time
Europe/Moscow|Russian Standard Time
Europe/Paris|Romance Standard Time
Europe/Volgograd|Volgograd Standard Time
Pacific/Chatham|Chatham Islands Standard Time
UTC|UTC
ZONES
