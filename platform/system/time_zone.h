// The local time zone as one rule per year: a standard bias, a daylight bias
// and the two yearly transition dates, read from the system's zone database
// at most once per wall-clock minute (or when TZ changes).
#pragma once

#include <cstdint>

namespace vxm {

// A yearly transition date. With a non-zero year the day is a day of the
// month; otherwise it is a week number (1-5, 5 = the last such weekday).
struct ZoneTransitionRule {
  int year = 0;
  int month = 0;  // 1-12; 0 = no daylight saving
  int dayOfWeek = 0;  // 0 = Sunday
  int day = 0;
  int hour = 0, minute = 0, second = 0, milliseconds = 0;
};

struct ZoneInformation {
  int32_t bias = 0;          // minutes: UTC = local standard time + bias
  int32_t daylightBias = 0;  // minutes added to bias in daylight time (-60 for one hour)
  ZoneTransitionRule standardDate;  // in local daylight time
  ZoneTransitionRule daylightDate;  // in local standard time
};

// The rules of the zone in effect now (TZ or the system zone), refreshed when
// the UTC minute or TZ has changed since the last read.
const ZoneInformation& CurrentZoneInformation();

// The instant (ms, local standard clock of that year) a rule fires in a year.
double ZoneTransitionTime(const ZoneTransitionRule& rule, double year);
// 3600000 when daylight saving of `zone` applies at `utcMs`, else 0.
int64_t ZoneDaylightOffsetMs(const ZoneInformation& zone, double utcMs);

// Milliseconds the local standard time is ahead of UTC (east positive).
int64_t GetUtcOffsetMs();
// Daylight-saving milliseconds in effect at `utcMs` (milliseconds since 1970
// UTC), 0 outside daylight time or for times that cannot be converted.
int64_t GetDaylightOffsetMs(double utcMs);
// The current UTC time in milliseconds since 1970, with its fraction.
double GetCurrentTimeMs();

}  // namespace vxm
