// The collector's statistics report: six lines about pauses and marking work,
// written to "gcstats.txt" when the administrator asks for it.
#pragma once

#include <cstdint>

#include "core/memory/garbage_collector.h"

namespace vxm {

class StringBuffer;

// Appends the six report lines for stats measured in ticks of frequency.
// Undefined quotients (no marking time, no range, zero frequency) print 0;
// values beyond the int32 range print clamped.
void FormatGcStats(const GarbageCollector::Stats& stats, uint64_t frequency, StringBuffer* out);

// Writes the report of gc to "gcstats.txt" in the current directory,
// replacing the file. Nothing happens when it cannot be opened.
void DumpGcStats(const GarbageCollector& gc);

}  // namespace vxm
