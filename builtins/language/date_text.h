// Local time of a time value and its text form, as the Date class shows it.
#pragma once

namespace vxm {

constexpr int kDateTextSize = 64;

// t + the zone's standard offset + the daylight offset at t.
double LocalTime(double t);
// The time value of a local time.
double UtcFromLocal(double local);
// "Tue Dec 21 22:45:03 GMT+0100 2026", or "Invalid Date".
void DateToString(double t, char (&out)[kDateTextSize]);

}  // namespace vxm
