/*
 * Checks time zone code in two ways: offsets and rules taken from the TZ variable, which ZoneScope
 * sets for a test, and offsets worked out from a ZoneInformation passed in. CentralEuropean serves
 * both, as the expected result of the first and the input of the second. Times are milliseconds
 * since 1970 in UTC. Biases are minutes with the opposite sign to offsets: UTC+1 has bias -60 and
 * offset 3600000.
 */
#include "platform/system/time_zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "tests/platform/system/zone_scope.h"

namespace vxm {
namespace {

using test::ZoneScope;

constexpr double kJanuary2026 = 1767225600000.0;  // 2026-01-01T00:00:00Z
constexpr double kJuly2026 = 1782864000000.0;     // 2026-07-01T00:00:00Z

TEST(TimeZone, OffsetsOfAZoneWithDaylightSaving) {
  // POSIX zone strings count hours west of Greenwich as positive, so CET-1 is UTC+1. M3.5.0 is the
  // last Sunday of March, at 02:00 by default; /3 moves the October switch to 03:00.
  ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // The standard offset without daylight saving, so the expected value is the same in whatever
  // season the test runs.
  EXPECT_EQ(GetUtcOffsetMs(), 3600000);
  EXPECT_EQ(GetDaylightOffsetMs(kJanuary2026), 0);
  EXPECT_EQ(GetDaylightOffsetMs(kJuly2026), 3600000);
}

TEST(TimeZone, ZoneWestOfUtc) {
  ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(GetUtcOffsetMs(), -5 * 3600000);
  EXPECT_EQ(GetDaylightOffsetMs(kJuly2026), 3600000);
  EXPECT_EQ(GetDaylightOffsetMs(kJanuary2026), 0);
}

TEST(TimeZone, UtcAndUnconvertibleTimes) {
  ZoneScope zone("UTC0");
  EXPECT_EQ(GetUtcOffsetMs(), 0);
  EXPECT_EQ(GetDaylightOffsetMs(kJuly2026), 0);
  // A zone with daylight saving, so the zeros below come from the times and not from the zone. The
  // scopes end in reverse order, which brings back UTC0 and then the first value.
  ZoneScope summer("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(GetDaylightOffsetMs(NAN), 0);
  EXPECT_EQ(GetDaylightOffsetMs(INFINITY), 0);
  // Finite, but far outside a 64-bit count, so a check for NaN and infinity alone would not catch
  // it.
  EXPECT_EQ(GetDaylightOffsetMs(1e300), 0);
}

// Central European rules: bias -60, daylight from the last Sunday of March
// 02:00 to the last Sunday of October 03:00.
ZoneInformation CentralEuropean() {
  ZoneInformation zone;
  zone.bias = -60;
  zone.daylightBias = -60;
  // Year 0 makes the rule yearly; then come month 3, weekday 0 for Sunday, day 5 for the last one,
  // and hour 2. The start is given in standard time and the end in daylight time.
  zone.daylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
  zone.standardDate = {0, 10, 0, 5, 3, 0, 0, 0};
  return zone;
}

TEST(TimeZone, RulesReadFromTheZoneDatabase) {
  ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const ZoneInformation& read = CurrentZoneInformation();
  ZoneInformation expected = CentralEuropean();
  EXPECT_EQ(read.bias, expected.bias);
  EXPECT_EQ(read.daylightBias, expected.daylightBias);
  for (auto [got, want] : {std::pair{read.daylightDate, expected.daylightDate},
                           std::pair{read.standardDate, expected.standardDate}}) {
    EXPECT_EQ(got.year, 0);
    EXPECT_EQ(got.month, want.month);
    EXPECT_EQ(got.dayOfWeek, want.dayOfWeek);
    EXPECT_EQ(got.day, want.day);
    EXPECT_EQ(got.hour, want.hour);
    EXPECT_EQ(got.minute, want.minute);
  }
  // Month 0 stands for no daylight rule. An answer kept from the previous zone would fail here;
  // nine hours east gives -9 * 60 = -540.
  ZoneScope none("JST-9");
  EXPECT_EQ(CurrentZoneInformation().bias, -540);
  EXPECT_EQ(CurrentZoneInformation().daylightDate.month, 0);
}

TEST(TimeZone, DaylightSavingByRule) {
  ZoneInformation europe = CentralEuropean();
  EXPECT_EQ(ZoneDaylightOffsetMs(europe, kJuly2026), 3600000);
  EXPECT_EQ(ZoneDaylightOffsetMs(europe, kJanuary2026), 0);
  // 2026-03-29 is the last Sunday of March: 01:00 UTC is 02:00 standard time.
  constexpr double kSwitchIn = 1774746000000.0;
  // The period includes its first millisecond and excludes its end.
  EXPECT_EQ(ZoneDaylightOffsetMs(europe, kSwitchIn - 1), 0);
  EXPECT_EQ(ZoneDaylightOffsetMs(europe, kSwitchIn), 3600000);
  // 2026-10-25 01:00 UTC is 03:00 daylight time.
  constexpr double kSwitchOut = 1792890000000.0;
  EXPECT_EQ(ZoneDaylightOffsetMs(europe, kSwitchOut - 1), 3600000);
  EXPECT_EQ(ZoneDaylightOffsetMs(europe, kSwitchOut), 0);

  ZoneInformation halfHour = europe;
  halfHour.daylightBias = -30;
  // A half-hour daylight bias gives 0 here, not 1800000.
  EXPECT_EQ(ZoneDaylightOffsetMs(halfHour, kJuly2026), 0);
  ZoneInformation noRule = europe;
  // Month 0 alone switches daylight saving off, although the bias and the other date are still
  // set.
  noRule.daylightDate.month = 0;
  EXPECT_EQ(ZoneDaylightOffsetMs(noRule, kJuly2026), 0);

  // Southern zone: daylight from October to March spans the new year.
  ZoneInformation southern;
  southern.bias = -600;
  southern.daylightBias = -60;
  // The start month, 10, is later than the end month, 4, so a plain start <= time < end test would
  // find no daylight at all. January lies outside the April to October gap, July inside it.
  southern.daylightDate = {0, 10, 0, 1, 2, 0, 0, 0};
  southern.standardDate = {0, 4, 0, 1, 3, 0, 0, 0};
  EXPECT_EQ(ZoneDaylightOffsetMs(southern, kJanuary2026), 3600000);
  EXPECT_EQ(ZoneDaylightOffsetMs(southern, kJuly2026), 0);
}

TEST(TimeZone, FifthWeekMeansTheLastWeekdayOfTheMonth) {
  // February 2026 has four Sundays; the last is the 22nd.
  ZoneTransitionRule lastSunday{0, 2, 0, 5, 0, 0, 0, 0};
  // The result is the rule's local time written as if it were UTC, with no bias applied: here
  // 2026-02-22 00:00.
  EXPECT_EQ(ZoneTransitionTime(lastSunday, 2026), 1771718400000.0);
  // March 2026 has five Sundays; the fifth is the 29th.
  ZoneTransitionRule march{0, 3, 0, 5, 0, 0, 0, 0};
  EXPECT_EQ(ZoneTransitionTime(march, 2026), 1774742400000.0);
  // A nonzero year makes day a day of the month: the 4th, although it is no Sunday in 2026. The
  // year itself comes from the argument, not from 2001.
  ZoneTransitionRule absolute{2001, 7, 0, 4, 12, 0, 0, 0};
  EXPECT_EQ(ZoneTransitionTime(absolute, 2026), 1783166400000.0);  // 2026-07-04 12:00
}

TEST(TimeZone, CurrentTimeIsTheWallClock) {
  double now = GetCurrentTimeMs();
  // 1.7e12 ms falls in November 2023; a clock that returned seconds would be a thousand times too
  // small.
  EXPECT_GT(now, 1.7e12);
  EXPECT_LE(now, GetCurrentTimeMs());
}

}  // namespace
}  // namespace vxm
