#pragma once

// The three record streams of a task, "Freq", "Hours" and "Week": the
// record's members as raw little-endian 32-bit words in member order, with
// no encoding, header or terminator.

#include <vector>

#include "platform/structured_storage.h"
#include "zrsched/schedule_records.h"

namespace zrsched {

using RecordBytes = std::vector<BYTE>;

RecordBytes FreqRecordBytes(const FREQUENCE& freq);
RecordBytes HoursRecordBytes(const ne_pas_entre& hours);
RecordBytes WeekRecordBytes(const semaine& week);

// Read a record stream: the record's own bytes, as many as the stream
// holds, over those of the record a short stream leaves (for "Freq": once;
// for "Hours": nothing excluded; for "Week": Saturday and Sunday). A longer
// stream gives only its first 28 or 24 bytes.
FREQUENCE ReadFreqRecord(IStream* stream);
ne_pas_entre ReadHoursRecord(IStream* stream);
semaine ReadWeekRecord(IStream* stream);

}  // namespace zrsched
