/*
 * Checks JpegDecoder against libjpeg itself: a synthetic image is encoded in memory, decoded
 * through the decoder into an OwnedSurface, and its pixels are compared with libjpeg's own samples
 * after Expected has turned them into 32-bit colours. DecodeJpeg runs the usual order of calls,
 * Begin, Decode, Destroy, and records how far it got and whether the surface ended up with
 * storage. The failure tests rest on that record: a stream that is refused must leave the surface
 * without pixels. Shared tables, a target that already has storage and reads past the end need
 * another order of calls, so those tests drive the decoder by hand.
 */
#include "render/image/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/memory/page_heap.h"
#include "tests/render/image_writers.h"
#include "tests/render/surface_pixels.h"

namespace vxm {
namespace {

using imgtest::Bytes;
using imgtest::JpegSpec;
using imgtest::OwnedSurface;

// The fixed seed makes the picture repeatable, and the noise of 0 to 8 gives the encoder more than
// a smooth ramp. Values wrap modulo 256: x = 30, y = 10, k = 1 gives 210 + 30 + 60 = 300, stored
// as 44 when the noise is 0.
JpegSpec Gradient(int w, int h, J_COLOR_SPACE space, uint32_t seed) {
  JpegSpec s;
  s.width = w;
  s.height = h;
  s.inputSpace = space;
  const int n = imgtest::JpegComponents(space);
  std::mt19937 rng(seed);
  s.pixels.resize(size_t(w) * h * n);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int k = 0; k < n; ++k) {
        s.pixels[(size_t(y) * w + x) * n + k] = uint8_t((x * 7 + y * 3 + k * 60) + rng() % 9);
      }
    }
  }
  return s;
}

// libjpeg's own decoding of a complete stream: samples and colour space.
struct Samples {
  int width = 0, height = 0, components = 0;
  J_COLOR_SPACE space = JCS_UNKNOWN;
  Bytes data;
};

// Serves as the reference, so it must only be given streams that libjpeg accepts: the standard
// error manager ends the whole process on a fatal error instead of returning.
Samples LibjpegDecode(const Bytes& tables, const Bytes& file) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  if (!tables.empty()) {
    jpeg_mem_src(&d, tables.data(), static_cast<unsigned long>(tables.size()));
    // FALSE lets a stream without an image pass. The tables it defines stay in `d` when the source
    // is replaced below, which is what allows an abbreviated image to be decoded.
    jpeg_read_header(&d, FALSE);
  }
  jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  Samples s;
  // The output dimensions and colour space are final only after jpeg_start_decompress, so the
  // buffer is sized here and not after the header.
  s.width = int(d.output_width);
  s.height = int(d.output_height);
  s.components = d.output_components;
  s.space = d.out_color_space;
  s.data.resize(size_t(s.width) * s.height * s.components);
  while (d.output_scanline < d.output_height) {
    // Each row is decoded straight into its place in the buffer. jpeg_read_scanlines advances
    // output_scanline, which both moves this pointer and ends the loop.
    JSAMPROW row = s.data.data() + size_t(d.output_scanline) * s.width * s.components;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return s;
}

// Without the clamp a negative difference would become a huge unsigned value, and its shifted bits
// would spill into the neighbouring channels. No upper limit is needed because k is at most 255.
uint32_t Clamp0(int v) { return v < 0 ? 0u : uint32_t(v); }

// The player's colours for libjpeg's samples.
std::vector<uint32_t> Expected(const Samples& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < size_t(s.width) * s.height; ++i) {
    const uint8_t* p = &s.data[i * s.components];
    if (s.components == 1) {
      // The multiplication copies the grey byte into all three colour channels: 200 is 0xC8 and
      // gives 0xC8C8C8.
      out.push_back(0xFF000000u | p[0] * 0x010101u);
    } else if (s.space == JCS_CMYK) {
      // K counts only half, so k runs from 255 down to 128 and full black ink alone still gives
      // mid grey. With K = 64 and C = 100, k is 255 - 32 = 223 and red becomes 123.
      int k = 255 - (p[3] >> 1);
      out.push_back(0xFF000000u | Clamp0(k - p[0]) << 16 | Clamp0(k - p[1]) << 8 | Clamp0(k - p[2]));
    } else {
      out.push_back(0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  }
  return out;
}

struct Decoded {
  bool begun = false, decoded = false;
  int32_t width = 0, height = 0;
  bool hasStorage = false;
  std::vector<uint32_t> pixels;
};

// Destroy is called even when Begin fails. The surface is read only afterwards, so the pixels must
// not depend on anything the decoder still owns.
Decoded DecodeJpeg(const Bytes& file) {
  Decoded r;
  MemoryByteReader bytes(file.data(), uint32_t(file.size()));
  JpegDecoder decoder;
  OwnedSurface target;
  r.begun = decoder.Begin(bytes.Reader());
  if (r.begun) r.decoded = decoder.Decode(target.get());
  decoder.Destroy();
  r.width = target->width;
  r.height = target->height;
  r.hasStorage = target->ownedBits != nullptr;
  r.pixels = imgtest::Pixels(target.surface);
  return r;
}

// The comparison is exact although JPEG is lossy, because both sides decode the same file and
// share the same loss. Sizes such as 37 by 21 and 13 by 17 end in partly filled 8 by 8 blocks, and
// 1 by 1 is the smallest image possible.
TEST(JpegDecoder, BaselineAndProgressiveMatchLibjpegInEveryColourSpace) {
  struct Case {
    J_COLOR_SPACE space;
    bool progressive;
    int w, h;
  } cases[] = {
      {JCS_RGB, false, 37, 21},       {JCS_RGB, true, 37, 21},  {JCS_GRAYSCALE, false, 16, 9},
      {JCS_GRAYSCALE, true, 1, 1},    {JCS_CMYK, false, 13, 17}, {JCS_CMYK, true, 13, 17},
      {JCS_RGB, false, 1000, 3},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    JpegSpec spec = Gradient(c.w, c.h, c.space, seed++);
    spec.progressive = c.progressive;
    Bytes file = imgtest::WriteJpeg(spec);
    Decoded got = DecodeJpeg(file);
    SCOPED_TRACE(std::to_string(int(c.space)) + (c.progressive ? " progressive" : " baseline"));
    ASSERT_TRUE(got.begun);
    ASSERT_TRUE(got.decoded);
    EXPECT_EQ(got.width, c.w);
    EXPECT_EQ(got.height, c.h);
    EXPECT_EQ(got.pixels, Expected(LibjpegDecode({}, file)));
  }
}

// Pins the colour formulas to literal values, so that an error made both in the decoder and in
// Expected would still show.
TEST(JpegDecoder, ColourConversionExamples) {
  struct Case {
    J_COLOR_SPACE space;
    Bytes sample;
    uint32_t want;
  } cases[] = {
      {JCS_GRAYSCALE, {200}, 0xFFC8C8C8u},
      {JCS_CMYK, {0, 0, 0, 0}, 0xFFFFFFFFu},
      {JCS_CMYK, {100, 0, 0, 0}, 0xFF9BFFFFu},
      {JCS_CMYK, {0, 0, 0, 255}, 0xFF808080u},      // K = 255 gives k = 128
      {JCS_CMYK, {200, 0, 130, 255}, 0xFF008000u},  // k - C below 0 is clamped
      {JCS_RGB, {10, 20, 30}, 0xFF0A141Eu},
  };
  for (const Case& c : cases) {
    JpegSpec s;
    s.width = s.height = 16;
    s.inputSpace = c.space;
    s.quality = 100;
    // 256 is 16 x 16 pixels, all with the same sample.
    for (int i = 0; i < 256; ++i) s.pixels.insert(s.pixels.end(), c.sample.begin(), c.sample.end());
    Bytes file = imgtest::WriteJpeg(s);
    Decoded got = DecodeJpeg(file);
    ASSERT_TRUE(got.decoded);
    // A flat block survives quality 100 to within one step of every sample.
    Samples ref = LibjpegDecode({}, file);
    // The literal colour can be demanded only if compression returned the sample unchanged.
    // Otherwise 2 is allowed per channel: in CMYK one step in K can move k by one and one step in
    // the ink adds another.
    bool exact = std::equal(ref.data.begin(), ref.data.begin() + ref.components, c.sample.begin());
    if (exact) {
      EXPECT_EQ(got.pixels[0], c.want);
    } else {
      for (int shift : {0, 8, 16}) {
        EXPECT_NEAR(double((got.pixels[0] >> shift) & 0xFF), double((c.want >> shift) & 0xFF), 2);
      }
    }
    EXPECT_EQ(got.pixels, Expected(ref));
  }
}

// Begin runs once on the tables, then SetStream supplies a new image before each Decode. Image `a`
// comes round again after `b` to show that decoding an image does not use up or replace the shared
// tables.
TEST(JpegDecoder, SharedTablesServeEveryAbbreviatedImage) {
  JpegSpec first = Gradient(24, 16, JCS_RGB, 7);
  JpegSpec second = Gradient(9, 30, JCS_RGB, 8);
  const Bytes tables = imgtest::WriteJpegTables(first);
  // Set only after the tables have been written, so that both images are then encoded without
  // tables of their own.
  first.abbreviated = second.abbreviated = true;
  const Bytes a = imgtest::WriteJpeg(first);
  const Bytes b = imgtest::WriteJpeg(second);

  MemoryByteReader tableBytes(tables.data(), uint32_t(tables.size()));
  JpegDecoder shared;
  ASSERT_TRUE(shared.Begin(tableBytes.Reader())) << "a tables-only stream begins";
  for (const Bytes* image : {&a, &b, &a}) {
    MemoryByteReader bytes(image->data(), uint32_t(image->size()));
    shared.SetStream(bytes.Reader());
    OwnedSurface target;
    ASSERT_TRUE(shared.Decode(target.get()));
    EXPECT_EQ(imgtest::Pixels(target.surface), Expected(LibjpegDecode(tables, *image)));
  }
  shared.Destroy();

  // Without its tables the abbreviated image cannot be decoded.
  Decoded alone = DecodeJpeg(a);
  // The refusal may come from Begin or from Decode; only the combined result is fixed.
  EXPECT_FALSE(alone.begun && alone.decoded);
  EXPECT_FALSE(alone.hasStorage);
}

TEST(JpegDecoder, TablesOnlyStreamDecodedAsAnImageFails) {
  const Bytes tables = imgtest::WriteJpegTables(Gradient(8, 8, JCS_RGB, 1));
  Decoded got = DecodeJpeg(tables);
  EXPECT_TRUE(got.begun);
  EXPECT_FALSE(got.decoded);
  EXPECT_FALSE(got.hasStorage);
}

// The largest length up to `want` that ends outside every marker segment.
size_t CutInScanData(const Bytes& file, size_t want) {
  std::vector<std::pair<size_t, size_t>> segments;
  // Starts behind the two-byte start marker. FF 00 is a stuffed data byte, FF FF is fill and D0 to
  // D7 are restart markers without a length, so none of them opens a segment. An end marker in the
  // last two bytes lies beyond the loop bound, so a cut just before it counts as scan data.
  for (size_t i = 2; i + 3 < file.size(); ++i) {
    uint8_t m = file[i + 1];
    if (file[i] != 0xFF || m == 0 || m == 0xFF || (m >= 0xD0 && m <= 0xD7)) continue;
    // The length field counts itself but not the marker. A segment at 2 with length 16 therefore
    // ends at 20, and the loop below rejects cuts from 2 to 21.
    size_t length = m == 0xD9 ? 0 : size_t(file[i + 2]) << 8 | file[i + 3];
    segments.push_back({i, i + 2 + length});
  }
  for (size_t keep = want; keep > 0; --keep) {
    bool inside = false;
    for (auto [start, end] : segments) inside |= keep >= start && keep <= end + 1;
    if (!inside) return keep;
  }
  return 0;
}

// Only dimensions and pixel count are compared with the whole image, since what the rows behind
// the cut contain is not fixed here. The last cut removes just the end marker.
TEST(JpegDecoder, TruncatedDataStillGivesAFullSizeSurface) {
  for (bool progressive : {false, true}) {
    JpegSpec spec = Gradient(64, 48, JCS_RGB, 9);
    spec.progressive = progressive;
    Bytes file = imgtest::WriteJpeg(spec);
    const std::vector<uint32_t> whole = DecodeJpeg(file).pixels;
    for (size_t want : {file.size() * 3 / 4, file.size() / 2, file.size() - 2}) {
      // Cut inside entropy-coded data: a cut inside a marker segment is a
      // damaged header, which the library refuses.
      size_t keep = CutInScanData(file, want);
      Decoded got = DecodeJpeg(Bytes(file.begin(), file.begin() + keep));
      ASSERT_TRUE(got.decoded) << keep;
      EXPECT_EQ(got.width, 64);
      EXPECT_EQ(got.height, 48);
      EXPECT_EQ(got.pixels.size(), whole.size());
    }
  }
}

// Cuts inside headers are included, so failure is allowed at any length, but nothing in between
// is: either all 16 x 16 = 256 pixels exist or no storage does.
TEST(JpegDecoder, TruncatedAtEveryByteEndsInSuccessOrACleanFailure) {
  JpegSpec spec = Gradient(16, 16, JCS_RGB, 10);
  spec.progressive = true;
  const Bytes file = imgtest::WriteJpeg(spec);
  for (size_t n = 0; n < file.size(); ++n) {
    Decoded got = DecodeJpeg(Bytes(file.begin(), file.begin() + n));
    if (got.decoded) {
      EXPECT_EQ(got.pixels.size(), 256u) << n;
    } else {
      EXPECT_FALSE(got.hasStorage) << n;
    }
  }
}

TEST(JpegDecoder, CorruptStreamsTakeTheErrorPath) {
  const Bytes good = imgtest::WriteJpeg(Gradient(16, 16, JCS_RGB, 11));
  // Find the frame header and damage it in ways the library refuses.
  size_t sof = 0;
  // FF C0 is the baseline frame header. Counted from it, bytes 2 and 3 hold the length, 4 the
  // precision, 5 to 8 height and width, 9 the component count and 11 the first component's
  // sampling factors.
  for (size_t i = 2; i + 1 < good.size(); ++i) {
    if (good[i] == 0xFF && good[i + 1] == 0xC0) {
      sof = i;
      break;
    }
  }
  // If no header were found, the patches would land at the start of the file and test something
  // else.
  ASSERT_GT(sof, 0u);
  struct Patch {
    size_t offset;
    uint8_t value;
  } patches[] = {
      {4, 12},   // sample precision 12
      {9, 0},    // no components
      {11, 0x00},  // sampling factors 0
      {3, 0},    // frame header length 0
  };
  for (const Patch& p : patches) {
    Bytes bad = good;
    bad[sof + p.offset] = p.value;
    Decoded got = DecodeJpeg(bad);
    EXPECT_FALSE(got.begun && got.decoded) << "patch at " << p.offset;
    EXPECT_FALSE(got.hasStorage);
  }
  EXPECT_FALSE(DecodeJpeg(Bytes{'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}).begun);
  EXPECT_FALSE(DecodeJpeg(Bytes{}).begun);
}

// 0xEA60 is 60000, a size the JPEG header can express, so Begin succeeds and the refusal belongs
// to Decode. At four bytes a pixel the surface would need 14.4 billion bytes, more than 32-bit
// arithmetic can hold.
TEST(JpegDecoder, OversizedFrameIsRefusedBeforeAllocation) {
  Bytes file = imgtest::WriteJpeg(Gradient(16, 16, JCS_RGB, 12));
  for (size_t i = 2; i + 8 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      file[i + 5] = 0xEA, file[i + 6] = 0x60;  // height 60000
      file[i + 7] = 0xEA, file[i + 8] = 0x60;  // width 60000
      break;
    }
  }
  Decoded got = DecodeJpeg(file);
  EXPECT_TRUE(got.begun);
  EXPECT_FALSE(got.decoded);
  EXPECT_FALSE(got.hasStorage);
}

TEST(JpegDecoder, TargetSmallerThanTheImageIsRefused) {
  Bytes file = imgtest::WriteJpeg(Gradient(16, 16, JCS_RGB, 13));
  MemoryByteReader bytes(file.data(), uint32_t(file.size()));
  JpegDecoder decoder;
  ASSERT_TRUE(decoder.Begin(bytes.Reader()));
  OwnedSurface target;
  // The surface gets 8 by 8 storage in advance, so Decode has to compare sizes before it writes 16
  // by 16 pixels.
  ASSERT_TRUE(target->Init(kBitmapDepth32, 8, 8, nullptr, false));
  EXPECT_FALSE(decoder.Decode(target.get()));
  decoder.Destroy();
}

TEST(JpegDecoder, LibraryMemoryComesFromTheUntracedAllocator) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  // The library's memory manager is its first allocation; pool items of the
  // untraced allocator sit on pages of the process page heap.
  uintptr_t page = reinterpret_cast<uintptr_t>(d.mem) & ~uintptr_t(kPageSize - 1);
  EXPECT_GT(ProcessPageHeap()->RunSize(page), 0u);
  // One mebibyte takes the large-block path, which the memory manager's own small allocation does
  // not exercise. The block lives in the image pool and goes with jpeg_destroy_decompress.
  void* large = d.mem->alloc_large(reinterpret_cast<j_common_ptr>(&d), JPOOL_IMAGE, 1 << 20);
  // Masking rounds the address down to the start of its page, which works because the page size is
  // a power of two. The heap must know that page as part of a run.
  page = reinterpret_cast<uintptr_t>(large) & ~uintptr_t(kPageSize - 1);
  EXPECT_GT(ProcessPageHeap()->RunSize(page), 0u);
  jpeg_destroy_decompress(&d);
}

// Counts the reader's calls after it has reported the end.
struct CountingReader {
  MemoryByteReader bytes;
  int callsAtEnd = 0;
  static int32_t Read(void* context, uint8_t* buffer, int32_t n) {
    auto* self = static_cast<CountingReader*>(context);
    // Tested before the read is passed on, so the call that takes the last bytes is not counted,
    // only those that come after it.
    if (self->bytes.position == self->bytes.size) ++self->callsAtEnd;
    ByteReader inner = self->bytes.Reader();
    return inner.ReadData(buffer, n);
  }
};

// The length counts its own two bytes, so the segment claims 65518 bytes of content and 6 are
// there. The skip has to stop at the end of the data instead of asking the reader for ever.
TEST(JpegDecoder, SkipPastTheEndConsumesEndMarkersOnly) {
  // SOI, then an APP1 segment that claims 0xFFF0 bytes but has 6.
  Bytes file = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 1, 2, 3, 4, 5, 6};
  CountingReader reader{MemoryByteReader(file.data(), uint32_t(file.size()))};
  ByteReader r;
  r.context = &reader;
  r.readData = &CountingReader::Read;
  JpegDecoder decoder;
  decoder.Begin(r);  // the fake end markers end the stream as tables only
  EXPECT_EQ(reader.bytes.position, file.size());
  EXPECT_GT(reader.callsAtEnd, 0);
  OwnedSurface target;
  EXPECT_FALSE(decoder.Decode(target.get()));
  decoder.Destroy();
}

}  // namespace
}  // namespace vxm
