/*
 * Produces stamps in one of two modes: SetTime anchors them to the real clock while audio runs,
 * and otherwise they advance by the difference between source stamps, counted on from offset_.
 */
#include "server/stream/publish_clock.h"

#include "platform/system/clock.h"

namespace vxm {

namespace {

// -1 and -2 both mean "not set yet".
bool Unset(uint32_t value) { return value == 0xFFFFFFFF || value == 0xFFFFFFFE; }

}  // namespace

PublishClock::PublishClock(StreamBufferClock clock) : clock_(clock != nullptr ? clock : &timeGetTime) {}

uint32_t PublishClock::Now(uint32_t stamp) {
  std::lock_guard<std::mutex> hold(lock_);
  return NowLocked(stamp);
}

uint32_t PublishClock::NowLocked(uint32_t stamp) {
  if (baseStamp_ != kUnset) return baseStamp_ + ((Clock() - baseRealTime_) & 0x7FFFFFFF);
  if (Unset(offset_)) offset_ = stamp;
  if (Unset(firstStamp_)) firstStamp_ = stamp;
  return stamp - firstStamp_ + offset_;
}

void PublishClock::SetTime(uint32_t stamp) {
  std::lock_guard<std::mutex> hold(lock_);
  if (stamp != kUnset) {
    baseRealTime_ = Clock();
    baseStamp_ = stamp;
    return;
  }
  // Must run while the audio base is still set: with base 1000 taken 40 ms ago it stores 1040, and
  // the next source stamp, whatever its value, yields 1040.
  offset_ = NowLocked(Clock());
  firstStamp_ = kUnset;
  baseStamp_ = kUnset;
}

void PublishClock::Reset() {
  std::lock_guard<std::mutex> hold(lock_);
  baseStamp_ = baseRealTime_ = offset_ = firstStamp_ = kUnset;
}

}  // namespace vxm
