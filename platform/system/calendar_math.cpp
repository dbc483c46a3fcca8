/*
 * Splits millisecond time values into calendar fields and builds time values from fields, all in
 * doubles and without shared state. Going down, Day and YearFromTime give the day within the year,
 * which the cumulative month tables split into month and date. Going up, MakeDay and MakeTime
 * accept fields beyond their usual ranges and carry them over. Only TimeClip applies the limit on
 * time values, so the makers' results can lie outside it.
 */
#include "platform/system/calendar_math.h"

#include <cmath>

namespace vxm::calendar {
namespace {

// Days before each month. The thirteenth entry is the year's length, so the difference of two
// neighbours works for December too.
constexpr double kCommonYearDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr double kLeapYearDays[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

const double* DayTable(double year) { return IsLeapYear(year) ? kLeapYearDays : kCommonYearDays; }

// x mod m made non-negative, for the field extractors.
double PositiveRemainder(double x, double m) {
  // fmod keeps the sign of x: -1 against 60 gives -1, which the next line lifts to 59.
  double r = std::fmod(x, m);
  return r < 0 ? r + m : r + 0.0;  // no negative zero
}

double DayWithinYear(double t, double year) { return Day(t) - DayFromYear(year); }

}  // namespace

double TimeClip(double t) {
  if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return NAN;
  return std::trunc(t);
}

// Floor rather than truncation puts -1 ms in day -1, the last day of 1969.
double Day(double t) { return std::floor(t / kMsPerDay); }

double TimeWithinDay(double t, int version) {
  double r = std::fmod(t, kMsPerDay);
  // For t = -1 this gives 86399999 from version 8 on, and -1 below.
  if (r < 0 && version >= 8) r += kMsPerDay;
  return r;
}

double DayFromYear(double y) {
  // The offsets make each leap day count from the following year on. For 1973 it is 1095 + 1 - 0 +
  // 0 = 1096, the 1 being the leap day of 1972.
  return 365.0 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
         std::floor((y - 1601) / 400);
}

bool IsLeapYear(double y) {
  return std::fmod(y, 4) == 0 && (std::fmod(y, 100) != 0 || std::fmod(y, 400) == 0);
}

double YearFromTime(double t) {
  if (std::isnan(t)) return NAN;
  double d = Day(t);
  double low, high;
  // Dividing by the longest and the shortest year brackets the answer for the halving below. For
  // negative days the divisors trade places, since 365 then gives the earlier year.
  if (t >= 0) {
    low = std::floor(d / 366) + 1970;
    high = std::ceil(d / 365) + 1970;
  } else {
    low = std::floor(d / 365) + 1970;
    high = std::ceil(d / 366) + 1970;
  }
  // Past 2^53 the halving stops moving; the bound keeps such times finite.
  for (int steps = 0; low < high && steps < 2100; ++steps) {
    double mid = std::trunc((low + high) / 2);
    if (DayFromYear(mid) * kMsPerDay > t) {
      high = mid - 1;
    } else if (DayFromYear(mid + 1) * kMsPerDay > t) {
      return mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

double MonthFromTime(double t) {
  if (std::isnan(t)) return NAN;
  double year = YearFromTime(t);
  double day = DayWithinYear(t, year);
  const double* table = DayTable(year);
  // Finds the first month that ends after the zero-based day. Day 59 is March (2) in a common year
  // and February (1) in a leap year.
  for (int m = 0; m <= 10; ++m) {
    if (table[m + 1] > day) return m;
  }
  return 11;
}

double DateFromTime(double t) {
  if (std::isnan(t)) return NAN;
  double year = YearFromTime(t);
  double month = MonthFromTime(t);
  return DayWithinYear(t, year) - DayTable(year)[static_cast<int>(month)] + 1;
}

double WeekDay(double t) {
  if (std::isnan(t)) return NAN;
  // Day 0 was a Thursday, which is 4 when Sunday is 0. Day -5 gives -1, then 6, a Saturday.
  double w = std::trunc(std::fmod(Day(t) + 4, 7));
  return w < 0 ? w + 7 : w;
}

double HourFromTime(double t) {
  if (std::isnan(t)) return NAN;
  return std::trunc(PositiveRemainder(std::floor((t + 0.5) / kMsPerHour), 24));
}

double MinFromTime(double t) {
  if (std::isnan(t)) return NAN;
  return std::trunc(PositiveRemainder(std::floor(t / kMsPerMinute), 60));
}

double SecFromTime(double t) {
  if (std::isnan(t)) return NAN;
  return std::trunc(PositiveRemainder(std::floor(t / kMsPerSecond), 60));
}

double MsFromTime(double t) {
  if (std::isnan(t)) return NAN;
  return std::trunc(PositiveRemainder(t, kMsPerSecond));
}

double MakeTime(double hour, double minute, double second, double ms) {
  return std::trunc(hour) * kMsPerHour + std::trunc(minute) * kMsPerMinute +
         std::trunc(second) * kMsPerSecond + std::trunc(ms);
}

double MakeDay(double year, double month, double date) {
  double y = std::trunc(year), m = std::trunc(month), d = std::trunc(date);
  // Months beyond the year carry over: month 14 of 2023 is month 2 of 2024, and month -1 is
  // December of the year before.
  double ym = y + std::floor(m / 12);
  double mn = PositiveRemainder(m, 12);
  // Written as a negation so that NaN fails it as well; a NaN must not reach the cast to a table
  // index.
  if (!(mn >= 0 && mn <= 11)) return NAN;
  return DayFromYear(ym) + DayTable(ym)[static_cast<int>(mn)] + d - 1;
}

double MakeDate(double day, double time) { return day * kMsPerDay + time; }

double FieldsToTime(double year, double month, double date, double hour, double minute,
                    double second, double ms) {
  if (year < 100) year += 1900;
  return MakeDay(year, month, date) * kMsPerDay + MakeTime(hour, minute, second, ms);
}

int DaysInMonth(double year, int month) {
  // Guards the table lookup; a month outside the range has no days.
  if (month < 0 || month > 11) return 0;
  const double* table = DayTable(year);
  return static_cast<int>(table[month + 1] - table[month]);
}

}  // namespace vxm::calendar
