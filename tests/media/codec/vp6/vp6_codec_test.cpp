// The VP6 handle and decoder: header rules, sizes and reallocation, the
// output size checks, alpha streams beside colour streams, corrupt frames,
// and the post-processing setting with its automatic level.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "media/codec/vp6/vp6_decoder.h"
#include "media/video/vp6_codec.h"
#include "media/video/yuv_tables.h"
#include "media/codec/codec_memory.h"
#include "tests/media/codec/vp6/vp6_test_support.h"

namespace vxm {
namespace {

using tools::Vp6Bytes;
using tools::Vp6FrameSpec;

// Owns a codec handle for the length of a test. decoder() reads the pointer from the handle at
// each call, so it follows the handle if its decoder is replaced. Do not copy a Handle, since both
// copies would destroy the same h.
struct Handle {
  Vp6CodecHandle* h = Vp6Codec::Create();
  ~Handle() { Vp6Codec::Destroy(h); }
  Vp6Decoder* decoder() const { return h->decoder; }
};

// Copies onto the heap so that any read past the frame is caught.
int Decode(Vp6CodecHandle* h, const Vp6Bytes& bytes, int width, int height,
           const RgbPicture* picture = nullptr) {
  auto copy = std::make_unique<uint8_t[]>(bytes.size());
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  // The copy is released on return, so whatever a test inspects later has to live in the decoder
  // and not in the frame bytes.
  return Vp6Codec::DecodeFrame(h, copy.get(), bytes.size(), picture, width, height);
}

// The shared conversion of the writer's planes (with an alpha plane when given).
std::vector<uint32_t> Converted(const Vp6FrameBuffer& f, const Vp6FrameBuffer* alpha, int w, int h) {
  // Borrows the planes of the frame buffers and owns nothing but the colour tables, which are
  // freed below. A null fourth plane means that there is no alpha.
  DecodedPictureHandle view{};
  view.tables = CreateYuvToRgbTables();
  view.width = w;
  view.height = h;
  view.planes[0] = f.y;
  view.planes[1] = f.u;
  view.planes[2] = f.v;
  view.planes[3] = alpha != nullptr ? alpha->y : nullptr;
  view.lumaStride = f.yStride;
  view.chromaStride = f.uvStride;
  view.alphaStride = alpha != nullptr ? alpha->yStride : 0;
  view.bytePlanes = 1;
  std::vector<uint32_t> pixels(size_t(w * h), 0);
  RgbPicture picture{kRgbPicture32, w, h, 0, w * 4, reinterpret_cast<uint8_t*>(pixels.data())};
  EXPECT_EQ(H263Codec::ConvertToRgb(&view, &picture), kCodecOk);
  CodecFree(view.tables);
  return pixels;
}

TEST(Vp6HeaderTest, RejectsVersionsAboveEightInterlaceAndInterFramesFirst) {
  tools::Vp6StreamWriter writer;
  Vp6Bytes key = writer.WriteFrame(test::Vp6Frame(true, 2, 2, 1, 1));
  // Comes from the same writer as the key frame and therefore builds on it. It is refused while
  // the decoder has no key frame, and the same bytes decode at the end of the test, after the key
  // frame.
  Vp6Bytes inter = writer.WriteFrame(test::Vp6Frame(false, 2, 2, 0, 2));
  Handle h;
  int w = 0, ht = 0;
  EXPECT_EQ(Vp6Codec::GetFrameSize(h.h, inter.data(), inter.size(), &w, &ht), kVp6HeaderRejected);
  EXPECT_EQ(Decode(h.h, inter, 32, 32), kVp6DecodeFailed);
  Vp6Bytes badVersion = key;
  // The version sits above the low three bits of the second byte. Those three bits are kept, so
  // the version is the sole change.
  badVersion[1] = uint8_t((9 << 3) | (badVersion[1] & 7));
  EXPECT_EQ(Vp6Codec::GetFrameSize(h.h, badVersion.data(), badVersion.size(), &w, &ht), kVp6HeaderRejected);
  Vp6Bytes interlaced = key;
  // The lowest bit of the second byte is the interlace flag.
  interlaced[1] |= 1;
  EXPECT_EQ(Decode(h.h, interlaced, 32, 32), kVp6DecodeFailed);
  EXPECT_EQ(Vp6Codec::GetFrameSize(h.h, key.data(), key.size(), &w, &ht), kCodecOk);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(ht, 32);
  EXPECT_EQ(Decode(h.h, key, 32, 32), kCodecOk);
  EXPECT_EQ(Decode(h.h, inter, 32, 32), kCodecOk);
}

TEST(Vp6HeaderTest, VarianceThresholdIsScaledUpToVersionSeven) {
  for (const int version : {7, 8}) {
    tools::Vp6StreamWriter writer;
    Vp6FrameSpec spec = test::Vp6Frame(true, 1, 2, 1, 3);
    spec.version = version;
    spec.profile = 1;
    spec.filterMode = 2;
    spec.varianceThreshold = 5;
    spec.maxVectorExp = 4;
    spec.filterSet = 7;
    const Vp6Bytes bytes = writer.WriteFrame(spec);
    std::unique_ptr<Vp6Decoder> d(Vp6Decoder::Create(0, 0, 1000));
    ASSERT_TRUE(d->DecodeFrame(bytes.data(), bytes.size()));
    // Version 7 stores the threshold in units of 32, so 5 becomes 5 << 5 = 160; version 8 takes it
    // as it stands. The filter set also depends on the version: the 7 in the stream is replaced by
    // 16 for version 7.
    EXPECT_EQ(d->varianceThreshold(), version == 7 ? 160u : 5u);
    EXPECT_EQ(d->filterMode(), 2);
    EXPECT_EQ(d->maxVectorExp(), 4);
    EXPECT_EQ(d->filterSet(), version == 7 ? 16 : 7);
  }
}

TEST(Vp6HeaderTest, SimpleProfileInterFramesKeepTheFilterFields) {
  tools::Vp6StreamWriter writer;
  std::unique_ptr<Vp6Decoder> d(Vp6Decoder::Create(0, 0, 1000));
  Vp6FrameSpec key = test::Vp6Frame(true, 1, 1, 1, 3);
  const Vp6Bytes k = writer.WriteFrame(key);
  ASSERT_TRUE(d->DecodeFrame(k.data(), k.size()));
  // Read after the key frame and compared after the inter frame, to show that the second header
  // leaves the value alone.
  const int set = d->filterSet();
  Vp6FrameSpec inter = test::Vp6Frame(false, 1, 1, 0, 4);
  inter.goldenRefresh = true;
  const Vp6Bytes i = writer.WriteFrame(inter);
  ASSERT_TRUE(d->DecodeFrame(i.data(), i.size()));
  EXPECT_TRUE(d->goldenRefresh());
  EXPECT_EQ(d->filterSet(), set);
  EXPECT_EQ(d->deblockFlag(), 0);
}

TEST(Vp6HeaderTest, KeyFramesReallocateOnlyForANewSize) {
  tools::Vp6StreamWriter writer;
  std::unique_ptr<Vp6Decoder> d(Vp6Decoder::Create(0, 0, 1000));
  // Level 0 makes GetFrame return the picture without post-processing, which is needed for an
  // exact match with the writer.
  d->SetFixedLevel(0);
  const int sizes[][2] = {{2, 3}, {2, 3}, {5, 1}, {5, 1}, {2, 3}};
  int expected = 0;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    const Vp6Bytes bytes = writer.WriteFrame(test::Vp6Frame(true, sizes[i][0], sizes[i][1], 1, uint32_t(i)));
    // Comparing the rows is enough because the table never changes the columns alone. The expected
    // counts are 1, 1, 2, 2, 3: going back to an earlier size allocates again, since no old
    // buffers are kept.
    if (i == 0 || sizes[i][0] != sizes[i - 1][0]) ++expected;
    ASSERT_TRUE(d->DecodeFrame(bytes.data(), bytes.size()));
    EXPECT_EQ(d->allocations(), expected) << i;
    EXPECT_EQ(d->width(), 16 * sizes[i][1]);
    EXPECT_EQ(d->height(), 16 * sizes[i][0]);
    EXPECT_EQ(test::Vp6PictureDifference(d->GetFrame(), writer.picture()), "");
  }
}

TEST(Vp6HeaderTest, SecondPartitionOutsideTheFrameIsRefused) {
  tools::Vp6StreamWriter writer;
  Vp6Bytes key = writer.WriteFrame(test::Vp6Frame(true, 2, 2, 1, 1));
  Handle h;
  // The offset is stored high byte first in bytes 2 and 3. The three values point just past the
  // end, far past the end, and into the header. Refusing them must leave the handle usable, as the
  // same one decodes the cut frame below.
  for (const int offset : {int(key.size()), 0xFFFF, 2}) {
    Vp6Bytes bad = key;
    bad[2] = uint8_t(offset >> 8);
    bad[3] = uint8_t(offset);
    EXPECT_EQ(Decode(h.h, bad, 32, 32), kVp6DecodeFailed) << offset;
  }
  // A frame cut inside its second partition decodes as if zeros followed.
  Vp6Bytes cut(key.begin(), key.end() - 3);
  EXPECT_EQ(Decode(h.h, cut, 32, 32), kCodecOk);
  Vp6Bytes zeros = cut;
  // Spells out the zeros that the cut frame is meant to imply, so that both handles must end with
  // the same picture.
  zeros.resize(cut.size() + 64, 0);
  Handle reference;
  ASSERT_EQ(Decode(reference.h, zeros, 32, 32), kCodecOk);
  EXPECT_EQ(test::Vp6PictureDifference(h.decoder()->lastFrame(), reference.decoder()->lastFrame()), "");
  // Frames too short for their header and empty frames.
  EXPECT_EQ(Decode(h.h, Vp6Bytes{0x00, 0x40}, 32, 32), kVp6DecodeFailed);
  // An empty frame is passed as a null pointer here because Decode above always hands over a real
  // allocation.
  EXPECT_EQ(Vp6Codec::DecodeFrame(h.h, nullptr, 0, nullptr, 32, 32), kVp6DecodeFailed);
}

TEST(Vp6CodecTest, InitDecoderMakesADecoderOfTheSize) {
  Handle h;
  EXPECT_EQ(h.decoder()->width(), 0);
  ASSERT_TRUE(Vp6Codec::InitDecoder(h.h, 48, 32));
  EXPECT_EQ(h.decoder()->width(), 48);
  EXPECT_EQ(h.decoder()->allocations(), 1);
  tools::Vp6StreamWriter writer;
  const Vp6Bytes key = writer.WriteFrame(test::Vp6Frame(true, 2, 3, 1, 5));
  int w = 0, ht = 0;
  // GetFrameSize is more than a query: it applies the key header to the decoder, so a header of a
  // new size changes the buffers before any picture is decoded.
  EXPECT_EQ(Vp6Codec::GetFrameSize(h.h, key.data(), key.size(), &w, &ht), kCodecOk);
  EXPECT_EQ(h.decoder()->allocations(), 1) << "a key frame of the same size keeps the buffers";
  const Vp6Bytes other = tools::Vp6StreamWriter().WriteFrame(test::Vp6Frame(true, 3, 3, 1, 5));
  EXPECT_EQ(Vp6Codec::GetFrameSize(h.h, other.data(), other.size(), &w, &ht), kCodecOk);
  EXPECT_EQ(h.decoder()->allocations(), 2) << "the header of a new size reallocates at once";
  EXPECT_EQ(ht, 48);
}

TEST(Vp6CodecTest, DisplaySizeUpToTheRowStride) {
  tools::Vp6StreamWriter writer;
  const Vp6Bytes key = writer.WriteFrame(test::Vp6Frame(true, 2, 3, 1, 5));
  Handle h;
  struct Case {
    // The width may run past the picture as far as the row stride, 48 + 96 = 144, so 100 passes
    // and 145 does not. The height has no such slack: 33 fails for a picture of 32 rows. A size of
    // 0 is refused, and a smaller display size crops.
    int w, h, result;
  } cases[] = {{48, 32, kCodecOk}, {47, 31, kCodecOk}, {100, 32, kCodecOk},
               {145, 32, kVp6DecodeFailed}, {48, 33, kVp6DecodeFailed}, {0, 32, kVp6DecodeFailed}};
  // One handle serves all cases, so an accepted size must be stored anew by each call.
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(h.h, key, c.w, c.h), c.result) << c.w << "x" << c.h;
    if (c.result == kCodecOk) {
      EXPECT_EQ(h.h->width, c.w);
      EXPECT_EQ(h.h->lumaStride, 48 + 96);
    }
  }
}

TEST(Vp6CodecTest, ConvertsThePictureToArgb) {
  tools::Vp6StreamWriter writer;
  const Vp6Bytes key = writer.WriteFrame(test::Vp6Frame(true, 2, 2, 1, 6, 20));
  Handle h;
  // Setting 1 is fixed level 0. Under the automatic default the filter could change the pixels,
  // and they would no longer match the writer's picture.
  Vp6Codec::SetPostProcessing(h.h, 1);
  std::vector<uint32_t> pixels(32 * 32, 0);
  RgbPicture picture{kRgbPicture32, 32, 32, 0, 32 * 4, reinterpret_cast<uint8_t*>(pixels.data())};
  ASSERT_EQ(Decode(h.h, key, 32, 32, &picture), kCodecOk);
  EXPECT_EQ(pixels, Converted(writer.picture(), nullptr, 32, 32));
  // Guards against a match between two buffers that were both left at zero.
  EXPECT_NE(pixels[0], 0u);
}

TEST(Vp6CodecTest, AlphaStreamBesideAColourStream) {
  tools::Vp6StreamWriter colourWriter, alphaWriter;
  // The alpha decoder sees its first frame before it is attached, while it still decodes chroma,
  // so the writer has to start the same way to stay in step.
  alphaWriter.SetLumaOnly(false);
  Handle colour, alpha;
  Vp6Codec::SetPostProcessing(colour.h, 1);
  Vp6Codec::SetPostProcessing(alpha.h, 1);
  for (int f = 0; f < 4; ++f) {
    const bool key = f == 0;
    const Vp6Bytes c = colourWriter.WriteFrame(test::Vp6Frame(key, 2, 2, key ? 1 : 2, uint32_t(10 + f)));
    Vp6FrameSpec a = test::Vp6Frame(key, 2, 2, key ? 1 : 0, uint32_t(20 + f), 40);
    // Switches one inter frame to Huffman coding, so that the luma-only path runs with both
    // entropy coders within one stream.
    if (f == 2) a.huffman = true;
    const Vp6Bytes ab = alphaWriter.WriteFrame(a);
    // After the first frame the alpha decoder is luma-only; so is the writer.
    if (f == 0) alphaWriter.SetLumaOnly(true);
    ASSERT_EQ(Decode(alpha.h, ab, 32, 32), kCodecOk) << f;
    // Attaching hands over a pointer to the alpha plane, so it is repeated for every frame: after
    // the alpha frame is decoded, and before the colour frame whose conversion uses it. Attaching
    // also turns the alpha decoder to luma only.
    ASSERT_EQ(Vp6Codec::AttachAlpha(colour.h, alpha.h), kCodecOk);
    EXPECT_TRUE(alpha.decoder()->alphaOnly());
    EXPECT_EQ(colour.h->planes[3], alpha.decoder()->lastFrame().y);  // level 0: the frame itself
    EXPECT_EQ(colour.h->alphaStride, alpha.decoder()->lastFrame().yStride);
    std::vector<uint32_t> pixels(32 * 32, 0);
    RgbPicture picture{kRgbPicture32, 32, 32, 0, 32 * 4, reinterpret_cast<uint8_t*>(pixels.data())};
    ASSERT_EQ(Decode(colour.h, c, 32, 32, &picture), kCodecOk) << f;
    // The last argument limits the comparison to luma, since the chroma of an attached alpha
    // decoder is not kept up.
    EXPECT_EQ(test::Vp6PictureDifference(alpha.decoder()->lastFrame(), alphaWriter.picture(), true), "") << f;
    EXPECT_EQ(test::Vp6PictureDifference(colour.decoder()->lastFrame(), colourWriter.picture()), "") << f;
    EXPECT_EQ(pixels, Converted(colourWriter.picture(), &alphaWriter.picture(), 32, 32)) << f;
    EXPECT_NE(pixels, Converted(colourWriter.picture(), nullptr, 32, 32)) << "the alpha plane counts";
  }
  // A smaller alpha picture cannot stand for a larger colour one.
  tools::Vp6StreamWriter small;
  const Vp6Bytes tiny = small.WriteFrame(test::Vp6Frame(true, 1, 1, 1, 3));
  ASSERT_EQ(Decode(alpha.h, tiny, 16, 16), kCodecOk);
  // The size mismatch is judged when the colour frame is decoded, where a 16 x 16 alpha plane
  // meets a 32 x 32 picture.
  Vp6Codec::AttachAlpha(colour.h, alpha.h);
  const Vp6Bytes next = colourWriter.WriteFrame(test::Vp6Frame(false, 2, 2, 0, 9));
  EXPECT_EQ(Decode(colour.h, next, 32, 32), kVp6DecodeFailed);
}

TEST(Vp6CodecTest, AlphaPlaneIsTheAlphaStreamsShownPicture) {
  // Post-processed alpha: the colour handle takes the filtered plane.
  tools::Vp6StreamWriter writer;
  Handle colour, alpha;
  // Attaching before any alpha frame succeeds and leaves the plane null, so the caller has to
  // attach again after decoding.
  EXPECT_EQ(Vp6Codec::AttachAlpha(colour.h, alpha.h), kCodecOk);
  EXPECT_EQ(colour.h->planes[3], nullptr) << "nothing decoded yet";
  // Setting 4 is fixed level 3, which writes its result to a separate buffer. That is why the
  // plane shown and the decoder's last frame can be told apart below.
  Vp6Codec::SetPostProcessing(alpha.h, 4);
  ASSERT_EQ(Decode(alpha.h, writer.WriteFrame(test::Vp6Frame(true, 2, 2, 1, 7, 30)), 32, 32), kCodecOk);
  Vp6Codec::AttachAlpha(colour.h, alpha.h);
  EXPECT_EQ(colour.h->planes[3], alpha.h->planes[0]);
  EXPECT_NE(colour.h->planes[3], alpha.decoder()->lastFrame().y);
  EXPECT_EQ(colour.h->alphaHeight, 32);
}

TEST(Vp6CodecTest, LumaOnlyDecoderStaysInStepWithChromaTokens) {
  // Big chroma coefficients in every macroblock: a decoder that skipped
  // them would read the next macroblock's luma from the wrong place.
  tools::Vp6StreamWriter writer;
  Vp6FrameSpec spec = test::Vp6Frame(true, 3, 3, 1, 77, 200);
  writer.SetLumaOnly(true);
  std::unique_ptr<Vp6Decoder> d(Vp6Decoder::Create(0, 0, 1000));
  // Has to match SetLumaOnly on the writer, and is set before the first frame so that no chroma
  // plane is ever produced.
  d->SetAlphaOnly();
  const Vp6Bytes bytes = writer.WriteFrame(spec);
  ASSERT_TRUE(d->DecodeFrame(bytes.data(), bytes.size()));
  // Chroma tokens are still read to keep the position in the stream, but there is no plane to
  // store them in.
  EXPECT_EQ(d->lastFrame().u, nullptr);
  EXPECT_EQ(test::Vp6PictureDifference(d->lastFrame(), writer.picture(), true), "");
}

TEST(Vp6CodecTest, PostProcessingSettings) {
  Handle h;
  Vp6Decoder* d = h.decoder();
  EXPECT_TRUE(d->automatic());
  // The handle compares with the setting it has stored, which is 0 at the start, and returns early
  // when they are equal.
  EXPECT_EQ(Vp6Codec::SetPostProcessing(h.h, 0), kCodecOk);  // already stored: nothing changes
  EXPECT_TRUE(d->automatic());
  struct Case {
    int setting;
    bool automatic;
    int level;
  } cases[] = {{1, false, 0}, {2, false, 1}, {3, false, 2}, {4, false, 3}, {5, false, 4},
               {6, true, -1}, {7, true, -1}, {1, false, 0}};
  // Settings 1 to 5 choose the fixed level one below them, and 6 and 7 return to automatic. A
  // level of -1 in the table means that the level is not checked, since it is then up to the
  // decoder. The last row shows that fixed levels work again after automatic.
  for (const Case& c : cases) {
    Vp6Codec::SetPostProcessing(h.h, c.setting);
    EXPECT_EQ(h.h->postProcessingSetting, c.setting);
    EXPECT_EQ(d->automatic(), c.automatic) << c.setting;
    if (c.level >= 0) {
      EXPECT_EQ(d->postProcessingLevel(), c.level) << c.setting;
    }
  }
  // Goes past the handle, whose stored setting remains 1. Asking for 1 again is therefore no
  // change, and the level stays at 3 instead of falling back to 0.
  d->SetFixedLevel(3);
  Vp6Codec::SetPostProcessing(h.h, 1);  // the stored setting: ignored
  EXPECT_EQ(d->postProcessingLevel(), 3);
}

TEST(Vp6CodecTest, InitialAutomaticLevelFromClockAndSize) {
  struct Case {
    uint32_t mhz;
    int rows, cols;
    int level;
  } cases[] = {{100, 15, 20, 0}, {3000, 15, 20, 4}, {400, 15, 20, 2}, {0, 0, 0, 4}};
  // y = sqrt(w h) / (mhz * 0.7) * 100: 320 x 240 on 400 MHz gives 98.9.
  for (const Case& c : cases) {
    std::unique_ptr<Vp6Decoder> d(Vp6Decoder::Create(16 * c.cols, 16 * c.rows, c.mhz));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->InitialAutoLevel(), c.level) << c.mhz;
    EXPECT_EQ(d->postProcessingLevel(), c.level) << c.mhz;
  }
}

TEST(Vp6CodecTest, AutomaticLevelFollowsTheMeasuredTimes) {
  std::unique_ptr<Vp6Decoder> d(Vp6Decoder::Create(64, 64, 1000));
  d->SetAutomatic(70);  // upper 21700, middle 21000, lower 19600 microseconds
  struct Case {
    uint32_t decode, mean;
    // Microseconds spent at post-processing levels 0 to 4; an entry of 0 above level 0 counts as
    // not measured.
    uint32_t post[5];
    int level;
  } cases[] = {
      {2000, 2000, {0, 100, 200, 300, 400}, 4},        // far below: the highest level that fits
      {15000, 15000, {0, 1000, 3000, 5000, 9000}, 3},  // above upper: 3 is the highest that fits
      {25000, 9000, {0, 1000, 2000, 3000, 4000}, 0},   // above upper: nothing fits with T
      {19000, 19000, {0, 1500, 0, 0, 0}, 0},           // unmeasured levels guessed from the mean
  };
  // The decoder is shared, so the level chosen by one case is the current level of the next. Case
  // two begins at level 4 and totals 15000 + 9000 = 24000, above 21700; level 3 brings it down to
  // 15000 + 5000 = 20000.
  for (const Case& c : cases) {
    d->lastDecodeTime = c.decode;
    d->meanDecodeTime = c.mean;
    std::memcpy(d->postTimes, c.post, sizeof c.post);
    EXPECT_EQ(d->ChooseAutoLevel(), c.level) << c.decode;
  }
  // Between lower and middle the level stays.
  d->SetFixedLevel(3);
  d->SetAutomatic(70);
  d->lastDecodeTime = 20000;
  d->meanDecodeTime = 19500;  // anywhere else the choice would be 0
  const uint32_t post[5] = {0, 100, 200, 1000, 300};
  std::memcpy(d->postTimes, post, sizeof post);
  // Read back from the decoder after SetAutomatic, so that the check compares with the level
  // really in force and not with the 3 given above.
  const int before = d->postProcessingLevel();
  EXPECT_EQ(d->ChooseAutoLevel(), before);
  // Above upper the mean restarts from the last time.
  d->lastDecodeTime = 30000;
  // Choosing a level also updates state: 30000 is above the upper bound of 21700 by itself, so the
  // mean of 19500 is replaced outright and not blended.
  d->ChooseAutoLevel();
  EXPECT_EQ(d->meanDecodeTime, 30000u);
}

}  // namespace
}  // namespace vxm
