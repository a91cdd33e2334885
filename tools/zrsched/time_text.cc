/*
 * Turns moments, stored holiday dates and spans of seconds into the texts that the JSON output
 * shows. IsoTimeText builds the local time and its UTC offset from the broken-down local fields.
 * WriteMoment wraps WriteMomentFields in an object under the caller's key, so each moment written
 * this way carries both the ISO text and the epoch seconds.
 */
#include "time_text.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "exit_status.h"
#include "time_parsing.h"

namespace zrcli {

std::string IsoTimeText(CTime time) {
  struct tm local;
  time.GetLocalTm(&local);
  // tm_gmtoff is in seconds east of UTC. Working on the magnitude lets the sign be printed once:
  // -5400 s gives -90 min, printed as "-01:30".
  const long offset_minutes = local.tm_gmtoff / 60;
  const long magnitude = std::labs(offset_minutes);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset_minutes < 0 ? '-' : '+',
                magnitude / 60, magnitude % 60);
  return text;
}

std::string IsoDateText(const std::string& stored) {
  try {
    const CalendarFields date = ParseDate(stored, "the holiday");
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
  } catch (const UsageError&) {
    // A text that ParseDate refuses is passed through unchanged rather than failing the whole
    // output.
    return stored;
  }
}

std::string DurationText(int64_t seconds) {
  struct Unit {
    int64_t seconds;
    const char* name;
  };
  static const Unit kUnits[] = {{86400, "d"}, {3600, "h"}, {60, "min"}, {1, "s"}};
  for (size_t i = 0; i < std::size(kUnits); ++i) {
    // Units larger than the span are skipped, but never the last one, so 0 s reaches "s" and gives
    // "0 s". For example, 84660 s skips "d", takes 23 h, and its remainder 1860 gives 31 min.
    if (seconds < kUnits[i].seconds && i + 1 < std::size(kUnits)) continue;
    std::string text = std::to_string(seconds / kUnits[i].seconds) + " " + kUnits[i].name;
    const int64_t rest = seconds % kUnits[i].seconds;
    // The second unit is added only when it is not zero, and anything smaller is dropped, not
    // rounded.
    if (i + 1 < std::size(kUnits) && rest / kUnits[i + 1].seconds != 0) {
      text += " " + std::to_string(rest / kUnits[i + 1].seconds) + " " + kUnits[i + 1].name;
    }
    return text;
  }
  return "0 s";
}

void WriteMomentFields(JsonWriter& json, CTime time) {
  json.Field("time", IsoTimeText(time)).Field("epoch", time.GetTime());
}

void WriteMoment(JsonWriter& json, const char* key, CTime time) {
  json.Key(key).BeginObject();
  WriteMomentFields(json, time);
  json.EndObject();
}

}  // namespace zrcli
