/*
 * Converts pixels one at a time by adding three table words and clamping the lanes of the sum.
 * Templates over the sample type hold the loops, and the exported functions pick the type, pixel
 * size and alpha handling. Each path that builds a Planes checks HasPicture first, because the
 * plane reads and the edge clamps count on non-null planes and a size above 0. Picture converters
 * stop at the smaller of the two sizes, while row and pixel converters clamp their positions to
 * the nearest edge.
 */
#include "media/video/yuv_to_rgb.h"

#include "media/codec/cpu_features.h"
#include "media/video/yuv_tables.h"

namespace vxm {

namespace {

// The three table entries of a pixel add up without carries between the
// lanes: each lane holds its channel + 512.
inline int ClampLane(uint32_t lane) {
  // With L in 0..255 and the widest chroma term, blue, in -226..225, a lane stays within 286..992
  // and so fits its 10 bits. A lane of 767 gives 255; one of 333 gives -179 and is clamped to 0.
  const int value = int(lane & 0x3FF) - 512;
  return value < 0 ? 0 : value > 255 ? 255 : value;
}

template <typename Sample>
struct Planes {
  const Sample* y;
  const Sample* u;
  const Sample* v;
  // Alpha is read as bytes whatever Sample is, and at full resolution like luma.
  const uint8_t* a;
  int32_t lumaStride, chromaStride, alphaStride;

  explicit Planes(const YuvPlanesView& view)
      : y(static_cast<const Sample*>(view.planes[0])),
        u(static_cast<const Sample*>(view.planes[1])),
        v(static_cast<const Sample*>(view.planes[2])),
        a(static_cast<const uint8_t*>(view.planes[3])),
        lumaStride(view.lumaStride),
        chromaStride(view.chromaStride),
        alphaStride(view.alphaStride) {}

  uint32_t Argb(const uint32_t* tables, int column, int row) const {
    // Pixel (5, 3) takes luma from row 3, column 5 and chroma from row 1, column 2. The row is
    // widened before the multiplication so that the offset is not computed in 32 bits on 64-bit
    // builds.
    const intptr_t c = intptr_t(row / 2) * chromaStride + column / 2;
    // The mask drops the high byte of 16-bit samples, which keeps each index inside its 256-entry
    // table.
    return YuvSampleToArgb(tables, y[intptr_t(row) * lumaStride + column] & 0xFF, u[c] & 0xFF,
                           v[c] & 0xFF);
  }
  uint32_t Argba(const uint32_t* tables, int column, int row) const {
    const intptr_t c = intptr_t(row / 2) * chromaStride + column / 2;
    return YuvaSampleToArgb(tables, y[intptr_t(row) * lumaStride + column] & 0xFF, u[c] & 0xFF,
                            v[c] & 0xFF, a[intptr_t(row) * alphaStride + column]);
  }
};

inline void Store24(uint8_t* out, uint32_t argb) {
  // Written byte by byte, the order in memory is blue, green, red on any machine.
  out[0] = uint8_t(argb);
  out[1] = uint8_t(argb >> 8);
  out[2] = uint8_t(argb >> 16);
}

inline void Store32(uint8_t* out, uint32_t argb) {
  Store24(out, argb);
  out[3] = uint8_t(argb >> 24);
}

template <typename Sample, bool kAlpha, int kBytesPerPixel>
void ConvertPicture(const YuvPlanesView& view, const RgbPicture& out) {
  if (!view.HasPicture() || out.pixels == nullptr) return;
  const Planes<Sample> p(view);
  const int width = out.width < view.width ? out.width : view.width;
  const int height = out.height < view.height ? out.height : view.height;
  for (int row = 0; row < height; ++row) {
    uint8_t* line = out.Row(row);
    for (int column = 0; column < width; ++column) {
      // Argba reads the alpha plane unchecked, so an instance with kAlpha may only be called once
      // planes[3] is known to be non-null, as YuvaToArgb32 does.
      const uint32_t argb = kAlpha ? p.Argba(view.tables, column, row) : p.Argb(view.tables, column, row);
      if (kBytesPerPixel == 3) {
        Store24(line + 3 * column, argb);
      } else {
        Store32(line + 4 * column, argb);
      }
    }
  }
}

// The limit must be above 0; a limit of 0 would turn position 0 into -1.
inline int ClampTo(int value, int limit) { return value < 0 ? 0 : value >= limit ? limit - 1 : value; }

template <typename Sample>
void ConvertRow(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count, uint32_t* out) {
  if (count <= 0) return;
  if (!view.HasPicture()) {
    for (int32_t i = 0; i < count; ++i) out[i] = 0xFF000000u;
    return;
  }
  const Planes<Sample> p(view);
  const int row = ClampTo(y >> 16, view.height);
  // Only the whole part of x counts, and the source advances one column per output pixel. With
  // width 4, x = 0x28000 (2.5) and count 4, the columns read are 2, 3, 3, 3.
  const int first = x >> 16;
  for (int32_t i = 0; i < count; ++i) out[i] = p.Argb(view.tables, ClampTo(first + i, view.width), row);
}

template <typename Sample>
uint32_t ConvertPixel(const YuvPlanesView& view, int32_t x, int32_t y) {
  if (!view.HasPicture()) return 0xFF000000u;
  const Planes<Sample> p(view);
  return p.Argb(view.tables, ClampTo(x >> 16, view.width), ClampTo(y >> 16, view.height));
}

template <typename Sample>
void ConvertRow16(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count, uint16_t* out,
                  int format) {
  if (count <= 0) return;
  if (!view.HasPicture()) {
    // 0 is black in both 16-bit layouts, the counterpart of the opaque black that ConvertRow
    // writes.
    for (int32_t i = 0; i < count; ++i) out[i] = 0;
    return;
  }
  const Planes<Sample> p(view);
  const int row = ClampTo(y >> 16, view.height);
  const int first = x >> 16;
  for (int32_t i = 0; i < count; ++i)
    out[i] = ArgbTo16(p.Argb(view.tables, ClampTo(first + i, view.width), row), format);
}

template <typename Sample>
uint16_t ConvertPixel16(const YuvPlanesView& view, int32_t x, int32_t y, int format) {
  if (!view.HasPicture()) return 0;
  return ArgbTo16(ConvertPixel<Sample>(view, x, y), format);
}

}  // namespace

uint32_t YuvSampleToArgb(const uint32_t* tables, int y, int u, int v) {
  // The word sum adds all three channels at once. For y = 235, u = v = 128 each lane is 255 + 256
  // + 256 = 767, which comes out as 0xFFFFFFFF.
  const uint32_t sum = tables[kYuvLumaTable + y] + tables[kYuvVTable + v] + tables[kYuvUTable + u];
  return 0xFF000000u | uint32_t(ClampLane(sum >> 22)) << 16 | uint32_t(ClampLane(sum >> 12)) << 8 |
         uint32_t(ClampLane(sum >> 2));
}

uint32_t YuvaSampleToArgb(const uint32_t* tables, int y, int u, int v, int alpha) {
  if (alpha == 0) return 0;
  const uint32_t argb = YuvSampleToArgb(tables, y, u, v);
  // Channels are cut off at alpha, not multiplied by it, so none exceeds alpha in the
  // premultiplied result: white at alpha 0x80 becomes 0x80808080.
  auto limit = [alpha](uint32_t channel) { return channel > uint32_t(alpha) ? uint32_t(alpha) : channel; };
  return uint32_t(alpha) << 24 | limit((argb >> 16) & 0xFF) << 16 | limit((argb >> 8) & 0xFF) << 8 |
         limit(argb & 0xFF);
}

uint16_t ArgbTo16(uint32_t argb, int format) {
  // Each channel keeps its top five bits and alpha is dropped. 0xFFFF8040 gives 31, 16 and 8,
  // packed as 0x7E08 for format 4 and 0xFC08 otherwise.
  const uint32_t r = (argb >> 19) & 31, g = (argb >> 11) & 31, b = (argb >> 3) & 31;
  if (format == 4) return uint16_t(r << 10 | g << 5 | b);
  return uint16_t(r << 11 | g << 6 | b);
}

void YuvToRgb24(const YuvPlanesView& view, const RgbPicture& out) {
  ConvertPicture<uint16_t, false, 3>(view, out);
}
void YuvToRgb32(const YuvPlanesView& view, const RgbPicture& out) {
  ConvertPicture<uint16_t, false, 4>(view, out);
}
void YuvToRgb24Bytes(const YuvPlanesView& view, const RgbPicture& out) {
  ConvertPicture<uint8_t, false, 3>(view, out);
}
void YuvToRgb32Bytes(const YuvPlanesView& view, const RgbPicture& out) {
  ConvertPicture<uint8_t, false, 4>(view, out);
}
void YuvaToArgb32(const YuvPlanesView& view, const RgbPicture& out) {
  // Without an alpha plane the picture is converted as opaque, with 0xFF in every alpha byte.
  if (view.planes[3] == nullptr) return YuvToRgb32Bytes(view, out);
  ConvertPicture<uint8_t, true, 4>(view, out);
}

void YuvRowToArgb(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count, uint32_t* out) {
  ConvertRow<uint16_t>(view, x, y, count, out);
}
void YuvRowToArgbBytes(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count,
                       uint32_t* out) {
  ConvertRow<uint8_t>(view, x, y, count, out);
}
uint32_t YuvPixelToArgb(const YuvPlanesView& view, int32_t x, int32_t y) {
  return ConvertPixel<uint16_t>(view, x, y);
}
uint32_t YuvPixelToArgbBytes(const YuvPlanesView& view, int32_t x, int32_t y) {
  return ConvertPixel<uint8_t>(view, x, y);
}
void YuvRowTo16(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count, uint16_t* out,
                int format) {
  ConvertRow16<uint16_t>(view, x, y, count, out, format);
}
void YuvRowTo16Bytes(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count,
                     uint16_t* out, int format) {
  ConvertRow16<uint8_t>(view, x, y, count, out, format);
}
uint16_t YuvPixelTo16(const YuvPlanesView& view, int32_t x, int32_t y, int format) {
  return ConvertPixel16<uint16_t>(view, x, y, format);
}
uint16_t YuvPixelTo16Bytes(const YuvPlanesView& view, int32_t x, int32_t y, int format) {
  return ConvertPixel16<uint8_t>(view, x, y, format);
}

const YuvKernels& SelectYuvKernels() {
  // The static is initialised once, even with concurrent first callers, so the processor is asked
  // a single time. Both sets share their signatures and results, and callers need not know which
  // one they got.
  static const YuvKernels kernels = Sse2Usable()
      ? YuvKernels{YuvToRgb32Sse2, YuvToRgb32BytesSse2, YuvRowToArgbSse2, YuvRowToArgbBytesSse2}
      : YuvKernels{YuvToRgb32, YuvToRgb32Bytes, YuvRowToArgb, YuvRowToArgbBytes};
  return kernels;
}

}  // namespace vxm
