/*
 * Wraps a DeviceFont so that dialog code can measure UTF-8 text, turning a missing font or a
 * failed measurement into 1.
 */
#include "host/win/desktop/text_measurer.h"

#include <cstring>
#include <vector>

#include "core/base/utf8.h"
#include "platform/fonts/device_font.h"

namespace vxm {

DeviceFontMeasurer::DeviceFontMeasurer(int32_t pixelHeight) {
  DeviceFontDesc desc;
  desc.Init(pixelHeight, "_sans", 0, false);
  // The measurer owns this font and deletes it; a null result is kept and checked on use.
  font_ = DeviceFont::Create(desc);
}

DeviceFontMeasurer::~DeviceFontMeasurer() { delete font_; }

int32_t DeviceFontMeasurer::AverageCharWidth() {
  if (font_ == nullptr || font_->metrics().averageWidth <= 0) return 1;
  return font_->metrics().averageWidth;
}

int32_t DeviceFontMeasurer::TextWidth(const char* utf8) {
  if (font_ == nullptr || utf8 == nullptr) return 1;
  const size_t length = std::strlen(utf8);
  if (length == 0) return 0;
  // UTF-16 never needs more units than UTF-8 has bytes, so this is enough room.
  std::vector<uint16_t> units(length + 1);
  const size_t n = DecodeUtf8ToWide(reinterpret_cast<const uint8_t*>(utf8), length, units.data(), units.size());
  if (n == 0) return 1;
  const int32_t width = font_->MeasureText(units.data(), int(n), nullptr);
  return width > 0 ? width : 1;
}

}  // namespace vxm
