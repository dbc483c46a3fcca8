/*
 * Turns the collector's raw counters into a short text report and can write it to gcstats.txt.
 * Tick counts are scaled by the clock frequency, and the figures are clamped to fit the int that
 * each %d expects.
 */
#include "core/base/gc_stats_report.h"

#include <cstdint>

#include "core/base/string_buffer.h"
#include "platform/system/clock.h"
#include "platform/system/file_io.h"

namespace vxm {
namespace {

int ClampToInt(uint64_t value) { return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(value); }

int ClampToInt(double value) {
  // The negated test also catches NaN, which must not reach the cast.
  if (!(value > 0.0)) return 0;
  if (value >= 2147483647.0) return 0x7FFFFFFF;
  return static_cast<int>(value);  // truncates toward zero
}

// Multiplies without wrapping: a product beyond 64 bits saturates.
uint64_t SaturatingMul(uint64_t a, uint64_t b) {
  // Dividing first detects the overflow before it can happen.
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

}  // namespace

void FormatGcStats(const GarbageCollector::Stats& stats, uint64_t frequency, StringBuffer* out) {
  // A zero frequency reports 0 rather than dividing by it.
  uint64_t pauseMs = frequency != 0 ? SaturatingMul(stats.longestPause, 1000) / frequency : 0;
  double markMicros =
      frequency != 0 ? static_cast<double>(stats.markTicks) * 1000000.0 / static_cast<double>(frequency) : 0.0;
  // Bytes per microsecond equal millions of bytes per second: 2000000 bytes in 1000 microseconds
  // give 2000 mb/s.
  double markRate = markMicros > 0.0 ? static_cast<double>(stats.bytesScanned) / markMicros : 0.0;
  uint64_t averageSize = stats.rangesScanned != 0 ? stats.bytesScanned / stats.rangesScanned : 0;

  out->AppendFormat("GC Pause (%s): %d millis\n", stats.longestPausePhase == 1 ? "sweep" : "mark",
                    ClampToInt(pauseMs));
  out->AppendFormat("Mark rate: %d mb/s\n", ClampToInt(markRate));
  out->AppendFormat("Average item size: %d bytes\n", ClampToInt(averageSize));
  out->AppendFormat("Items marked: %d\n", ClampToInt(uint64_t(stats.rangesScanned)));
  out->AppendFormat("Marking increments: %d\n", ClampToInt(uint64_t(stats.markSteps)));
  out->AppendFormat("Sweeps: %d\n", ClampToInt(uint64_t(stats.sweeps)));
}

void DumpGcStats(const GarbageCollector& gc) {
  FileHandle file;
  // If the file can't be opened, no report is made.
  if (!FileOpen(&file, "gcstats.txt", kFileReadWriteCreateAlways)) return;
  StringBuffer text;
  FormatGcStats(gc.stats(), PerformanceFrequency(), &text);
  if (text.Data() != nullptr && text.Length() != 0) FileWrite(file, text.Data(), text.Length());
  FileClose(file);
}

}  // namespace vxm
