/*
 * Makes a font for a single run, lends it to the device context and puts the context's font and
 * colour back before the font is freed. The caller's description keeps the height and width set
 * here.
 */
#include "platform/fonts/device_text_run.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vxm {

bool DrawTextWithLogFont(DeviceFontDesc* desc, DeviceTextDc* dc, int32_t size, int32_t xScale, int32_t x, int32_t y,
                         uint32_t rgb, const uint16_t* codes, int count, const int32_t* advances) {
  if (desc == nullptr || dc == nullptr) return false;
  desc->height = size > INT32_MIN ? -size : INT32_MAX;
  desc->width = 0;
  if (std::llabs(int64_t{xScale} - 65536) > 128) {
    std::unique_ptr<DeviceFont> natural(DeviceFont::Create(*desc));
    if (natural == nullptr) return false;
    // Rounded 16.16 product: a factor of 98304 (1.5) on an average width of 7 gives 11. The
    // minimum is 1, as 0 would mean natural proportions.
    const int64_t width = (int64_t{xScale} * natural->metrics().averageWidth + 32768) >> 16;
    desc->width = width > 0 ? static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)) : 1;
  }
  std::unique_ptr<DeviceFont> font(DeviceFont::Create(*desc));
  if (font == nullptr) return false;
  DeviceFont* previous = dc->SelectFont(font.get());
  const uint32_t previousColour = dc->SetTextColor(rgb);
  dc->TextOut(x, y, codes, count, advances);
  dc->SetTextColor(previousColour);
  dc->SelectFont(previous);
  return true;
}

}  // namespace vxm
