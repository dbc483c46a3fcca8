/*
 * Shifts time values between UTC and local time and writes a date as text. DateToString takes its
 * fields from LocalTime and its zone from the difference to t, so daylight time shows in both.
 */
#include "builtins/language/date_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/system/calendar_math.h"
#include "platform/system/time_zone.h"

namespace vxm {
namespace {

using namespace calendar;

// Three letters per name without separators: weekday 2 starts at offset 6, "Tue".
constexpr char kDayNames[] = "SunMonTueWedThuFriSat";
constexpr char kMonthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

}  // namespace

double LocalTime(double t) {
  return t + static_cast<double>(GetUtcOffsetMs()) + static_cast<double>(GetDaylightOffsetMs(t));
}

double UtcFromLocal(double local) {
  // The daylight offset is looked up by UTC time, so the standard offset must come off first.
  double standard = local - static_cast<double>(GetUtcOffsetMs());
  return standard - static_cast<double>(GetDaylightOffsetMs(standard));
}

void DateToString(double t, char (&out)[kDateTextSize]) {
  // Written first so that both early returns leave this text.
  std::strcpy(out, "Invalid Date");
  if (std::isnan(t)) return;
  double local = LocalTime(t);
  double month = MonthFromTime(local);
  double weekday = WeekDay(local);
  if (!(month >= 0 && month <= 11 && weekday >= 0 && weekday <= 6)) return;
  // In whole minutes: 330 prints as +0530.
  double zone = std::trunc((local - t) / kMsPerMinute);
  double zoneSize = std::fabs(zone);
  // Whole numbers print through %.0f: a time value outside the clip range
  // can have a year beyond 32 bits.
  std::snprintf(out, kDateTextSize, "%.3s %.3s %.0f %02.0f:%02.0f:%02.0f GMT%c%02.0f%02.0f %.0f",
                kDayNames + 3 * static_cast<int>(weekday), kMonthNames + 3 * static_cast<int>(month),
                DateFromTime(local), HourFromTime(local), MinFromTime(local), SecFromTime(local),
                zone < 0 ? '-' : '+', std::floor(zoneSize / 60), std::fmod(zoneSize, 60),
                YearFromTime(local));
}

}  // namespace vxm
