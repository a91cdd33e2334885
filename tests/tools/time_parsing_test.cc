/*
 * Unit tests of ParseDateTime, ParseDate and ParseMoment, which read day/month/year or ISO text,
 * optionally with an offset from UTC, and throw UsageError with a message saying what was wrong.
 * Each takes a label for the value being read as its second argument. Results are checked through
 * StartDateText, DateText, LocalTimeText or epoch seconds. Offset cases run under Europe/Paris via
 * ScopedTz, so local times follow that zone's winter and summer offsets.
 */
#include "time_parsing.h"

#include <gtest/gtest.h>

#include "exit_status.h"
#include "support/scoped_tz.h"

namespace zrcli {
namespace {

struct GoodCase {
  const char* typed;
  const char* start_text;
};

TEST(ParseDateTime, ReadsBothFormsIntoTheStartText) {
  // Day and month are padded to two digits, and missing seconds become :00. 2000 is a leap year
  // (divisible by 400), and 2037 is the last year accepted.
  const GoodCase cases[] = {
      {"05/03/2006 14:30", "05/03/2006 14:30:00"},    {"5/3/2006 14:30:45", "05/03/2006 14:30:45"},
      {"2006-03-05 14:30", "05/03/2006 14:30:00"},    {"2006-03-05T14:30:45", "05/03/2006 14:30:45"},
      {"29/02/2024 00:00", "29/02/2024 00:00:00"},    {"29/02/2000 23:59:59", "29/02/2000 23:59:59"},
      {"31/12/2037 23:59:59", "31/12/2037 23:59:59"},
  };
  for (const GoodCase& c : cases) {
    EXPECT_EQ(StartDateText(ParseDateTime(c.typed, "the start")), c.start_text) << c.typed;
  }
}

struct BadCase {
  const char* typed;
  const char* complaint;
};

TEST(ParseDateTime, RefusesImpossibleAndMalformedTexts) {
  // 1900 and 2100 are refused for their year before their day is checked. A two-digit year is not
  // a date. 24:00 and a 60 in minutes or seconds are refused.
  const BadCase cases[] = {
      {"31/04/2026 10:00", "not a day of the calendar"},
      {"29/02/2026 10:00", "not a day of the calendar"},
      {"29/02/1900 10:00", "outside the years"},
      {"29/02/2100 10:00", "outside the years"},
      {"00/01/2026 10:00", "not a day of the calendar"},
      {"10/13/2026 10:00", "not a day of the calendar"},
      {"10/01/2026 24:00", "not a time of day"},
      {"10/01/2026 10:60", "not a time of day"},
      {"10/01/2026 10:00:60", "not a time of day"},
      {"10/01/2026", "needs a date and a time"},
      {"10/01/26 10:00", "not a date"},
      {"2026-01-10 10h00", "no time of day"},
      {"tomorrow 10:00", "not a date"},
      {"10/01/2026 10:00:00:00", "no time of day"},
      {"01/01/2038 10:00", "outside the years"},
      {"", "needs a date and a time"},
  };
  for (const BadCase& c : cases) {
    try {
      ParseDateTime(c.typed, "the start");
      // Reaching here means nothing was thrown.
      ADD_FAILURE() << "accepted '" << c.typed << "'";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.complaint), std::string::npos) << c.typed << ": " << e.what();
    }
  }
}

// A time with an offset from UTC, as the program prints moments, is the
// same moment in local time.
TEST(ParseDateTime, ReadsAnOffsetFromUtcIntoLocalTime) {
  ScopedTz paris("Europe/Paris");
  // 09:00Z and 04:00-0500 are both 09:00 UTC, 10:00 in Paris winter. 23:30-01:00 is 00:30 UTC on
  // the 5th, 01:30 local. In July Paris is +02:00, so 10:00+02:00 stays 10:00.
  const GoodCase cases[] = {
      {"2027-01-04T10:00:00+01:00", "04/01/2027 10:00:00"}, {"2027-01-04T09:00:00Z", "04/01/2027 10:00:00"},
      {"2027-01-04T04:00-0500", "04/01/2027 10:00:00"},     {"2027-07-04T10:00:00+02:00", "04/07/2027 10:00:00"},
      {"2027-01-04T23:30:00-01:00", "05/01/2027 01:30:00"}, {"04/01/2027 10:00+01", "04/01/2027 10:00:00"},
  };
  for (const GoodCase& c : cases) {
    EXPECT_EQ(StartDateText(ParseDateTime(c.typed, "--now")), c.start_text) << c.typed;
  }
  // Refused: a one-digit hour, +15:00, 60 offset minutes, a bare sign, and 2038-01-01 00:30 UTC,
  // past the last year.
  for (const char* typed : {"2027-01-04T10:00:00+1:00", "2027-01-04T10:00:00+15:00", "2027-01-04T10:00:00+01:60",
                            "2027-01-04T10:00:00+", "2037-12-31T23:30:00-01:00"}) {
    EXPECT_THROW(ParseDateTime(typed, "--now"), UsageError) << typed;
  }
}

TEST(ParseDate, GivesTheHolidayForm) {
  // A one-digit day and month are padded, and an ISO date is reordered into the day-first form.
  EXPECT_EQ(DateText(ParseDate("1/1/2027", "the holiday")), "01/01/2027");
  EXPECT_EQ(DateText(ParseDate("2026-12-25", "the holiday")), "25/12/2026");
  EXPECT_THROW(ParseDate("31/11/2026", "the holiday"), UsageError);
  // A holiday is a date alone: a time after it is refused.
  EXPECT_THROW(ParseDate("25/12/2026 10:00", "the holiday"), UsageError);
}

TEST(ParseMoment, TakesNowOrADateAndTime) {
  CTime before = CTime::GetCurrentTime();
  CTime now = ParseMoment("now", "--now");
  // "now" is read after before, so it cannot be earlier.
  EXPECT_GE(now.GetTime(), before.GetTime());
  CTime moment = ParseMoment("05/03/2006 14:30:00", "--now");
  EXPECT_EQ(moment.GetDay(), 5);
  EXPECT_EQ(moment.GetHour(), 14);
  EXPECT_EQ(LocalTimeText(moment), "05/03/2006 14:30:00");
}

struct MomentCase {
  const char* typed;
  long epoch;
};

// An offset from UTC names one moment: in the hour the clock repeats when it
// goes back (31 October 2027, 02:00-03:00 twice in Paris), +02:00 is the
// first pass and +01:00 the second; in the hour that is skipped when it goes
// forward, the UTC reading still names a moment.
TEST(ParseMoment, AnOffsetNamesOneMomentEvenWhenTheClockChanges) {
  ScopedTz paris("Europe/Paris");
  // At 02:30 on 31/10/2027, +02:00 and +01:00 are one hour apart in epoch seconds, matching 00:30Z
  // and 01:30Z. 03:30+02:00 equals 01:30Z on 28/03, just after the skipped hour.
  const MomentCase cases[] = {
      {"2027-01-04T10:00:00+01:00", 1799053200}, {"2027-01-04T09:00:00Z", 1799053200},
      {"2027-01-04 04:00-0500", 1799053200},     {"2027-10-31T02:30:00+02:00", 1824942600},
      {"2027-10-31T00:30:00Z", 1824942600},      {"2027-10-31T02:30:00+01:00", 1824946200},
      {"2027-10-31T01:30:00Z", 1824946200},      {"2027-10-31T01:30:00+00:00", 1824946200},
      {"2027-03-28T01:30:00Z", 1806197400},      {"2027-03-28T03:30:00+02:00", 1806197400},
  };
  for (const MomentCase& c : cases) {
    EXPECT_EQ(ParseMoment(c.typed, "--now").GetTime(), c.epoch) << c.typed;
  }
  // 23:30-01:00 is 00:30 UTC on 1 January 2038, past the last year.
  EXPECT_THROW(ParseMoment("2037-12-31T23:30:00-01:00", "--now"), UsageError);
}

}  // namespace
}  // namespace zrcli
