/*
 * Shifts the pixels of a bitmap by amounts read from a second bitmap, the map: two chosen channels
 * of a map pixel give the horizontal and vertical offset, with 128 meaning none, and the source is
 * sampled there with blending between pixels. MeasureMap finds the largest channel distances in
 * the map and GetFilterRect turns them into the area that may change; Apply calls GetFilterRect
 * itself and walks that area. The distances in maxX and maxY are kept until measured is cleared,
 * as SetMap and CopyFrom do, and hold only for the map pixels and selectors they were taken from.
 */
#include "render/filters/displacement_map_filter.h"

#include <cmath>
#include <cstring>
#include <new>

#include "render/bitmapdata/bitmap_data.h"
#include "render/display/filter_scratch.h"
#include "render/filters/filter_pixels.h"
#include "render/pixels/pixel_conversions.h"
#include "render/pixels/pixel_surface.h"
#include "render/pixels/surface_blit.h"

namespace vxm {
namespace {

// The channel a selector names, from an unpremultiplied map pixel; -1 for
// a selector that names none.
int32_t ChannelOf(uint32_t pixel, int32_t selector) {
  // Selectors are single bits and are not combined: 3 names no channel. Callers take -1 as no
  // shift on that axis.
  switch (selector) {
    case 1: return int32_t((pixel >> 16) & 255);
    case 2: return int32_t((pixel >> 8) & 255);
    case 4: return int32_t(pixel & 255);
    case 8: return int32_t(pixel >> 24);
    default: return -1;
  }
}

// trunc(v) kept within 64 bits (NaN 0).
int64_t Truncated(double v) {
  // Converting NaN or an out of range double to an integer is undefined in C++, so both are dealt
  // with before the cast.
  if (std::isnan(v)) return 0;
  if (v > 9.0e18) return int64_t(9.0e18);
  if (v < -9.0e18) return int64_t(-9.0e18);
  return int64_t(std::trunc(v));
}

// Whole pixels the strongest map value can shift by: 128 at scale 20 and s 1 gives 128 * 20 / 256
// = 10. The sign is dropped because a negative scale reaches equally far.
int64_t Growth(int32_t maxChannel, float scale, double s) {
  const int64_t g = Truncated(double(maxChannel) * double(scale) * s / 256.0);
  return g < 0 ? -g : g;
}

// Mixes four neighbours by fractions of 256. At fx = fy = 128 each weight is 64; the cuts can lose
// a little, as fx = fy = 1 leaves weights of 254, 0, 0 and 0.
uint32_t Blend(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy) {
  const uint32_t w00 = ((256 - fy) * (256 - fx)) >> 8, w10 = ((256 - fy) * fx) >> 8;
  const uint32_t w01 = ((256 - fx) * fy) >> 8, w11 = (fy * fx) >> 8;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t c = (((c00 >> shift) & 255) * w00 + ((c10 >> shift) & 255) * w10 + ((c01 >> shift) & 255) * w01 +
                        ((c11 >> shift) & 255) * w11) >> 8;
    out |= (c > 255 ? 255 : c) << shift;
  }
  return out;
}

// n must be above 0. The remainder in C++ takes the sign of v, so -1 with n 10 gives -1 and is
// moved to 9.
int64_t Wrap(int64_t v, int64_t n) {
  v %= n;
  return v < 0 ? v + n : v;
}

int64_t Clamp(int64_t v, int64_t n) { return v < 0 ? 0 : v >= n ? n - 1 : v; }

}  // namespace

DisplacementMapFilter::~DisplacementMapFilter() {
  // Must come before the delete, since SetMap still uses scaledMap_.
  SetMap(nullptr);
  delete scaledMap_;
}

void DisplacementMapFilter::SetMap(BitmapData* map) {
  if (map == map_) return;
  if (map != nullptr) map->AddUser(nullptr);
  BitmapData* old = map_;
  map_ = map;
  // The measured distances and the scaled copy belong to the old map, so neither may outlive the
  // change.
  measured = false;
  if (scaledMap_ != nullptr) scaledMap_->Release();
  if (old != nullptr) old->Release(nullptr);
}

void DisplacementMapFilter::CopyFrom(const DisplacementMapFilter& other) {
  if (&other == this) return;
  mapPoint = other.mapPoint;
  componentX = other.componentX;
  componentY = other.componentY;
  scaleX = other.scaleX;
  scaleY = other.scaleY;
  mode = other.mode;
  color = other.color;
  maxX = other.maxX;
  maxY = other.maxY;
  SetMap(other.map_);
  // SetMap returns early for the same map, but the selectors may have changed, so the measurement
  // is dropped here too. Without a map MeasureMap leaves maxX and maxY alone, and the copied
  // values stay in use.
  measured = false;
}

BitmapFilter* DisplacementMapFilter::Clone() const {
  auto* copy = new DisplacementMapFilter();
  if (copy != nullptr) copy->CopyFrom(*this);
  return copy;
}

bool DisplacementMapFilter::Equals(const BitmapFilter& other) const {
  if (other.GetType() != GetType()) return false;
  const auto& o = static_cast<const DisplacementMapFilter&>(other);
  // Maps are compared by pointer, not by their pixels.
  return o.map_ == map_ && o.mapPoint.x == mapPoint.x && o.mapPoint.y == mapPoint.y && o.componentX == componentX &&
         o.componentY == componentY && o.scaleX == scaleX && o.scaleY == scaleY && o.mode == mode && o.color == color;
}

const char* DisplacementMapFilter::ModeName(int32_t mode) {
  switch (mode) {
    case kWrap: return "wrap";
    case kClamp: return "clamp";
    case kIgnore: return "ignore";
    case kColor: return "color";
    default: return "unknown";
  }
}

int32_t DisplacementMapFilter::ModeFromText(const char* text) {
  if (text == nullptr) return kWrap;
  char lower[8] = {};
  size_t n = 0;
  // At most seven characters are kept, leaving the zero at the end; longer text matches no mode
  // and becomes wrap.
  for (; text[n] != 0 && n < sizeof lower - 1; ++n)
    lower[n] = (text[n] >= 'A' && text[n] <= 'Z') ? char(text[n] - 'A' + 'a') : text[n];
  if (text[n] != 0) return kWrap;
  if (std::strcmp(lower, "clamp") == 0) return kClamp;
  if (std::strcmp(lower, "color") == 0) return kColor;
  if (std::strcmp(lower, "ignore") == 0) return kIgnore;
  return kWrap;
}

void DisplacementMapFilter::MeasureMap() const {
  if (map_ == nullptr) return;
  maxX = maxY = 0;
  if (map_->IsValid()) {
    for (int y = 0; y < map_->height(); ++y)
      for (int x = 0; x < map_->width(); ++x) {
        const uint32_t m = map_->UnstoredValue(map_->Row(y)[x]);
        const int32_t cx = ChannelOf(m, componentX), cy = ChannelOf(m, componentY);
        // Distance from the neutral 128, so at most 128, for a channel of 0; 255 gives 127.
        if (cx >= 0 && std::abs(cx - 128) > maxX) maxX = std::abs(cx - 128);
        if (cy >= 0 && std::abs(cy - 128) > maxY) maxY = std::abs(cy - 128);
      }
  }
  measured = true;
}

void DisplacementMapFilter::GetFilterRect(const SRect* bounds, const SRect* in, SRect* out, int unit,
                                          const double scale[2]) const {
  const SRect input = *in;
  const SRect limit = bounds != nullptr ? *bounds : input;
  *out = input;
  if (input.IsEmpty()) return;
  // Outside colour mode the result is cut to the bounds, so an input that fills them has nothing
  // to grow into and the map need not be measured.
  if (mode != kColor && SRect::NearlyEqual(input, limit, 0)) return;
  if (!measured) MeasureMap();
  const int64_t gx = Growth(maxX, scaleX, scale[0]) * unit, gy = Growth(maxY, scaleY, scale[1]) * unit;
  out->xmin = ClampRectCoordinate(int64_t(input.xmin) - gx);
  out->xmax = ClampRectCoordinate(int64_t(input.xmax) + gx);
  out->ymin = ClampRectCoordinate(int64_t(input.ymin) - gy);
  out->ymax = ClampRectCoordinate(int64_t(input.ymax) + gy);
  if (mode != kColor) SRect::Intersect(limit, *out, out);
}

bool DisplacementMapFilter::Apply(PixelSurface* source, const SRect* sourceRect, PixelSurface* target,
                                  const SRect* targetRect, const SRect* bounds, const double scale[2]) {
  if (source == nullptr || target == nullptr || !IsFilterFormat(source->format) || !IsFilterFormat(target->format))
    return false;
  if (sourceRect->IsEmpty() || targetRect->IsEmpty() || source->bits == nullptr || target->bits == nullptr)
    return true;
  const SRect sourceBounds = bounds != nullptr ? *bounds : SurfaceRect(*source);
  if (sourceBounds.IsEmpty() || sourceBounds.Width() <= 0 || sourceBounds.Height() <= 0) return true;
  const double sx = scale[0], sy = scale[1];
  if (!measured) MeasureMap();
  // Where each output pixel belongs: target = source position + offset.
  SRect affected;
  GetFilterRect(&sourceBounds, sourceRect, &affected, 1, scale);
  if (affected.IsEmpty()) return true;
  const int64_t gl = int64_t(sourceRect->xmin) - affected.xmin, gt = int64_t(sourceRect->ymin) - affected.ymin;
  const int64_t growX = mode == kColor ? Growth(maxX, scaleX, sx) : 0, growY = mode == kColor ? Growth(maxY, scaleY, sy) : 0;
  // Puts the first affected column at targetRect xmin, plus growX in colour mode: there, with
  // source xmin 0, growth 10 and target xmin 5, affected starts at -10, the offset is 25 and
  // output starts at 15.
  const int64_t offsetX = int64_t(targetRect->xmin) + growX - (int64_t(sourceRect->xmin) - gl);
  const int64_t offsetY = int64_t(targetRect->ymin) + growY - (int64_t(sourceRect->ymin) - gt);
  const uint32_t fill = PremultiplyArgb(color | 0xFF000000u, color >> 24);

  // The source is read from a copy when the output lands in it.
  PixelSurface* from = source;
  PixelSurface* copy = nullptr;
  if (source == target) {
    copy = new (std::nothrow) PixelSurface(source->width, source->height, source->format);
    if (copy == nullptr || copy->bits == nullptr) {
      delete copy;
      return false;
    }
    BlitConvert(source, copy, SurfaceRect(*source), {0, 0}, nullptr, nullptr, true, nullptr);
    from = copy;
  }
  const bool opaqueSource = from->format == kFormat32;
  const int64_t W = sourceBounds.Width(), H = sourceBounds.Height();
  auto sourceAt = [&](int64_t x, int64_t y) -> uint32_t {  // bounds-relative
    const int64_t px = x + sourceBounds.xmin, py = y + sourceBounds.ymin;
    // Bounds may reach past the surface; such positions read as transparent.
    if (px < 0 || py < 0 || px >= from->width || py >= from->height) return 0;
    const uint32_t w = reinterpret_cast<const uint32_t*>(PixelAddress(*from, int(px), int(py)))[0];
    return opaqueSource ? w | 0xFF000000u : w;
  };
  auto tap = [&](int64_t x, int64_t y) -> uint32_t {
    switch (mode) {
      case kWrap: return sourceAt(Wrap(x, W), Wrap(y, H));
      case kColor: return x < 0 || y < 0 || x >= W || y >= H ? fill : sourceAt(x, y);
      // Ignore mode comes here too: the loop below has already settled x and y, and the clamp
      // serves the blend neighbours one further on.
      default: return sourceAt(Clamp(x, W), Clamp(y, H));
    }
  };
  // The map at its scale: mw x mh pixels from mapPoint.
  const bool hasMap = map_ != nullptr && map_->IsValid();
  int64_t mw = 0, mh = 0, mx = 0, my = 0;
  if (hasMap) {
    // Nearly rounds up: 101 wide at 1.5 is 151.5 and gives 152, while a whole 150 stays 150.
    mw = Truncated(map_->width() * sx + 0.99);
    mh = Truncated(map_->height() * sy + 0.99);
    mx = Truncated(mapPoint.x * sx);
    my = Truncated(mapPoint.y * sy);
  }
  // At another size the map is read from its scaled copy; one larger than
  // a cache may be is sampled from the map itself instead.
  const PixelSurface* scaled = nullptr;
  if (hasMap && (mw != map_->width() || mh != map_->height()) && mw >= 1 && mh >= 1 &&
      mw <= kBitmapDataMaxSide && mh <= kBitmapDataMaxSide) {
    if (scaledMap_ == nullptr) scaledMap_ = new (std::nothrow) FilterScratch();
    if (scaledMap_ != nullptr) scaled = scaledMap_->Render(map_, int32_t(mw), int32_t(mh), true);
  }
  const bool scaledAlpha = scaled != nullptr && scaled->format == kFormat32Alpha;
  auto mapAt = [&](int64_t x, int64_t y) -> uint32_t {  // map-rectangle-relative
    if (scaled != nullptr) {
      const uint32_t w = reinterpret_cast<const uint32_t*>(PixelAddress(*scaled, int(x), int(y)))[0];
      return scaledAlpha ? UnpremultiplyArgb(w) : w;
    }
    // Picks a map pixel by proportion: for a map 100 wide shown 150 wide, x 149 gives 14900 / 150
    // = 99, the last column.
    const int64_t u = x * map_->width() / (mw > 0 ? mw : 1);
    const int64_t v = y * map_->height() / (mh > 0 ? mh : 1);
    return map_->UnstoredValue(map_->Row(int(v))[u]);
  };
  const int64_t kx = Truncated(double(scaleX) * sx * 256), ky = Truncated(double(scaleY) * sy * 256);
  const bool toOpaque = target->format == kFormat32;
  for (int64_t ty = affected.ymin; ty < affected.ymax; ++ty) {
    const int64_t outY = ty + offsetY;
    if (outY < 0 || outY >= target->height) continue;
    auto* row = reinterpret_cast<uint32_t*>(PixelAddress(*target, 0, int(outY)));
    for (int64_t tx = affected.xmin; tx < affected.xmax; ++tx) {
      const int64_t outX = tx + offsetX;
      if (outX < 0 || outX >= target->width) continue;
      uint32_t value;
      const int64_t qx = tx - sourceBounds.xmin, qy = ty - sourceBounds.ymin;  // bounds-relative
      if (qx < 0 || qy < 0 || qx >= W || qy >= H) {
        // Reached in colour mode alone, as the other modes keep affected within the bounds.
        value = fill;
      } else if (!hasMap || tx < mx || ty < my || tx >= mx + mw || ty >= my + mh) {
        value = sourceAt(qx, qy);
      } else {
        const uint32_t m = mapAt(tx - mx, ty - my);
        const int32_t cx = ChannelOf(m, componentX), cy = ChannelOf(m, componentY);
        // Offsets are in 1/256 pixel. Scale 20 at sx 1 makes kx 5120; a channel of 255 gives 127 *
        // 5120 >> 8 = 2540, which is 9 pixels and 236 / 256.
        const int64_t dx = cx >= 0 ? ((int64_t(cx) - 128) * kx) >> 8 : 0;
        const int64_t dy = cy >= 0 ? ((int64_t(cy) - 128) * ky) >> 8 : 0;
        // The shift rounds down, so the fraction below is not negative: an offset of -20 becomes
        // pixel -1 and fraction 236.
        int64_t x = qx + (dx >> 8), y = qy + (dy >> 8);
        const uint32_t fx = uint32_t(dx & 255), fy = uint32_t(dy & 255);
        if (mode == kIgnore) {
          // Each axis falls back alone to its unshifted position, keeping its fraction.
          if (x < 0 || x >= W) x = qx;
          if (y < 0 || y >= H) y = qy;
        }
        const uint32_t c00 = tap(x, y);
        // With no fraction Blend would return c00 unchanged, so three reads are saved.
        value = fx == 0 && fy == 0 ? c00 : Blend(c00, tap(x + 1, y), tap(x, y + 1), tap(x + 1, y + 1), fx, fy);
      }
      row[outX] = toOpaque ? value | 0xFF000000u : value;  // an opaque target shows the colour over black
    }
  }
  delete copy;
  return true;
}

}  // namespace vxm
