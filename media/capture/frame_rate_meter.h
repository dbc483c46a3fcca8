// Intervals of recent events (captured frames, shown frames, sent bytes),
// newest first, kept for about one second's worth at a given rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace vxm {

class FrameRateMeter {
 public:
  // Adds {now - last, value} and trims the list to the newest fps samples
  // once a non-zero value is among them.
  void Record(uint32_t value, double fps, uint32_t now);
  // Whether a frame due at fps may be taken now: a short interval passes
  // when the average over the list still meets the rate. Records it (and
  // stores now in *time) when it does.
  bool ShouldCapture(double fps, uint32_t* time, uint32_t now);
  // Events (with a non-zero value) and values per second; 0 without time.
  void GetRates(double* countRate, double* valueRate) const;
  void Clear();

  int samples() const { return int(samples_.size()); }

 private:
  struct Sample {
    uint32_t interval;
    uint32_t value;
  };
  std::deque<Sample> samples_;
  uint32_t lastClock_ = 0;
};

}  // namespace vxm
