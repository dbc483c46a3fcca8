// The local time zone: its standard offset from UTC and the daylight-saving
// offset in effect at a given time.
#pragma once

#include <cstdint>

namespace vxm {

// Milliseconds the local standard time is ahead of UTC (east positive).
int64_t GetUtcOffsetMs();
// Daylight-saving milliseconds in effect at `utcMs` (milliseconds since 1970
// UTC), 0 outside daylight time or for times that cannot be converted.
int64_t GetDaylightOffsetMs(double utcMs);

}  // namespace vxm
