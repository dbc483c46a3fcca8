// The one-bit mask that device text is drawn into for plain-memory (32-bit
// with alpha) surfaces: drawn white on black without smoothing, then every
// set bit composed into the surface as an opaque pixel of one colour.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/geometry.h"
#include "platform/fonts/device_text_dc.h"

namespace vxm {

class DeviceTextMask {
 public:
  static constexpr int32_t kMaxSide = 2880;

  // Makes the mask cover pixels up to (x2, y2): kept when it already does
  // or when both sides are kMaxSide already; else remade 1.5 times as big
  // (the width a multiple of 32), each side at most kMaxSide. False when
  // no mask could be made.
  bool Ensure(int32_t x2, int32_t y2);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // The mask as a one-bit device-text target.
  DeviceTextTarget Target();
  // Clears (x1, y1)-(x2 + 1, y2 + 1) to black (bits 0).
  void Clear(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Writes every set bit of (x1, y1)-(x2 + 1, y2 + 1), cut to clip and to
  // both surfaces, into a 32-bit target as the opaque colour 0xRRGGBB.
  void Compose(const DeviceTextTarget& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SRect& clip,
               uint32_t rgb) const;

 private:
  std::vector<uint8_t> bits_;
  int32_t width_ = 0, height_ = 0, rowBytes_ = 0;
};

// The mask shared by all device-text painters (window thread only).
DeviceTextMask& SharedDeviceTextMask();

}  // namespace vxm
