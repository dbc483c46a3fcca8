// Font linking of device text: UTF-16 text is cut into pieces that the
// selected font covers and pieces drawn with a linked font that has their
// characters. A painter keeps at most 16 linked fonts; a character that no
// installed font has is remembered and drawn with the selected font.
#pragma once

#include <cstdint>

#include "platform/fonts/device_font.h"
#include "platform/fonts/device_text_dc.h"

namespace vxm {

class DeviceFontLinker {
 public:
  static constexpr int kMaxLinkedFonts = 16;

  DeviceFontLinker() = default;
  ~DeviceFontLinker() { Release(); }
  DeviceFontLinker(const DeviceFontLinker&) = delete;
  DeviceFontLinker& operator=(const DeviceFontLinker&) = delete;

  // Frees every linked font.
  void Release();
  int count() const { return count_; }
  uint32_t lastRefused() const { return refused_; }

  // Measures (and with draw, draws through dc at pen x on baseline y) the
  // units piece by piece with the selected font of dc and the linked fonts
  // made from desc (the selected font's description). Returns the width;
  // the tallest piece's height goes to *height when given.
  int32_t Run(DeviceTextDc* dc, const DeviceFontDesc& desc, bool draw, int32_t x, int32_t y, const uint16_t* units,
              int count, int32_t* height);

  // The font that draws the character: the selected one when it covers it,
  // else a linked one (cached, or made now), else the selected one.
  DeviceFont* FontFor(DeviceFont* selected, const DeviceFontDesc& desc, uint32_t code);

 private:
  // The selected or a cached linked font for the character; null when one
  // would have to be made.
  DeviceFont* Known(DeviceFont* selected, uint32_t code) const;

  DeviceFont* fonts_[kMaxLinkedFonts] = {};
  int count_ = 0;
  uint32_t refused_ = 0;
};

}  // namespace vxm
