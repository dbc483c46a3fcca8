/*
 * Answers zone questions directly from the C library, calling tzset each time so that a changed TZ
 * is noticed.
 */
#include "platform/time_zone.h"

#include <cmath>
#include <ctime>

namespace vxm {

int64_t GetUtcOffsetMs() {
  tzset();
  return -static_cast<int64_t>(timezone) * 1000;
}

int64_t GetDaylightOffsetMs(double utcMs) {
  // time_t limits that localtime_r handles everywhere: about +-10^17 ms.
  if (!std::isfinite(utcMs) || std::fabs(utcMs) > 8.64e15) return 0;
  tzset();
  // floor keeps times before 1970 in the right second: -1 ms belongs to second -1, not 0.
  time_t seconds = static_cast<time_t>(std::floor(utcMs / 1000.0));
  tm local{};
  if (!localtime_r(&seconds, &local) || local.tm_isdst <= 0) return 0;
  return static_cast<int64_t>(local.tm_gmtoff) * 1000 - GetUtcOffsetMs();
}

}  // namespace vxm
