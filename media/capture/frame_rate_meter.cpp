/*
 * Measures event rates from the gaps between timestamps, and paces captures by them.
 */
#include "media/capture/frame_rate_meter.h"

namespace vxm {

void FrameRateMeter::Record(uint32_t value, double fps, uint32_t now) {
  // A clock of 0 means no earlier event, so the first one only sets the start.
  if (lastClock_ != 0) samples_.push_front({now - lastClock_, value});
  lastClock_ = now;
  int count = 0;
  bool sawValue = false;
  for (size_t i = 0; i < samples_.size(); ++i) {
    ++count;
    if (samples_[i].value != 0) sawValue = true;
    // Zero values alone never end the list, so the last real value stays in the average through a
    // pause.
    if (count >= fps && sawValue) {
      samples_.resize(i + 1);
      break;
    }
  }
}

bool FrameRateMeter::ShouldCapture(double fps, uint32_t* time, uint32_t now) {
  if (fps <= 0) return false;
  const double interval = 1000.0 / fps;
  const uint32_t elapsed = now - lastClock_;
  if (elapsed < interval) {
    double sum = elapsed;
    for (const Sample& s : samples_) sum += s.interval;
    // At 20 fps the interval is 50 ms: 33 ms after gaps of 66 and 66 averages 55 and passes, after
    // a single 66 it averages 49.5 and waits.
    if (sum / double(samples_.size() + 1) < interval) return false;
  }
  *time = now;
  Record(1, fps, now);
  return true;
}

void FrameRateMeter::GetRates(double* countRate, double* valueRate) const {
  double total = 0, values = 0, counted = 0;
  for (const Sample& s : samples_) {
    total += s.interval;
    values += s.value;
    if (s.value != 0) ++counted;
  }
  *countRate = total > 0 ? 1000.0 * counted / total : 0;
  *valueRate = values > 0 && total > 0 ? 1000.0 * values / total : 0;
}

void FrameRateMeter::Clear() {
  samples_.clear();
  lastClock_ = 0;
}

}  // namespace vxm
