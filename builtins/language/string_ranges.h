// The index clamping of String.slice, substring and substr.
#pragma once

#include <cstdint>

namespace vxm {

struct StringRange {
  int64_t start = 0;
  int64_t end = 0;
};

// Negative indices count from the end; both end up in 0..length, end >= start.
StringRange ClampSliceRange(int64_t start, int64_t end, int64_t length);
// Indices below 0 become 0 and ends past the length the length; a start at or
// past the length empties the range; a start above the end swaps the two.
StringRange ClampSubstringRange(int64_t start, int64_t end, int64_t length);

}  // namespace vxm
