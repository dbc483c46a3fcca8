/*
 * Checks the standard and daylight offsets that follow from the TZ variable, with a local
 * ZoneScope that sets TZ and restores it at the end of each test.
 */
#include "platform/time_zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace vxm {
namespace {

// Sets TZ for one test and puts the old value back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    const char* old = std::getenv("TZ");
    // Kept apart from old_ because an unset TZ and an empty one are different states, and each
    // must be restored as it was.
    hadOld_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (old) old_ = old;
    setenv("TZ", zone, 1);
  }
  ~ZoneScope() {
    if (hadOld_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

constexpr double kJanuary2026 = 1767225600000.0;  // 2026-01-01T00:00:00Z
constexpr double kJuly2026 = 1782864000000.0;     // 2026-07-01T00:00:00Z

TEST(TimeZone, OffsetsOfAZoneWithDaylightSaving) {
  // CET-1 is one hour east of UTC, since POSIX counts west as positive.
  ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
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
  // Destroyed before zone, so TZ passes through UTC0 on its way back to the first value.
  ZoneScope summer("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(GetDaylightOffsetMs(NAN), 0);
  EXPECT_EQ(GetDaylightOffsetMs(INFINITY), 0);
  EXPECT_EQ(GetDaylightOffsetMs(1e300), 0);
}

}  // namespace
}  // namespace vxm
