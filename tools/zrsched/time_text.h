#pragma once

// Moments and spans of time as the program shows them: ISO 8601 with the
// UTC offset and seconds since 1970 in JSON, and spans in words people read
// ("23 h 31 min").

#include <cstdint>
#include <string>

#include "json_output.h"
#include "zrsched/ctime.h"

namespace zrcli {

// "2006-03-01T14:00:00+01:00", in local time with its offset from UTC.
std::string IsoTimeText(CTime time);

// A stored holiday "25/12/2006" as "2006-12-25"; a text that is not such a
// date is kept as it is.
std::string IsoDateText(const std::string& stored);

// "45 s", "2 min 30 s", "23 h 31 min", "3 d 4 h": the two largest units.
std::string DurationText(int64_t seconds);

// Adds "time" (ISO 8601) and "epoch" (seconds since 1970) to the JSON
// object being written: the one shape of a moment in every JSON output.
void WriteMomentFields(JsonWriter& json, CTime time);
// key: {"time": ..., "epoch": ...}.
void WriteMoment(JsonWriter& json, const char* key, CTime time);

}  // namespace zrcli
