/*
 * Holds a bitmap of one bit per pixel, the leftmost pixel of a byte in its highest bit, and turns
 * its set bits into opaque 32-bit pixels. A drawing step calls Ensure, Clear, draws through
 * Target, then calls Compose. Old bits stay until cleared, and a Target is good only until Ensure
 * replaces the buffer.
 */
#include "text/layout/device_text_mask.h"

#include <algorithm>
#include <new>


namespace vxm {

bool DeviceTextMask::Ensure(int32_t x2, int32_t y2) {
  if (x2 < 0 || y2 < 0) return width_ > 0;
  const bool covers = width_ > 0 && x2 < width_ && y2 < height_;
  if (covers || (width_ >= kMaxSide && height_ >= kMaxSide)) return true;
  // For x2 = 100 this is (150 + 31) / 32 * 32 = 160, so a row is always a whole number of bytes.
  const int64_t w = std::min<int64_t>((int64_t{x2} * 3 / 2 + 31) / 32 * 32, kMaxSide);
  const int64_t h = std::min<int64_t>(int64_t{y2} * 3 / 2, kMaxSide);
  if (w <= 0 || h <= 0) return false;
  // The new buffer is complete before the swap, so a failed allocation leaves the old mask and its
  // sizes intact.
  std::vector<uint8_t> fresh;
  const int64_t rowBytes = w / 8;
  fresh.resize(size_t(rowBytes * h));
  bits_.swap(fresh);
  width_ = int32_t(w), height_ = int32_t(h), rowBytes_ = int32_t(rowBytes);
  return true;
}

DeviceTextTarget DeviceTextMask::Target() {
  DeviceTextTarget t;
  t.bits = bits_.empty() ? nullptr : bits_.data();
  t.rowBytes = rowBytes_;
  t.width = width_;
  t.height = height_;
  t.format = DeviceTextFormat::k1Bit;
  return t;
}

void DeviceTextMask::Clear(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t left = std::max(x1, 0), top = std::max(y1, 0);
  // The far edges are inclusive, and 64-bit sums keep x2 + 1 from overflowing at INT32_MAX.
  const int64_t right = std::min(int64_t{x2} + 1, int64_t{width_}), bottom = std::min(int64_t{y2} + 1, int64_t{height_});
  for (int64_t y = top; y < bottom; ++y) {
    uint8_t* row = bits_.data() + int64_t{y} * rowBytes_;
    // Bits go one by one so that neighbours in the same byte survive: x = 10 clears 0x20 in byte
    // 1.
    for (int64_t x = left; x < right; ++x) row[x >> 3] = uint8_t(row[x >> 3] & ~(0x80 >> (x & 7)));
  }
}

void DeviceTextMask::Compose(const DeviceTextTarget& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             const SRect& clip, uint32_t rgb) const {
  const bool wide = target.format == DeviceTextFormat::k32 || target.format == DeviceTextFormat::k32Premultiplied;
  if (target.bits == nullptr || !wide || target.rowBytes < int64_t{target.width} * 4 || bits_.empty()) return;
  int64_t left = std::max<int64_t>(x1, 0), top = std::max<int64_t>(y1, 0);
  int64_t right = std::min<int64_t>({int64_t{x2} + 1, width_, target.width});
  int64_t bottom = std::min<int64_t>({int64_t{y2} + 1, height_, target.height});
  if (!clip.IsEmpty()) {
    left = std::max<int64_t>(left, clip.xmin), right = std::min<int64_t>(right, clip.xmax);
    top = std::max<int64_t>(top, clip.ymin), bottom = std::min<int64_t>(bottom, clip.ymax);
  }
  const uint32_t pixel = 0xFF000000u | (rgb & 0xFFFFFF);
  for (int64_t y = top; y < bottom; ++y) {
    const uint8_t* row = bits_.data() + y * rowBytes_;
    // In a bottom-up target of height 100, mask row 0 lands in memory row 99.
    const int64_t targetRow = target.bottomUp ? target.height - 1 - y : y;
    uint8_t* out = target.bits + targetRow * target.rowBytes;
    for (int64_t x = left; x < right;) {
      const uint8_t byte = row[x >> 3];
      // Skipping needs x at a byte boundary; it may step past right, which simply ends the loop.
      if (byte == 0 && (x & 7) == 0) {  // eight clear pixels at once
        x += 8;
        continue;
      }
      if (byte & (0x80 >> (x & 7))) {
        uint8_t* p = out + x * 4;
        // Bytes are written lowest first on any host: rgb 0x112233 is stored as 33 22 11 FF.
        p[0] = uint8_t(pixel), p[1] = uint8_t(pixel >> 8), p[2] = uint8_t(pixel >> 16), p[3] = uint8_t(pixel >> 24);
      }
      ++x;
    }
  }
}

DeviceTextMask& SharedDeviceTextMask() {
  static DeviceTextMask mask;
  return mask;
}

}  // namespace vxm
