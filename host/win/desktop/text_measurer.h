// Measuring dialog text in pixels: the average character width and the
// width of a UTF-8 text, with the dialogs' font. A failed measurement gives
// 1, never 0, so that callers can divide by it.
#pragma once

#include <cstdint>

namespace vxm {

class DeviceFont;

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual int32_t AverageCharWidth() = 0;
  // 0 for an empty text.
  virtual int32_t TextWidth(const char* utf8) = 0;
};

// The measurer of the dialogs: an installed sans-serif face at the given
// pixel height (the device-font layer).
class DeviceFontMeasurer : public TextMeasurer {
 public:
  explicit DeviceFontMeasurer(int32_t pixelHeight = 13);
  ~DeviceFontMeasurer() override;
  DeviceFontMeasurer(const DeviceFontMeasurer&) = delete;
  DeviceFontMeasurer& operator=(const DeviceFontMeasurer&) = delete;

  bool valid() const { return font_ != nullptr; }
  int32_t AverageCharWidth() override;
  int32_t TextWidth(const char* utf8) override;

 private:
  DeviceFont* font_ = nullptr;
};

}  // namespace vxm
