// One run of text drawn with a device font description: the font is made
// for the run at the device size (and widened or narrowed by a width
// factor), selected into the device context, drawn with the given advances
// in the colour, and freed.
#pragma once

#include <cstdint>

#include "platform/fonts/device_font.h"
#include "platform/fonts/device_text_dc.h"

namespace vxm {

// size: em height in pixels; xScale: width factor in 16.16 (65536 = the
// face's own width); (x, y): pen start on the baseline; advances: pixels
// per character. False when no font could be made.
bool DrawTextWithLogFont(DeviceFontDesc* desc, DeviceTextDc* dc, int32_t size, int32_t xScale, int32_t x, int32_t y,
                         uint32_t rgb, const uint16_t* codes, int count, const int32_t* advances);

}  // namespace vxm
