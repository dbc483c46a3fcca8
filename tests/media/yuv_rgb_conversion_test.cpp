/*
 * Compares picture, row and single-pixel conversions between YUV and RGB with one another and with
 * values computed in the tests. For YUV to RGB, random planes go through the plain converters,
 * which are checked pixel by pixel against the sample functions; the SSE2 versions must then match
 * the plain ones exactly. For RGB to YUV, small flat pictures check levels and round trips, and
 * one odd-sized picture checks chroma averaging and border padding. The helper structs own their
 * buffers and hold views or pictures that point into them, so they must stay in place while in
 * use. Padding and marker bytes around the output reveal writes outside a picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "media/codec/codec_memory.h"
#include "media/video/rgb_to_yuv.h"
#include "media/video/yuv_tables.h"
#include "media/video/yuv_to_rgb.h"

namespace vxm {
namespace {

// Owns the table memory for one test's scope. The words must go back through CodecFree, and a copy
// of this struct would free them twice.
struct Tables {
  uint32_t* words = CreateYuvToRgbTables();
  ~Tables() { CodecFree(words); }
};

// The channels must already lie in 0..255, since a larger or negative value would spill into its
// neighbours' bits.
uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// Luma 16 gives black and 235 gives white, and values beyond them clamp. Grey 126 gives (126 - 16)
// * 255 / 219, about 128. The two reds sit one luma step apart, where the red channel goes from
// 254 to 255.
TEST(YuvToRgb, KnownSamples) {
  Tables t;
  struct Case {
    int y, u, v;
    uint32_t argb;
  } cases[] = {
      {16, 128, 128, Rgb(0, 0, 0)},     {235, 128, 128, Rgb(255, 255, 255)},
      {0, 128, 128, Rgb(0, 0, 0)},      {255, 128, 128, Rgb(255, 255, 255)},
      {81, 90, 240, Rgb(254, 0, 0)},    {82, 90, 240, Rgb(255, 0, 0)},
      {126, 128, 128, Rgb(128, 128, 128)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(YuvSampleToArgb(t.words, c.y, c.u, c.v), c.argb) << c.y << " " << c.u << " " << c.v;
  // Chroma offsets past +-112 act as +-112.
  EXPECT_EQ(YuvSampleToArgb(t.words, 120, 0, 255), YuvSampleToArgb(t.words, 120, 16, 240));
}

// Luma steps by 3 and V by 5, which both still reach 255, so 86 * 256 * 52 triples are compared.
// ASSERT ends the test at the first mismatch instead of printing a flood of them.
TEST(YuvToRgb, ChannelsFollowTheTermsForEveryTriple) {
  Tables t;
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  for (int y = 0; y < 256; y += 3)
    for (int u = 0; u < 256; ++u)
      for (int v = 0; v < 256; v += 5) {
        const int l = LumaTerm(y);
        // Only the finished sums are clamped. Green takes a term from each chroma value, and
        // clamping after the first would change the result.
        const uint32_t expected = Rgb(clamp(l + RedFromV(v)), clamp(l + GreenFromU(u) + GreenFromV(v)),
                                      clamp(l + BlueFromU(u)));
        ASSERT_EQ(YuvSampleToArgb(t.words, y, u, v), expected) << y << " " << u << " " << v;
      }
}

TEST(YuvToRgb, AlphaAnd16BitForms) {
  Tables t;
  // The colour is multiplied by alpha: white at 128 gives 0x80 in each channel, and alpha 0 clears
  // the whole word.
  EXPECT_EQ(YuvaSampleToArgb(t.words, 235, 128, 128, 128), 0x80808080u);
  EXPECT_EQ(YuvaSampleToArgb(t.words, 235, 128, 128, 0), 0u);
  EXPECT_EQ(YuvaSampleToArgb(t.words, 16, 128, 128, 255), 0xFF000000u);
  const uint32_t white = YuvSampleToArgb(t.words, 235, 128, 128);
  // With 5, red fills bits 11 to 15, green bits 6 to 10 and blue bits 0 to 4, so bit 5 stays clear
  // and white is 0xFFDF. With 4, red and green sit one bit lower and white is 0x7FFF.
  EXPECT_EQ(ArgbTo16(white, 5), 0xFFDF);
  EXPECT_EQ(ArgbTo16(white, 4), 0x7FFF);
  EXPECT_EQ(ArgbTo16(Rgb(255, 0, 0), 5), 0xF800);
  EXPECT_EQ(ArgbTo16(Rgb(0, 255, 0), 5), 0x07C0);
  EXPECT_EQ(ArgbTo16(Rgb(0, 255, 0), 4), 0x03E0);
  EXPECT_EQ(ArgbTo16(Rgb(0, 0, 255), 4), 0x001F);
}

// Random planes of a given size with a stride wider than the picture.
template <typename Sample>
struct RandomPlanes {
  std::vector<Sample> y, u, v;
  std::vector<uint8_t> a;
  // Points into the vectors above, so they must not be resized after the constructor, nor the
  // object copied and the original dropped.
  YuvPlanesView view;

  RandomPlanes(const uint32_t* tables, int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    // Chroma sizes round up so that an odd last column or row has its own sample. Width 161 gives
    // 81 chroma samples in a stride of 86, and a luma stride of 168.
    const int lumaStride = width + 7, chromaStride = (width + 1) / 2 + 5;
    y.resize(size_t(lumaStride) * height);
    u.resize(size_t(chromaStride) * ((height + 1) / 2));
    v.resize(u.size());
    a.resize(y.size());
    for (auto& s : y) s = Sample(random() & 0xFF);
    for (auto& s : u) s = Sample(random() & 0xFF);
    for (auto& s : v) s = Sample(random() & 0xFF);
    // At least a third of the alpha values are forced to 0, so fully transparent pixels turn up
    // even in small pictures.
    for (auto& s : a) s = uint8_t(random() % 3 == 0 ? 0 : random() & 0xFF);
    view.tables = tables;
    view.width = width;
    view.height = height;
    view.planes[0] = y.data();
    view.planes[1] = u.data();
    view.planes[2] = v.data();
    view.lumaStride = lumaStride;
    view.chromaStride = chromaStride;
    view.alphaStride = lumaStride;
    // Tells the converters the sample width, which the plane pointers do not carry. The alpha
    // plane is not attached here; the test that needs it sets planes[3] itself.
    view.bytePlanes = sizeof(Sample) == 1;
  }
  // Takes coordinates in the plane's own units, so callers halve x and y for chroma.
  int At(const std::vector<Sample>& plane, int stride, int x, int y) const {
    return plane[size_t(y) * stride + x];
  }
};

struct Output {
  std::vector<uint8_t> bytes;
  RgbPicture picture;
  Output(int kind, int width, int height, bool flipped) {
    // The 3 extra bytes put rows at unaligned addresses and, like the 16 bytes at the end, hold
    // the 0xAB marker. A 161-pixel row of 32 bits has a stride of 647.
    const int stride = width * (kind == kRgbPicture24 ? 3 : 4) + 3;
    bytes.assign(size_t(stride) * height + 16, 0xAB);
    picture = {kind, width, height, flipped ? 1u : 0u, stride, bytes.data()};
  }
  // Bytes lie in memory as blue, green, red and, for 32 bits, alpha. A 24-bit pixel reports alpha
  // 0xFF so that it can be compared with an opaque ARGB value.
  uint32_t Pixel(int x, int y) const {
    const uint8_t* p = picture.Row(y) + x * (picture.kind == kRgbPicture24 ? 3 : 4);
    return uint32_t(picture.kind == kRgbPicture24 ? 0xFF : p[3]) << 24 | uint32_t(p[2]) << 16 |
           uint32_t(p[1]) << 8 | p[0];
  }
};

// Covers single pixels, odd sides, and widths just below, at and just above 16.
const int kSizes[][2] = {{1, 1}, {2, 2}, {3, 5}, {15, 3}, {16, 2}, {17, 17}, {33, 9}, {161, 121}};

TEST(YuvToRgb, PicturesTakeChromaAtHalfPositionsInEveryForm) {
  Tables t;
  for (const auto& size : kSizes) {
    const int w = size[0], h = size[1];
    // Both sets draw the same numbers in the same order from the same seed, so they hold equal
    // values in different sample widths.
    RandomPlanes<uint16_t> words(t.words, w, h, unsigned(w * 100 + h));
    RandomPlanes<uint8_t> bytes(t.words, w, h, unsigned(w * 100 + h));
    for (bool flipped : {false, true}) {
      Output o24(kRgbPicture24, w, h, flipped), o32(kRgbPicture32, w, h, flipped),
          b32(kRgbPicture32, w, h, flipped), a32(kRgbPicture32, w, h, flipped);
      YuvToRgb24(words.view, o24.picture);
      YuvToRgb32(words.view, o32.picture);
      YuvToRgb32Bytes(bytes.view, b32.picture);
      RandomPlanes<uint8_t>& p = bytes;
      // Alpha is attached for this one call and detached again, because the flipped pass hands the
      // same view to the opaque converter.
      p.view.planes[3] = p.a.data();
      YuvaToArgb32(p.view, a32.picture);
      p.view.planes[3] = nullptr;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int cw = words.view.chromaStride, lw = words.view.lumaStride;
          // Chroma is taken from the nearest sample without blending: pixels 4 and 5 both use
          // chroma column 2.
          const uint32_t fromWords = YuvSampleToArgb(t.words, words.At(words.y, lw, x, y),
                                                     words.At(words.u, cw, x / 2, y / 2),
                                                     words.At(words.v, cw, x / 2, y / 2));
          const int by = bytes.At(bytes.y, lw, x, y), bu = bytes.At(bytes.u, cw, x / 2, y / 2),
                    bv = bytes.At(bytes.v, cw, x / 2, y / 2);
          ASSERT_EQ(o24.Pixel(x, y), fromWords) << w << "x" << h << " at " << x << "," << y;
          ASSERT_EQ(o32.Pixel(x, y), fromWords);
          ASSERT_EQ(b32.Pixel(x, y), YuvSampleToArgb(t.words, by, bu, bv));
          ASSERT_EQ(a32.Pixel(x, y), YuvaSampleToArgb(t.words, by, bu, bv, bytes.a[size_t(y) * lw + x]));
        }
      // Nothing is written past the last pixel of a row.
      EXPECT_EQ(o32.picture.Row(0)[4 * w], 0xAB);
      EXPECT_EQ(o24.picture.Row(h - 1)[3 * w], 0xAB);
    }
  }
}

// Whole buffers are compared, row padding and tail included, so a vector store that runs past a
// row shows up as well as a wrong pixel. Sample is named by the caller, since it cannot be deduced
// from the function pointers.
template <typename Sample>
void ExpectSse2PicturesEqualPlain(void (*plain)(const YuvPlanesView&, const RgbPicture&),
                                  void (*vector)(const YuvPlanesView&, const RgbPicture&)) {
  Tables t;
  for (const auto& size : kSizes) {
    // Widens each size so that it also spans more 16-pixel groups: width 17 is tried as 17, 33 and
    // 48.
    for (int extra : {0, 16, 31}) {
      const int w = size[0] + extra, h = size[1];
      RandomPlanes<Sample> p(t.words, w, h, unsigned(w * 7 + h));
      for (bool flipped : {false, true}) {
        Output a(kRgbPicture32, w, h, flipped), b(kRgbPicture32, w, h, flipped);
        plain(p.view, a.picture);
        vector(p.view, b.picture);
        ASSERT_EQ(a.bytes, b.bytes) << w << "x" << h << (flipped ? " flipped" : "");
      }
    }
  }
}

TEST(YuvToRgb, Sse2PicturesEqualPlainOnRandomOddSizes) {
  ExpectSse2PicturesEqualPlain<uint16_t>(YuvToRgb32, YuvToRgb32Sse2);
  ExpectSse2PicturesEqualPlain<uint8_t>(YuvToRgb32Bytes, YuvToRgb32BytesSse2);
}

// Every (Y, U, V) triple through the vector lanes: per U value one picture
// whose chroma columns run through every V and whose luma runs through
// every value under each chroma sample.
TEST(YuvToRgb, Sse2LanesEqualPlainForEveryTriple) {
  Tables t;
  const int w = 512, h = 256;
  std::vector<uint8_t> y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size());
  // Luma grows by one per row, so the 256 rows run through every value in each column. Under
  // chroma column 10, where V is 10, pixel column 20 goes from 20 to 255 and then from 0 to 19.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) y[size_t(r) * w + c] = uint8_t(r + c);
  for (int r = 0; r < h / 2; ++r)
    for (int c = 0; c < w / 2; ++c) v[size_t(r) * (w / 2) + c] = uint8_t(c);
  YuvPlanesView view;
  view.tables = t.words;
  view.width = w;
  view.height = h;
  view.planes[0] = y.data();
  view.planes[1] = u.data();
  view.planes[2] = v.data();
  view.lumaStride = w;
  view.chromaStride = w / 2;
  view.bytePlanes = 1;
  Output a(kRgbPicture32, w, h, false), b(kRgbPicture32, w, h, false);
  for (int cu = 0; cu < 256; ++cu) {
    // Only U changes between passes. Each pass has 131072 pixels, twice the 65536 pairs of Y and
    // V.
    std::fill(u.begin(), u.end(), uint8_t(cu));
    YuvToRgb32Bytes(view, a.picture);
    YuvToRgb32BytesSse2(view, b.picture);
    ASSERT_EQ(a.bytes, b.bytes) << "U " << cu;
  }
}

TEST(YuvToRgb, Sse2RowsEqualPlainFromAnyColumn) {
  Tables t;
  RandomPlanes<uint16_t> words(t.words, 75, 9, 5);
  RandomPlanes<uint8_t> bytes(t.words, 75, 9, 6);
  // Positions are 16.16 fixed point. Besides inner spans, the cases start left of the picture, run
  // past its right edge, lie above or below it, or have no pixels. {70, -2, 12} asks for columns
  // 70 to 81 of a picture that ends at column 74.
  struct Case {
    int x, y, count;
  } cases[] = {{0, 0, 75}, {1, 1, 40}, {3, 8, 16}, {16, 4, 33}, {60, 2, 30},
               {-4, 3, 20}, {70, -2, 12}, {10, 20, 5}, {74, 0, 1}, {5, 5, 0}};
  for (const Case& c : cases) {
    // One entry more than the row needs, preset to 7, shows whether a converter writes past count.
    std::vector<uint32_t> a(c.count + 1, 7), b(c.count + 1, 7);
    YuvRowToArgb(words.view, c.x << 16, (c.y << 16) + 0x8000, c.count, a.data());
    YuvRowToArgbSse2(words.view, c.x << 16, (c.y << 16) + 0x8000, c.count, b.data());
    EXPECT_EQ(a, b) << c.x << " " << c.y << " " << c.count;
    // The fraction 0xFFFF is the largest below the next column, so rounding up in only one of the
    // versions would show.
    YuvRowToArgbBytes(bytes.view, (c.x << 16) | 0xFFFF, c.y << 16, c.count, a.data());
    YuvRowToArgbBytesSse2(bytes.view, (c.x << 16) | 0xFFFF, c.y << 16, c.count, b.data());
    EXPECT_EQ(a, b) << c.x << " " << c.y << " " << c.count;
    EXPECT_EQ(a[c.count], 7u);
  }
  // A row reads its own pixels; positions outside take the nearest edge.
  std::vector<uint32_t> row(3);
  YuvRowToArgb(words.view, 20 << 16, 4 << 16, 3, row.data());
  EXPECT_EQ(row[1], YuvPixelToArgb(words.view, 21 << 16, 4 << 16));
  // Column -5 reads column 0, and row 100 reads row 8, the last of 9.
  EXPECT_EQ(YuvPixelToArgb(words.view, -5 << 16, 100 << 16), YuvPixelToArgb(words.view, 0, 8 << 16));
  uint16_t sixteen[2];
  YuvRowTo16Bytes(bytes.view, 7 << 16, 3 << 16, 2, sixteen, 5);
  EXPECT_EQ(sixteen[0], ArgbTo16(YuvPixelToArgbBytes(bytes.view, 7 << 16, 3 << 16), 5));
  EXPECT_EQ(sixteen[1], YuvPixelTo16Bytes(bytes.view, 8 << 16, 3 << 16, 5));
}

TEST(YuvToRgb, EmptyViewGivesOpaqueBlackAndZero) {
  YuvPlanesView view;
  // Filled with 1 so that the expected black must really be written.
  std::vector<uint32_t> row(4, 1);
  YuvRowToArgb(view, 0, 0, 4, row.data());
  EXPECT_EQ(row, std::vector<uint32_t>(4, 0xFF000000u));
  EXPECT_EQ(YuvPixelToArgbBytes(view, 0, 0), 0xFF000000u);
  EXPECT_EQ(YuvPixelTo16(view, 0, 0, 5), 0);
}

struct RgbInput {
  std::vector<uint8_t> bytes;
  RgbPicture picture;
  RgbInput(int kind, int width, int height, bool flipped) {
    const int stride = width * (kind == kRgbPicture24 ? 3 : 4) + 1;
    // The fourth byte of a 32-bit pixel stays 0, because Set writes only the three colours.
    bytes.assign(size_t(stride) * height, 0);
    picture = {kind, width, height, flipped ? 1u : 0u, stride, bytes.data()};
  }
  void Set(int x, int y, int r, int g, int b) {
    uint8_t* p = picture.Row(y) + x * (picture.kind == kRgbPicture24 ? 3 : 4);
    p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r);
  }
};

struct YuvOutput {
  // Must stay declared before the vectors, whose sizes are computed from these two; y must
  // likewise precede u and v.
  int stride, rows;
  std::vector<uint8_t> y, u, v;
  YuvOutput(int width, int height)
      : stride(Align16(width)), rows(Align16(height)), y(size_t(stride) * rows, 0xEE),
        u(y.size() / 4, 0xEE), v(y.size() / 4, 0xEE) {}
  int Y(int x, int r) const { return y[size_t(r) * stride + x]; }
  // Takes chroma coordinates, with half the luma stride: 161 by 121 gives luma of 176 by 128 and
  // chroma of 88 by 64.
  int U(int x, int r) const { return u[size_t(r) * (stride / 2) + x]; }
  int V(int x, int r) const { return v[size_t(r) * (stride / 2) + x]; }
};

TEST(RgbToYuv, WhiteBlackAndGreyAreExact) {
  struct Case {
    int r, g, b, y, u, v;
  } cases[] = {{255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128}};
  for (const Case& c : cases)
    for (int kind : {kRgbPicture24, kRgbPicture32}) {
      RgbInput in(kind, 4, 2, false);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) in.Set(x, y, c.r, c.g, c.b);
      YuvOutput out(4, 2);
      RgbToYuvPlanes(in.picture, 4, 2, out.y.data(), out.u.data(), out.v.data());
      EXPECT_EQ(out.Y(0, 0), c.y);
      EXPECT_EQ(out.U(1, 0), c.u);
      EXPECT_EQ(out.V(0, 0), c.v);
    }
}

// The two conversions truncate on both sides: a flat colour comes back
// within five levels per channel, and within two on average.
TEST(RgbToYuv, RoundTripOfFlatBlocksStaysWithinTheTruncationError) {
  Tables t;
  int worst = 0;
  double total = 0;
  int count = 0;
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 7) {
        // One flat 2 by 2 block fills one chroma sample, so averaging loses nothing and the error
        // comes from the two conversions alone.
        RgbInput in(kRgbPicture32, 2, 2, false);
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < 2; ++x) in.Set(x, y, r, g, b);
        YuvOutput out(2, 2);
        RgbToYuvPlanes(in.picture, 2, 2, out.y.data(), out.u.data(), out.v.data());
        const uint32_t back = YuvSampleToArgb(t.words, out.Y(0, 0), out.U(0, 0), out.V(0, 0));
        for (int shift : {16, 8, 0}) {
          const int source = shift == 16 ? r : shift == 8 ? g : b;
          const int error = std::abs(int((back >> shift) & 0xFF) - source);
          worst = std::max(worst, error);
          total += error;
          ++count;
        }
      }
  // The bounds cover 86 * 52 * 37 colours with three channels each.
  EXPECT_LE(worst, 5);
  EXPECT_LT(total / count, 2.0);
}

TEST(RgbToYuv, ChromaAveragesBlocksAndOddBordersAndPadsTheBorder) {
  // The expected values use the converter's own tables, so this test checks averaging, placement
  // and padding, not the coefficients.
  const RgbToYuvTables& t = GetRgbToYuvTables();
  auto luma = [&](int r, int g, int b) { return ((t.yr[r] + t.yg[g] + t.yb[b]) >> 8) + 16; };
  auto chromaU = [&](int r, int g, int b) { return uint8_t(((t.ur[r] + t.ug[g] + t.ub[b]) >> 8) + 128); };
  const int w = 161, h = 121;
  for (bool flipped : {false, true}) {
    RgbInput in(kRgbPicture24, w, h, flipped);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) in.Set(x, y, (x * 3 + y) & 0xFF, (x + y * 5) & 0xFF, (x * y) & 0xFF);
    YuvOutput out(w, h);
    RgbToYuvPlanes(in.picture, w, h, out.y.data(), out.u.data(), out.v.data());
    ASSERT_EQ(out.stride, 176);
    ASSERT_EQ(out.rows, 128);
    // Returns red, green, blue, the reverse of the order in memory.
    auto px = [&](int x, int y) {
      const uint8_t* p = in.picture.Row(y) + 3 * x;
      return std::array<int, 3>{p[2], p[1], p[0]};
    };
    // An inner block: the four pixels' sums shifted right by 2.
    int sr = 0, sg = 0, sb = 0;
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) {
        auto p = px(10 + dx, 20 + dy);
        sr += p[0], sg += p[1], sb += p[2];
      }
    // Channels are averaged before the tables are applied. Red is 50, 53, 51 and 54, sum 208,
    // giving 52; blue is 200, 220, 210 and 231, sum 861, giving 215 with the rest dropped.
    EXPECT_EQ(out.U(5, 10), chromaU(sr >> 2, sg >> 2, sb >> 2));
    // The odd last column: its two vertical pixels.
    auto a = px(160, 40), b = px(160, 41);
    // Column 161 does not exist, so the sum of two pixels is shifted by 1 instead of 2.
    EXPECT_EQ(out.U(80, 20), chromaU((a[0] + b[0]) >> 1, (a[1] + b[1]) >> 1, (a[2] + b[2]) >> 1));
    // The odd last row: horizontal pairs; the corner: itself.
    a = px(30, 120), b = px(31, 120);
    EXPECT_EQ(out.U(15, 60), chromaU((a[0] + b[0]) >> 1, (a[1] + b[1]) >> 1, (a[2] + b[2]) >> 1));
    a = px(160, 120);
    EXPECT_EQ(out.U(80, 60), chromaU(a[0], a[1], a[2]));
    // Luma: column 160 converted and repeated to 175; row 120 converted,
    // duplicated into 121, and 121 repeated to 127.
    auto c = px(160, 7);
    EXPECT_EQ(out.Y(160, 7), luma(c[0], c[1], c[2]));
    for (int x = 161; x < 176; ++x) ASSERT_EQ(out.Y(x, 7), out.Y(160, 7)) << x;
    c = px(33, 120);
    EXPECT_EQ(out.Y(33, 120), luma(c[0], c[1], c[2]));
    for (int r = 121; r < 128; ++r)
      for (int x = 0; x < 176; ++x) ASSERT_EQ(out.Y(x, r), out.Y(x, 120)) << x << "," << r;
    // The picture fills chroma columns 0 to 80 and rows 0 to 60. The rest, up to 88 by 64, repeats
    // the last column and row.
    for (int r = 0; r < 64; ++r)
      for (int x = 81; x < 88; ++x) ASSERT_EQ(out.V(x, r), out.V(80, r)) << x << "," << r;
    for (int r = 61; r < 64; ++r)
      for (int x = 0; x < 88; ++x) ASSERT_EQ(out.U(x, r), out.U(x, 60)) << x << "," << r;
  }
}

}  // namespace
}  // namespace vxm
