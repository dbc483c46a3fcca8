// Arrival-jitter statistics of a live stream: 16 windows of 10 s, weighted
// toward the newest, give the latency target (80 ms floor, 3000 ms cap).
#pragma once

#include <cstdint>

namespace vxm {

class LatencyStatistics {
 public:
  static constexpr int kWindows = 16;
  static constexpr int32_t kWindowLength = 10000;
  static constexpr int32_t kFloor = 80;
  static constexpr int32_t kCap = 3000;

  LatencyStatistics() { Reset(); }
  void Reset();
  // An arrival with time stamp t (ms) and duration d (ms) seen at now.
  void Record(uint32_t timestamp, uint32_t durationMs, uint32_t now);
  void RestartWindow();
  int32_t Target() const;
  int index() const { return index_; }

 private:
  double Jitter(int window) const;

  int index_ = 0;
  int32_t accumulated_ = 0;
  double smallest_[kWindows];
  double largest_[kWindows];
};

}  // namespace vxm
