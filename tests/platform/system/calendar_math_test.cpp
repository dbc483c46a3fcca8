/*
 * Checks the conversions between a time value, a double of milliseconds since 1970-01-01, and its
 * calendar fields. Fields are read back from known instants, then days and times are built from
 * fields that may lie outside their usual range. Months count from 0 and weekdays from Sunday as
 * 0, so 1970-01-01, a Thursday, reads as month 0, weekday 4. NaN stands for a time that does not
 * exist.
 */
#include "platform/system/calendar_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vxm::calendar {
namespace {

struct Fields {
  double t;
  double year, month, date, weekday, hour, minute, second, ms;
};

TEST(CalendarMath, FieldsOfTimeValues) {
  const Fields cases[] = {
      {0, 1970, 0, 1, 4, 0, 0, 0, 0},
      {-1, 1969, 11, 31, 3, 23, 59, 59, 999},
      {951782400000.0, 2000, 1, 29, 2, 0, 0, 0, 0},         // 2000-02-29, a leap day
      {-2203977600000.0, 1900, 1, 28, 3, 0, 0, 0, 0},        // 1900-02-28: 1900 is no leap year
      {-2203891200000.0, 1900, 2, 1, 4, 0, 0, 0, 0},
      {1798761599999.0, 2026, 11, 31, 4, 23, 59, 59, 999},   // last ms of 2026
      {-62135596800000.0, 1, 0, 1, 1, 0, 0, 0, 0},           // 0001-01-01
  };
  for (const Fields& c : cases) {
    // The trace names the time value, since the checks below read alike for all cases.
    SCOPED_TRACE(c.t);
    EXPECT_EQ(YearFromTime(c.t), c.year);
    EXPECT_EQ(MonthFromTime(c.t), c.month);
    EXPECT_EQ(DateFromTime(c.t), c.date);
    EXPECT_EQ(WeekDay(c.t), c.weekday);
    EXPECT_EQ(HourFromTime(c.t), c.hour);
    EXPECT_EQ(MinFromTime(c.t), c.minute);
    EXPECT_EQ(SecFromTime(c.t), c.second);
    EXPECT_EQ(MsFromTime(c.t), c.ms);
  }
}

// The hour turns half a millisecond early: 17999999.5 already reads as hour 5, while 17999999.4 is
// still hour 4.
TEST(CalendarMath, HalfAMillisecondBeforeTheHourReadsAsTheNextHour) {
  EXPECT_EQ(HourFromTime(kMsPerHour * 5 - 0.5), 5);
  EXPECT_EQ(HourFromTime(kMsPerHour * 5 - 0.6), 4);
}

TEST(CalendarMath, DaysOverflowIntoTheNextMonth) {
  // 31 February 2004 is 2 March 2004.
  double t = MakeDate(MakeDay(2004, 1, 31), 0);
  EXPECT_EQ(MonthFromTime(t), 2);
  EXPECT_EQ(DateFromTime(t), 2);
  // Months past 11 and below 0 move the year.
  EXPECT_EQ(MakeDay(2004, 12, 1), MakeDay(2005, 0, 1));
  // Month -1 is December of the year before.
  EXPECT_EQ(MakeDay(2004, -1, 1), MakeDay(2003, 11, 1));
  EXPECT_TRUE(std::isnan(MakeDay(2004, NAN, 1)));
}

TEST(CalendarMath, TwoDigitYearsGetNineteenHundredAdded) {
  EXPECT_EQ(YearFromTime(FieldsToTime(99, 0, 1, 0, 0, 0, 0)), 1999);
  // The rule holds below zero too: -1 + 1900 gives 1899, while 100 is taken as it stands.
  EXPECT_EQ(YearFromTime(FieldsToTime(-1, 0, 1, 0, 0, 0, 0)), 1899);
  EXPECT_EQ(YearFromTime(FieldsToTime(100, 0, 1, 0, 0, 0, 0)), 100);
}

TEST(CalendarMath, NegativeTimeWithinDayDependsOnVersion) {
  double hourBeforeEpoch = -kMsPerHour;
  // Version 8 wraps a negative time into the day, so -1 h becomes 23 h; version 7 keeps the
  // negative remainder.
  EXPECT_EQ(TimeWithinDay(hourBeforeEpoch, 8), 23 * kMsPerHour);
  EXPECT_EQ(TimeWithinDay(hourBeforeEpoch, 7), -kMsPerHour);
  EXPECT_TRUE(std::isnan(TimeWithinDay(NAN, 8)));
}

TEST(CalendarMath, TimeClipAndAbsurdTimes) {
  EXPECT_EQ(TimeClip(8.64e15), 8.64e15);
  // 8.64e15 is below 2^53, so adding 1 gives a distinct double just past the limit.
  EXPECT_TRUE(std::isnan(TimeClip(8.64e15 + 1)));
  EXPECT_TRUE(std::isnan(TimeClip(INFINITY)));
  // The fraction is cut toward zero, not floored to -2.
  EXPECT_EQ(TimeClip(-1.9), -1);
  // Far outside the clip range the year search still ends.
  EXPECT_TRUE(std::isfinite(YearFromTime(1e300)));
  EXPECT_TRUE(std::isfinite(YearFromTime(-1e300)));
  EXPECT_TRUE(std::isnan(YearFromTime(NAN)));
}

TEST(CalendarMath, DaysInMonth) {
  EXPECT_EQ(DaysInMonth(2004, 1), 29);
  EXPECT_EQ(DaysInMonth(1900, 1), 28);
  EXPECT_EQ(DaysInMonth(2000, 1), 29);
  EXPECT_EQ(DaysInMonth(2003, 3), 30);
  // Month 12 gives 0 days here; it does not roll over into the next year as in MakeDay.
  EXPECT_EQ(DaysInMonth(2003, 12), 0);
}

}  // namespace
}  // namespace vxm::calendar
