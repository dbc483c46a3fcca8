// The constant built-in cutoff table that the anti-aliasing settings import.
#pragma once

#include <cstdint>

namespace vxm {

struct BuiltinAaRecord {
  float sizePoints;  // the table ends at the first size not above 0
  uint32_t colorType;
  float outsideCutoff;
  float insideCutoff;
  float rampExponent;
};

struct BuiltinAaRow {
  const BuiltinAaRecord* records;
  const char* name;  // the rows end at the first null name
  uint32_t style;
};

const BuiltinAaRow* BuiltinAaRows();

// Points to pixels.
constexpr float kAaPointsToPixels = 1.3333334f;

}  // namespace vxm
