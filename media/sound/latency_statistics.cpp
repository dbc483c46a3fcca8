/*
 * Derives a playback delay from how unevenly stream data arrives. Record keeps the smallest and
 * largest lateness in the current window of a ring, and Target combines the spread of all windows.
 */
#include "media/sound/latency_statistics.h"

#include <cmath>
#include <limits>

namespace vxm {

void LatencyStatistics::Reset() {
  index_ = 0;
  accumulated_ = 0;
  for (int i = 0; i < kWindows; ++i) {
    smallest_[i] = std::numeric_limits<double>::infinity();
    largest_[i] = 0;
  }
}

void LatencyStatistics::RestartWindow() {
  accumulated_ = 0;
  smallest_[index_] = std::numeric_limits<double>::infinity();
  largest_[index_] = 0;
}

void LatencyStatistics::Record(uint32_t timestamp, uint32_t durationMs, uint32_t now) {
  double lateness = double(now) - double(timestamp);
  if (lateness < smallest_[index_]) smallest_[index_] = lateness;
  if (lateness > largest_[index_]) largest_[index_] = lateness;
  accumulated_ += int32_t(durationMs);
  // Windows close by the media time received, not by the clock; moving on overwrites the oldest
  // window.
  if (accumulated_ > kWindowLength) {
    index_ = (index_ + 1) % kWindows;
    RestartWindow();
  }
}

double LatencyStatistics::Jitter(int window) const {
  // An infinite minimum marks a window without arrivals.
  if (std::isinf(smallest_[window])) return kFloor;
  double jitter = largest_[window] - smallest_[window];
  return jitter < kFloor ? kFloor : jitter;
}

int32_t LatencyStatistics::Target() const {
  // Weights run 1, 2, 3, 5, 8 and onward from the oldest window to the current one.
  double sum = 0, weights = 0, a = 1, b = 1;
  for (int k = 0; k < kWindows; ++k) {
    int window = (index_ + 1 + k) % kWindows;
    double weight = k == 0 ? 1 : b;
    if (k > 0) {
      double next = a + b;
      a = b;
      b = next;
    } else {
      b = 2;
    }
    sum += weight * Jitter(window);
    weights += weight;
  }
  double mean = sum / weights;
  double current = Jitter(index_);
  // A current window worse than the mean sets the target at once.
  double target = mean > current ? mean : current;
  if (target > kCap) target = kCap;
  return int32_t(target);
}

}  // namespace vxm
