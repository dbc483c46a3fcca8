/*
 * Condenses the system's zone data into one bias and two yearly rules, then answers daylight
 * questions from those rules alone. A refresh samples the current year day by day, bisects to the
 * exact second of each switch and stores it as a week-of-month rule. Queries turn the rules back
 * into instants for the year asked about, so this year's pattern is applied to past and future
 * years too. The cached zone is the state that the offset functions share.
 */
#include "platform/system/time_zone.h"

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system/calendar_math.h"

namespace vxm {
namespace {

using namespace calendar;

constexpr int64_t kHourMs = 3600000;

struct ZoneCache {
  bool valid = false;
  int64_t minute = 0;  // UTC minutes since 1970 of the last read
  std::string tz;
  ZoneInformation zone;
};

ZoneCache& Cache() {
  static ZoneCache cache;
  return cache;
}

bool LocalAt(time_t when, tm* out) { return localtime_r(&when, out) != nullptr; }

// The second at which the daylight flag changes between lo (flag as at lo)
// and hi.
time_t FindTransition(time_t lo, time_t hi, int loFlag) {
  // The flag at lo stays the starting one and the flag at hi the other, so when they are one
  // second apart hi is the first second after the switch. A bracket of one day takes about 17
  // halvings.
  while (hi - lo > 1) {
    time_t mid = lo + (hi - lo) / 2;
    tm local{};
    if (!LocalAt(mid, &local)) break;
    if ((local.tm_isdst > 0) == (loFlag > 0)) lo = mid;
    else hi = mid;
  }
  return hi;
}

// A wall-clock instant (ms on the local clock) as a week-of-month rule.
ZoneTransitionRule RuleAt(double wallMs) {
  ZoneTransitionRule rule;
  double year = YearFromTime(wallMs);
  int month = static_cast<int>(MonthFromTime(wallMs));
  int date = static_cast<int>(DateFromTime(wallMs));
  rule.month = month + 1;
  rule.dayOfWeek = static_cast<int>(WeekDay(wallMs));
  // A date in the month's last seven days becomes week 5, meaning the last such weekday. In a
  // 31-day month the 25th gives 5, while the 24th gives 23 / 7 + 1 = 4.
  rule.day = date + 7 > DaysInMonth(year, month) ? 5 : (date - 1) / 7 + 1;
  rule.hour = static_cast<int>(HourFromTime(wallMs));
  rule.minute = static_cast<int>(MinFromTime(wallMs));
  rule.second = static_cast<int>(SecFromTime(wallMs));
  return rule;
}

// Reads this year's rules from the zone database: the standard and daylight
// offsets and the first switch into and out of daylight time.
ZoneInformation ReadZone(time_t now) {
  ZoneInformation zone;
  tm local{};
  if (!LocalAt(now, &local)) return zone;
  tm utc{};
  gmtime_r(&now, &utc);
  utc.tm_mon = 0;
  utc.tm_mday = 1;
  utc.tm_hour = utc.tm_min = utc.tm_sec = 0;
  time_t yearStart = timegm(&utc);
  // If daylight time is on now, the standard offset is not known yet; the daily walk takes it from
  // the first day without the flag.
  long standardOffset = local.tm_isdst > 0 ? 0 : local.tm_gmtoff;
  bool haveStandard = local.tm_isdst <= 0;
  long daylightOffset = 0;
  time_t intoDaylight = 0, outOfDaylight = 0;
  tm previous{};
  if (!LocalAt(yearStart, &previous)) return zone;
  time_t previousTime = yearStart;
  for (int day = 1; day <= 367; ++day) {
    time_t when = yearStart + time_t(day) * 86400;
    tm at{};
    if (!LocalAt(when, &at)) break;
    if (at.tm_isdst <= 0 && !haveStandard) {
      standardOffset = at.tm_gmtoff;
      haveStandard = true;
    }
    // Only the first switch in each direction is kept.
    if ((at.tm_isdst > 0) != (previous.tm_isdst > 0)) {
      time_t change = FindTransition(previousTime, when, previous.tm_isdst);
      if (at.tm_isdst > 0 && !intoDaylight) {
        intoDaylight = change;
        daylightOffset = at.tm_gmtoff;
      } else if (at.tm_isdst <= 0 && !outOfDaylight) {
        outOfDaylight = change;
      }
    }
    previous = at;
    previousTime = when;
  }
  if (!haveStandard) standardOffset = local.tm_gmtoff;
  // tm_gmtoff counts seconds east of UTC while bias counts minutes the other way: 3600 becomes
  // -60.
  zone.bias = static_cast<int32_t>(-standardOffset / 60);
  // Both switches are needed; with just one, the rule months stay 0 and the zone counts as having
  // no daylight time.
  if (intoDaylight && outOfDaylight) {
    zone.daylightBias = static_cast<int32_t>(-(daylightOffset - standardOffset) / 60);
    // Each switch is written in the clock that runs just before it. With offsets 3600 and 7200,
    // two switches at 01:00 UTC become 02:00 and 03:00.
    zone.daylightDate = RuleAt((double(intoDaylight) + standardOffset) * 1000.0);
    zone.standardDate = RuleAt((double(outOfDaylight) + daylightOffset) * 1000.0);
  }
  return zone;
}

double PositiveRemainder(double x, double m) {
  double r = std::fmod(x, m);
  return r < 0 ? r + m : r;
}

}  // namespace

// The returned reference points into the cache, so a later refresh changes what the caller sees
// through it.
const ZoneInformation& CurrentZoneInformation() {
  ZoneCache& cache = Cache();
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t minute = static_cast<int64_t>(now.tv_sec) / 60;
  const char* tz = std::getenv("TZ");
  std::string tzText = tz ? tz : std::string("\x01");  // unset differs from ""
  if (!cache.valid || cache.minute != minute || cache.tz != tzText) {
    tzset();
    cache.zone = ReadZone(now.tv_sec);
    cache.minute = minute;
    cache.tz = tzText;
    cache.valid = true;
  }
  return cache.zone;
}

double ZoneTransitionTime(const ZoneTransitionRule& rule, double year) {
  double time = MakeTime(rule.hour, rule.minute, rule.second, rule.milliseconds);
  // A non-zero rule year only selects the day-of-month form; the date is still built in the year
  // passed in.
  if (rule.year != 0) return MakeDate(MakeDay(year, rule.month - 1, rule.day), time);
  double t = MakeDate(MakeDay(year, rule.month - 1, 1), time);
  double limit = rule.month == 12 ? MakeDate(MakeDay(year + 1, 0, 1), 0)
                                  : MakeDate(MakeDay(year, rule.month, 1), 0);
  double weekday = WeekDay(t);
  // Moves from the first of the month to the first wanted weekday, then adds whole weeks, stepping
  // back if that leaves the month. For the last Sunday of a March that starts on a Monday: the
  // 7th, plus 28 days is past the limit, so one week back gives the 28th.
  if (weekday != rule.dayOfWeek) t += PositiveRemainder(rule.dayOfWeek - weekday, 7) * kMsPerDay;
  t += (rule.day - 1) * 7 * kMsPerDay;
  for (int steps = 0; t >= limit && steps < 8; ++steps) t -= 7 * kMsPerDay;
  return t;
}

int64_t ZoneDaylightOffsetMs(const ZoneInformation& zone, double utcMs) {
  // Only a shift of exactly one hour is handled; any other daylight bias yields 0.
  if (zone.daylightBias != -60 || zone.daylightDate.month == 0) return 0;
  if (!std::isfinite(utcMs) || std::fabs(utcMs) > 8.64e15) return 0;
  double year = YearFromTime(utcMs);
  double start = ZoneTransitionTime(zone.daylightDate, year);
  // The end rule is in daylight time, so an hour comes off to compare it on the same standard
  // clock as start and local.
  double end = ZoneTransitionTime(zone.standardDate, year) - kHourMs;
  double local = utcMs - zone.bias * 60000.0;
  // When the end falls before the start, daylight time runs across New Year, as in southern zones.
  bool daylight = end > start ? (start <= local && local < end) : (local < end || local >= start);
  return daylight ? kHourMs : 0;
}

int64_t GetUtcOffsetMs() { return -static_cast<int64_t>(CurrentZoneInformation().bias) * 60000; }

int64_t GetDaylightOffsetMs(double utcMs) {
  return ZoneDaylightOffsetMs(CurrentZoneInformation(), utcMs);
}

double GetCurrentTimeMs() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // 100-nanosecond resolution, as the system time gives it.
  int64_t ticks = static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
  return static_cast<double>(ticks) * 0.0001;
}

}  // namespace vxm
