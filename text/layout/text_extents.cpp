/*
 * Turns a length in layout units into script pixels: both measuring functions go through
 * ExtentVector, which maps the value back with fromDevice for device fonts only, and then scale
 * its length by a twentieth.
 */
#include "text/layout/text_extents.h"

#include "core/base/matrix.h"
#include "text/fields/edit_text.h"

namespace vxm {

SPoint ExtentVector(const EditText& field, int32_t value, bool vertical) {
  SPoint v = vertical ? SPoint{0, value} : SPoint{value, 0};
  if ((field.flags & kEditEmbedFonts) == 0) {
    SPoint mapped;
    // A delta transform leaves out the translation, which a length must not pick up.
    SMatrix::DeltaTransformPoint(field.fromDevice, v, &mapped);
    v = mapped;
  }
  return v;
}

int32_t ExtentPixels(const EditText& field, int32_t value, bool vertical) {
  return FastVectorLength(ExtentVector(field, value, vertical)) / 20;
}

double ExtentPixelsFloat(const EditText& field, int32_t value, bool vertical) {
  const SPoint v = ExtentVector(field, value, vertical);
  return static_cast<float>(FloatVectorLength(static_cast<float>(v.x), static_cast<float>(v.y))) * 0.05;
}

}  // namespace vxm
