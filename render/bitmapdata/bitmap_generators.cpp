/*
 * Fills a rectangle with repeatable noise, or replaces its pixels in a scattered order. Noise and
 * the Perlin tables draw from MinStdNext after NoiseSeed has brought the seed into range, and each
 * draw advances the seed, so the order of draws is part of the result. PerlinNoise builds its
 * tables once per call, sums octaves of PerlinNoise2 for each pixel and packs the clamped sums.
 * PixelDissolve makes no draws: it steps a shift register whose state names a pixel, and returns
 * that state so a later call can carry on.
 */
#include "render/bitmapdata/bitmap_generators.h"

#include <cmath>
#include <cstring>

#include "render/bitmapdata/bitmap_data.h"
#include "render/bitmapdata/bitmap_region_ops.h"
#include "render/filters/filter_pixels.h"
#include "render/pixels/pixel_conversions.h"
#include "render/raster/raster_memory.h"

namespace vxm {
namespace {

bool UsableRect(const BitmapData& bitmap, const SRect& rect, SRect* out) {
  SRect::Intersect(rect, bitmap.Bounds(), out);
  return !out->IsEmpty() && out->Width() > 0 && out->Height() > 0;
}

// Tap masks of maximal-length Galois registers by width.
constexpr uint32_t kDissolveTaps[33] = {
    0,         0,         0x3,       0x6,       0xC,       0x14,      0x30,      0x60,      0xB8,
    0x110,     0x240,     0x500,     0xCA0,     0x1B00,    0x3500,    0x6000,    0xB400,    0x12000,
    0x20400,   0x72000,   0x90000,   0x140000,  0x300000,  0x420000,  0xD80000,  0x1200000, 0x3880000,
    0x7200000, 0x9000000, 0x14000000, 0x32800000, 0x48000000, 0xA3000000,
};

// Counts the bits needed to write value, not its ones: 5 (binary 101) gives 3, and 0 gives 0.
int BitCount(uint32_t value) {
  int n = 0;
  while (value != 0) {
    ++n;
    value >>= 1;
  }
  return n;
}

}  // namespace

int32_t MinStdNext(int32_t seed) {
  // Splitting the seed by 127773 keeps the products within 32 bits: 16807 x 127773 + 2836 is 2^31
  // - 1, so each whole 127773 in the seed is worth -2836. Seed 127773 gives 0 - 2836, which the
  // modulus lifts to 2147480811.
  const int32_t q = seed / 127773, r = seed % 127773;
  int32_t next = 16807 * r - 2836 * q;
  if (next <= 0) next += 0x7FFFFFFF;
  return next;
}

// The ends are kept out because from 0 or 0x7FFFFFFF MinStdNext would return 0x7FFFFFFF for ever.
// The remainder of a negative seed is zero or negative, so -5 becomes 6, and 0 becomes 1.
int32_t NoiseSeed(int32_t seed) {
  if (seed < 1) return 1 - seed % 0x7FFFFFFE;
  if (seed > 0x7FFFFFFE) return 0x7FFFFFFE;
  return seed;
}

void BitmapData::Noise(const SRect& rect, int32_t seed, int32_t low, int32_t high, int32_t channels, bool grayScale) {
  BitmapData* bitmap = this;
  SRect r;
  if (!bitmap->IsValid() || !UsableRect(*bitmap, rect, &r)) return;
  seed = NoiseSeed(seed);
  low = low < 0 ? 0 : low > 255 ? 255 : low;
  // A high below low is raised to it, so range is at least 1 and the remainder never divides by
  // zero. Low 10 and high 12 give range 3 and the values 10..12.
  high = high < low ? low : high > 255 ? 255 : high;
  const uint32_t range = uint32_t(high - low + 1);
  const bool transparent = bitmap->transparent();
  // Set outside the loops, so a colour that is not selected stays 0 and an unselected alpha stays
  // 255. Draws run red, green, blue, alpha; adding, dropping or reordering one shifts the values
  // of all later pixels.
  uint32_t red = 0, green = 0, blue = 0, alpha = 255;
  auto next = [&] {
    seed = MinStdNext(seed);
    return uint32_t(low) + uint32_t(seed) % range;
  };
  for (int y = r.ymin; y < r.ymax; ++y) {
    uint32_t* row = bitmap->Row(y);
    for (int x = r.xmin; x < r.xmax; ++x) {
      if (grayScale) {
        red = green = blue = next();
      } else {
        if (channels & 1) red = next();
        if (channels & 2) green = next();
        if (channels & 4) blue = next();
      }
      if (transparent && (channels & 8)) alpha = next();
      const uint32_t colour = 0xFF000000u | red << 16 | green << 8 | blue;
      row[x] = transparent ? PremultiplyArgb(colour, alpha) : colour;
    }
  }
}

namespace {

constexpr int kLattice = 256;
constexpr int kTableSize = kLattice + kLattice + 2;
constexpr double kPerlinN = 4096;

struct Gradient {
  double x, y;
};

// The permutation holds 0..255 shuffled and then repeats, so an entry plus a masked coordinate, at
// most 255 + 255 = 510, needs no second mask. Channels share it and differ by their gradient set.
struct PerlinTables {
  int32_t permutation[kTableSize];
  Gradient gradients[4][kTableSize];
};

struct Stitch {
  int32_t width, height, wrapX, wrapY;
};

void PerlinInit(PerlinTables* t, int32_t seed) {
  seed = NoiseSeed(seed);
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < kLattice; ++i) {
      t->permutation[i] = i;
      seed = MinStdNext(seed);
      const double x = double(seed % (kLattice * 2) - kLattice) / kLattice;
      seed = MinStdNext(seed);
      const double y = double(seed % (kLattice * 2) - kLattice) / kLattice;
      const double length = std::sqrt(x * x + y * y);
      t->gradients[k][i] = Gradient{x / length, y / length};  // (0, 0) gives NaN, as the sums expect
    }
  }
  for (int i = kLattice - 1; i > 0; --i) {
    seed = MinStdNext(seed);
    const int j = seed % kLattice;
    const int32_t swap = t->permutation[i];
    t->permutation[i] = t->permutation[j];
    t->permutation[j] = swap;
  }
  // Ascending order matters: the last two entries copied, 256 and 257, were themselves written
  // when i was 0 and 1.
  for (int i = 0; i < kLattice + 2; ++i) {
    t->permutation[kLattice + i] = t->permutation[i];
    for (int k = 0; k < 4; ++k) t->gradients[k][kLattice + i] = t->gradients[k][i];
  }
}

inline double SCurve(double t) { return t * t * (3. - 2. * t); }
inline double Lerp(double t, double a, double b) { return a + t * (b - a); }

// The lattice cell of one coordinate: by rounding t - 0.5 to even.
inline void Cell(double v, int32_t* b0, int32_t* b1, double* r0, double* r1) {
  // For v = 2.25, t - 0.5 is 4097.75, so b0 is 4098, r0 is 0.25 and r1 is -0.75. A whole v such as
  // 3 ties and goes to the even 4098, giving r0 = 1 and r1 = 0; the fade is then 1, so the far
  // corner takes all the weight.
  const double t = v + kPerlinN;
  *b0 = RoundToInt(t - 0.5);
  *b1 = *b0 + 1;
  *r0 = t - *b0;
  *r1 = *r0 - 1.;
}

void PerlinNoise2(const PerlinTables& t, double x, double y, const Stitch* stitch, int n, double* values) {
  int32_t bx0, bx1, by0, by1;
  double rx0, rx1, ry0, ry1;
  Cell(x, &bx0, &bx1, &rx0, &rx1);
  Cell(y, &by0, &by1, &ry0, &ry1);
  if (stitch != nullptr) {
    if (bx0 >= stitch->wrapX) bx0 -= stitch->width;
    if (bx1 >= stitch->wrapX) bx1 -= stitch->width;
    if (by0 >= stitch->wrapY) by0 -= stitch->height;
    if (by1 >= stitch->wrapY) by1 -= stitch->height;
  }
  const int32_t i = t.permutation[bx0 & 255], j = t.permutation[bx1 & 255];
  const int32_t b00 = t.permutation[i + (by0 & 255)], b10 = t.permutation[j + (by0 & 255)];
  const int32_t b01 = t.permutation[i + (by1 & 255)], b11 = t.permutation[j + (by1 & 255)];
  const double sx = SCurve(rx0), sy = SCurve(ry0);
  for (int c = 0; c < n; ++c) {
    const Gradient* g = t.gradients[c];
    double u = rx0 * g[b00].x + ry0 * g[b00].y, v = rx1 * g[b10].x + ry0 * g[b10].y;
    const double a = Lerp(sx, u, v);
    u = rx0 * g[b01].x + ry1 * g[b01].y;
    v = rx1 * g[b11].x + ry1 * g[b11].y;
    const double b = Lerp(sx, u, v);
    values[c] = Lerp(sy, a, b);
  }
}

// The frequency moved to the nearest one that tiles `side` pixels.
double StitchFrequency(double f, int64_t side) {
  // A frequency of 0.034 over 100 pixels spans 3.4 cells: the candidates are 0.03 and 0.04, and
  // 0.03 is nearer by ratio (1.13 against 1.18). When lo is 0 its ratio is infinite, so hi wins
  // and the noise does not go flat.
  if (f == 0) return f;
  const double lo = std::floor(double(side) * f) / double(side);
  const double hi = std::ceil(double(side) * f) / double(side);
  return f / lo < hi / f ? lo : hi;
}

int32_t ClampInt(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

}  // namespace

bool BitmapData::PerlinNoise(const SRect& rect, const PerlinOptions& o) {
  BitmapData* bitmap = this;
  if (!bitmap->IsValid()) return false;
  SRect r;
  if (!UsableRect(*bitmap, rect, &r)) return true;
  double fx = o.baseX != 0 ? 1 / std::fabs(o.baseX) : 0;
  double fy = o.baseY != 0 ? 1 / std::fabs(o.baseY) : 0;
  const bool transparent = bitmap->transparent();
  const bool makeAlpha = transparent && (o.channels & 8);
  int colourChannels = o.grayScale ? 1 : ((o.channels & 1) != 0) + ((o.channels & 2) != 0) + ((o.channels & 4) != 0);
  const int n = colourChannels + (makeAlpha ? 1 : 0);
  const int octaves = ClampInt(o.octaves, 0, 30);
  Stitch start{0, 0, 0, 0};
  const int64_t w = r.Width(), h = r.Height();
  if (o.stitch) {
    fx = StitchFrequency(fx, w);
    fy = StitchFrequency(fy, h);
    start.width = RoundToInt(double(w) * fx);
    start.height = RoundToInt(double(h) * fy);
    start.wrapX = start.width + int32_t(kPerlinN);
    start.wrapY = start.height + int32_t(kPerlinN);
  }
  auto* tables = static_cast<PerlinTables*>(RasterAlloc(sizeof(PerlinTables)));
  if (tables == nullptr) return true;
  PerlinInit(tables, o.seed);
  double sums[4], values[4];
  for (int y = r.ymin; y < r.ymax; ++y) {
    uint32_t* row = bitmap->Row(y);
    for (int x = r.xmin; x < r.xmax; ++x) {
      for (double& s : sums) s = 0;
      double fx1 = fx, fy1 = fy, amplitude = 255;
      Stitch stitch = start;
      for (int k = 0; k < octaves; ++k) {
        const double px = (double(x - r.xmin) + (o.offsetX ? o.offsetX[k] : 0)) * fx1;
        const double py = (double(y - r.ymin) + (o.offsetY ? o.offsetY[k] : 0)) * fy1;
        PerlinNoise2(*tables, px, py, o.stitch ? &stitch : nullptr, n, values);
        for (int c = 0; c < n; ++c) sums[c] += amplitude * (o.fractal ? values[c] : std::fabs(values[c]));
        fx1 *= 2;
        fy1 *= 2;
        amplitude *= 0.5;
        if (o.stitch) {
          stitch.width *= 2;
          stitch.height *= 2;
          // Takes off the extra shift that doubling adds: a tile of 3 cells has wrapX 4099, and 2
          // x 4099 - 4096 is 4102, which is 6 + 4096.
          stitch.wrapX = 2 * stitch.wrapX - int32_t(kPerlinN);
          stitch.wrapY = 2 * stitch.wrapY - int32_t(kPerlinN);
        }
      }
      // Fractal sums are signed and get centred on 127: -255 gives 0, 0 gives 127 and 51 gives
      // 153. The other form has summed magnitudes, so it is rounded as it is.
      int32_t channel[4];
      for (int c = 0; c < n; ++c) {
        // A NaN sum converts to the lowest integer, which the clamps make 0.
        channel[c] = o.fractal ? RoundToInt(sums[c] + 255) >> 1 : RoundToInt(sums[c]);
      }
      int32_t red = 0, green = 0, blue = 0, alpha = 255;
      // Channels are packed without gaps, so the gradient set behind a colour depends on those
      // selected before it: blue alone reads entry 0, but entry 2 after red and green.
      int next = 0;
      if (o.grayScale) {
        red = green = blue = channel[next++];
      } else {
        if (o.channels & 1) red = channel[next++];
        if (o.channels & 2) green = channel[next++];
        if (o.channels & 4) blue = channel[next++];
      }
      if (makeAlpha) alpha = channel[next++];
      alpha = ClampInt(alpha, 0, 255);
      // Colours are cut to alpha, not multiplied by it, which keeps the word a valid premultiplied
      // one: red 180 under alpha 100 becomes 100. Alpha must therefore be clamped first.
      red = ClampInt(red, 0, alpha);
      green = ClampInt(green, 0, alpha);
      blue = ClampInt(blue, 0, alpha);
      row[x] = uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
    }
  }
  RasterFree(tables);
  return true;
}

int32_t BitmapData::PixelDissolve(BitmapData* source, const SRect& sourceRect, const SPoint& destPoint, int32_t seed,
                                  uint32_t numPixels, uint32_t fillColour) {
  BitmapData* dest = this;
  SRect s, d;
  if (source == nullptr || !ClipBitmapPair(*source, *dest, sourceRect, destPoint, &s, &d))
    return seed;
  if (!dest->transparent()) fillColour |= 0xFF000000u;
  const uint32_t width = uint32_t(d.Width()), height = uint32_t(d.Height());
  // Bits for a column and for a row: 100 x 50 needs 7 + 6, so the register has 8191 states, of
  // which 4999 fall inside the rectangle. A side of one pixel needs 0 bits and ends the call with
  // the seed unchanged.
  const int bw = BitCount(width - 1), bh = BitCount(height - 1);
  if (bw == 0 || bh == 0) return seed;
  const uint32_t taps = kDissolveTaps[bw + bh];
  const uint32_t mask = (uint32_t(1) << bw) - 1;
  const bool fill = source == dest;
  // Pixels come from the source in the destination's format: a
  // premultiplied word is its colour over black once alpha is forced.
  const uint32_t forcedAlpha = dest->transparent() ? 0 : 0xFF000000u;
  auto pixelAt = [&](uint32_t x, uint32_t y) { return source->Row(s.ymin + int(y))[s.xmin + int(x)] | forcedAlpha; };
  auto process = [&](uint32_t x, uint32_t y) {
    dest->Row(d.ymin + int(y))[d.xmin + int(x)] = fill ? fillColour : pixelAt(x, y);
  };
  // The register never reaches 0, so the corner that state would name is done here, on each call
  // and outside the count. A 4 x 4 rectangle with seed 0 starts at state 12 and goes on to 6, 3
  // and 13: pixels (0, 3), (2, 1), (3, 0) and (1, 3).
  process(0, 0);
  uint32_t state = seed != 0 ? uint32_t(seed) : taps;
  // The register has 2^(bw + bh) - 1 states; more steps revisit pixels
  // already replaced, so the walk stops after one full period.
  const uint64_t period = (uint64_t(1) << (bw + bh)) - 1;
  uint64_t steps = 0;
  uint32_t count = 0;
  while (count < numPixels && steps < period) {
    const uint32_t x = state & mask, y = state >> bw;
    if (x < width && y < height) {
      process(x, y);
      ++count;
    }
    state = (state & 1) ? (state >> 1) ^ taps : state >> 1;
    ++steps;
  }
  dest->NotifyUsers(RectAtPoint(sourceRect, destPoint));
  return int32_t(state);
}

}  // namespace vxm
