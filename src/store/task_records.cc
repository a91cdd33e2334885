/*
 * Turns the three schedule records into stream bytes and back: each member becomes a 32-bit word,
 * written low byte first, in member order. Reading starts from a default record's bytes and lets
 * the stream write over as many of them as it holds. A short or empty stream therefore keeps the
 * defaults for whatever it lacks.
 */
#include "store/task_records.h"

#include <array>

#include "store/settings_file.h"

namespace zrsched {
namespace {

constexpr size_t kWordBytes = 4;

template <size_t N>
using Words = std::array<DWORD, N>;

template <size_t N>
RecordBytes ToBytes(const Words<N>& words) {
  RecordBytes bytes;
  bytes.reserve(N * kWordBytes);
  for (const DWORD word : words) {
    // Shifts of 0, 8, 16 and 24 take the bytes low byte first, so the word 0x0000003C gives 3C 00
    // 00 00.
    for (size_t shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(word >> shift));
  }
  return bytes;
}

template <size_t N>
Words<N> FromBytes(const RecordBytes& bytes) {
  Words<N> words{};
  for (size_t i = 0; i < N; ++i) {
    // This is the inverse of ToBytes. bytes always holds 4 * N bytes here, because ReadWords
    // builds it from N words.
    for (size_t b = 0; b < kWordBytes; ++b) words[i] |= DWORD{bytes[i * kWordBytes + b]} << (8 * b);
  }
  return words;
}

// The record's bytes as the stream holds them, over the short-stream
// record's.
template <size_t N>
Words<N> ReadWords(IStream* stream, const Words<N>& short_stream_record) {
  RecordBytes bytes = ToBytes(short_stream_record);
  ReadStreamBytes(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
  return FromBytes<N>(bytes);
}

Words<7> FreqWords(const FREQUENCE& f) {
  return {f.onceFlag,          f.startupFlag,        f.dayRepeat.days,       f.dayRepeat.hours,
          f.dayRepeat.minutes, f.dayRepeat.seconds, f.monthRepeat.months};
}

Words<6> HoursWords(const ne_pas_entre& h) {
  return {h.fromHour, h.fromMinute, h.fromSecond, h.toHour, h.toMinute, h.toSecond};
}

Words<7> WeekWords(const semaine& w) {
  return {w.monday, w.tuesday, w.wednesday, w.thursday, w.friday, w.saturday, w.sunday};
}

}  // namespace

RecordBytes FreqRecordBytes(const FREQUENCE& freq) { return ToBytes(FreqWords(freq)); }
RecordBytes HoursRecordBytes(const ne_pas_entre& hours) { return ToBytes(HoursWords(hours)); }
RecordBytes WeekRecordBytes(const semaine& week) { return ToBytes(WeekWords(week)); }

FREQUENCE ReadFreqRecord(IStream* stream) {
  // The defaults are the once flag at 1 and every other word at 0, so an empty stream reads as the
  // once record.
  const Words<7> w = ReadWords(stream, Words<7>{1, 0, 0, 0, 0, 0, 0});
  return FREQUENCE(w[0], w[1], repeter_jour(w[2], w[3], w[4], w[5]), repeter_mois(w[6]));
}

ne_pas_entre ReadHoursRecord(IStream* stream) {
  const Words<6> w = ReadWords(stream, Words<6>{0, 0, 0, 0, 0, 0});
  return ne_pas_entre(w[0], w[1], w[2], w[3], w[4], w[5]);
}

semaine ReadWeekRecord(IStream* stream) {
  // The last two words, Saturday and Sunday, default to 1, so an empty stream excludes the
  // week-end.
  const Words<7> w = ReadWords(stream, Words<7>{0, 0, 0, 0, 0, 1, 1});
  return semaine(w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
}

}  // namespace zrsched
