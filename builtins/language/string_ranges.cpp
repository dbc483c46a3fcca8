#include "builtins/language/string_ranges.h"

#include <utility>

namespace vxm {
namespace {

int64_t ClampSliceIndex(int64_t i, int64_t length) {
  if (i < 0) i = i + length < 0 ? 0 : i + length;
  return i > length ? length : i;
}

}  // namespace

StringRange ClampSliceRange(int64_t start, int64_t end, int64_t length) {
  start = ClampSliceIndex(start, length);
  end = ClampSliceIndex(end, length);
  if (end < start) end = start;
  return {start, end};
}

StringRange ClampSubstringRange(int64_t start, int64_t end, int64_t length) {
  if (end < 0) end = 0;
  if (end >= length) end = length;
  if (start < 0) start = 0;
  if (start >= length) start = end = 0;
  if (start > end) std::swap(start, end);
  return {start, end};
}

}  // namespace vxm
