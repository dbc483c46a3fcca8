// Extents of a text field in script pixels: a value in layout units taken as
// a vector along x (or y), mapped back to the field's twips for device-font
// fields, and measured.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

class EditText;

// The vector (value, 0), or (0, value) when vertical, in the field's twips.
SPoint ExtentVector(const EditText& field, int32_t value, bool vertical);
// Its integer length / 20, truncated toward zero.
int32_t ExtentPixels(const EditText& field, int32_t value, bool vertical);
// Its length as a float x 0.05.
double ExtentPixelsFloat(const EditText& field, int32_t value, bool vertical);

}  // namespace vxm
