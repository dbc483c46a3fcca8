// Video objects of embedded video streams: the bitmap and decoder made on
// placement, the kind of bitmap chosen for the placement, and the frame
// drawn into the stage.
#include <vector>

#include "display_tree_fixture.h"
#include "media/codec/h263/motion_search.h"
#include "media/video/h263_codec.h"
#include "player/video/video_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tools/lib/media_tags.h"

namespace vxm::test {
namespace {

using tools::Bytes;

// Smaller than the 40-pixel stage, so a video placed without scaling leaves white columns and rows
// that the pixel checks also cover.
constexpr int kVideoSide = 32;

// One key picture of a gradient, and its decoded pixels (0xFFRRGGBB).
struct KeyPicture {
  // The encoded picture, used as the payload of the movie's video frame tag.
  Bytes bytes;
  std::vector<uint32_t> decoded;
  // Encodes the gradient and decodes it again directly through the codec. Encoding is lossy, so
  // the tests compare the stage with this decoded result and not with the source gradient.
  // Failures are reported with EXPECT because ASSERT macros cannot be used in a constructor.
  KeyPicture() : decoded(size_t(kVideoSide) * kVideoSide) {
    // Filled with 255 because the loop writes three bytes of each pixel and leaves the fourth as
    // it is.
    Bytes rgb(size_t(kVideoSide) * kVideoSide * 4, 255);
    for (int y = 0; y < kVideoSide; ++y)
      for (int x = 0; x < kVideoSide; ++x) {
        uint8_t* p = rgb.data() + (size_t(y) * kVideoSide + x) * 4;
        // Nothing wraps at the far edge: for x = 31 the first byte is 248 and the third is 200 -
        // 124 = 76.
        p[0] = uint8_t(x * 8), p[1] = uint8_t(y * 8), p[2] = uint8_t(200 - x * 4);
      }
    ResetRefreshSeed();
    H263EncoderHandle* encoder = H263Codec::CreateEncoder(kVideoSide, kVideoSide);
    RgbPicture source{kRgbPicture32, kVideoSide, kVideoSide, 0, kVideoSide * 4, rgb.data()};
    bytes.resize(16384);
    // Passed in as the room in the buffer and read back as the encoded length, to which the buffer
    // is then cut.
    uint32_t size = uint32_t(bytes.size());
    EXPECT_EQ(H263Codec::EncodeFrame(encoder, source, 1, 0, 90, 15.0f, bytes.data(), &size, nullptr, nullptr), 0);
    bytes.resize(size);
    H263Codec::DestroyEncoder(encoder);
    H263DecoderHandle* decoder = H263Codec::CreateDecoder(kVideoSide, kVideoSide);
    // The drawing tests compare with tolerance 0, so decoding with these parameters has to give
    // the same pixels as the player's own decoder.
    const int32_t noFilter[2] = {8, 1};
    H263Codec::SetDecoderParams(decoder, noFilter);
    // Decodes straight into the vector, which the initializer list has already sized to 32 x 32
    // pixels.
    RgbPicture target{kRgbPicture32, kVideoSide, kVideoSide, 0, kVideoSide * 4,
                      reinterpret_cast<uint8_t*>(decoded.data())};
    EXPECT_EQ(H263Codec::DecodeFrame(decoder, bytes.data(), bytes.size(), &target), 0);
    H263Codec::DestroyDecoder(decoder);
  }
};

class VideoDisplayTest : public DisplayTreeTest {
 protected:
  // Returns the placed object before any drawing, so a test can look at its state before the first
  // frame is decoded. The codec comes before the flags here, but after them in the stream
  // definition. Flags 2 and 3 differ in bit 0, which turns smoothing on.
  DisplayObject* PlaceVideo(uint8_t codec, uint8_t flags, const tools::MatrixRecord& matrix) {
    tools::MovieBuilder b(8);
    b.tags().Tag(tools::EncodeVideoStream({1, 1, kVideoSide, kVideoSide, flags, codec}));
    b.tags().Tag(tools::EncodeVideoFrame(1, 0, picture_.bytes));
    tools::Placement p;
    p.characterId = 1;
    p.depth = 1;
    p.matrix = matrix;
    // On a video placement the ratio selects the frame of the stream, here the only one.
    p.ratio = 0;
    b.tags().Tag(tools::EncodePlacement(p)).FrameEnd();
    Sprite* s = Start(b.Build());
    return At(s->displayObject, 1);
  }
  KeyPicture picture_;
};

TEST_F(VideoDisplayTest, PlacementMakesAnEmptyBitmapAndTheDecoder) {
  DisplayObject* o = PlaceVideo(2, 2, tools::MatrixRecord::Translate(0, 0));
  ASSERT_NE(o, nullptr);
  // No frame has been shown yet; the first draw changes this to 0.
  EXPECT_EQ(o->extras().videoFrameNumber, 65535);
  ASSERT_NE(o->extras().bitmapSurface, nullptr);
  EXPECT_EQ(o->extras().bitmapSurface->cleared, 1);
  auto* decoder = static_cast<VideoDecoder*>(o->extras().videoDecoder);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->CodecId(0), 2);
  // Only the object holds the decoder so far. A bitmap that draws through the decoder adds a
  // second reference.
  EXPECT_EQ(decoder->RefCount(), 1);
}

TEST_F(VideoDisplayTest, PlainVideoDrawsThroughTheDecoder) {
  DisplayObject* o = PlaceVideo(2, 2, tools::MatrixRecord::Translate(0, 0));
  ASSERT_NE(o, nullptr);
  Draw();
  const BitmapSurface* bitmap = o->extras().bitmapSurface;
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->depthCode, kBitmapDepthSource);
  EXPECT_EQ(bitmap->cleared, 0);
  auto* decoder = static_cast<VideoDecoder*>(o->extras().videoDecoder);
  EXPECT_EQ(bitmap->source, decoder);
  EXPECT_EQ(decoder->RefCount(), 2);  // the object's and the bitmap's
  EXPECT_EQ(decoder->decodedFrames, 1);
  EXPECT_EQ(o->extras().videoFrameNumber, 0);
  // One video pixel on one stage pixel, the rest of the stage white.
  EXPECT_EQ(Mismatches(
                [&](int x, int y) {
                  return x < kVideoSide && y < kVideoSide ? picture_.decoded[size_t(y) * kVideoSide + x] : 0xFFFFFFFFu;
                },
                0),
            0);
  // Drawn again without a change: nothing is decoded again.
  o->FreeRenderData();
  // The render data was freed first because an unchanged object would otherwise draw from it
  // again, and the count below would prove little.
  Draw();
  EXPECT_EQ(decoder->decodedFrames, 1);
}

// A quarter turn is all skew: x' = 40 pixels - y and y' = x. The shift, in twips, brings the
// turned picture back onto the stage.
tools::MatrixRecord QuarterTurn() {
  tools::MatrixRecord m = tools::MatrixRecord::Translate(40 * 20, 0);
  // The zero scales must be written out, since a matrix record without a scale means a scale of 1.
  m.hasScale = true;
  m.scaleX = m.scaleY = 0;
  m.hasRotate = true;
  m.rotateSkew0 = 0x10000;
  m.rotateSkew1 = -0x10000;
  return m;
}

TEST_F(VideoDisplayTest, RotatedVideoGetsA32BitBitmapAndTurns) {
  DisplayObject* o = PlaceVideo(2, 2, QuarterTurn());
  ASSERT_NE(o, nullptr);
  Draw();
  const BitmapSurface* bitmap = o->extras().bitmapSurface;
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->depthCode, kBitmapDepth32);
  EXPECT_TRUE(bitmap->HasPixels());
  // This bitmap has pixels of its own and keeps no reference to the decoder.
  EXPECT_EQ(static_cast<VideoDecoder*>(o->extras().videoDecoder)->RefCount(), 1);
  // Video pixel (x, y) lands on stage pixel (39 - y, x).
  EXPECT_EQ(Mismatches(
                [&](int x, int y) {
                  // The inverse mapping: stage pixel (10, 5) shows video pixel (5, 29). Stage
                  // columns 0 to 7 give a vy of 32 or more and stay white.
                  const int vx = y, vy = 39 - x;
                  return vx < kVideoSide && vy < kVideoSide ? picture_.decoded[size_t(vy) * kVideoSide + vx] : 0xFFFFFFFFu;
                },
                0),
            0);
}

TEST_F(VideoDisplayTest, SkewedVideoGetsA32BitBitmap) {
  tools::MatrixRecord skewed = tools::MatrixRecord::Translate(0, 0);
  skewed.hasRotate = true;
  // 0x2000 is 0.125 in 16.16, a sideways shift of one pixel every eight rows. One skew term with
  // the scale left at 1 is enough to rule out drawing through the decoder.
  skewed.rotateSkew1 = 0x2000;
  DisplayObject* o = PlaceVideo(2, 2, skewed);
  ASSERT_NE(o, nullptr);
  Draw();
  EXPECT_EQ(o->extras().bitmapSurface->depthCode, kBitmapDepth32);
}

TEST_F(VideoDisplayTest, SmoothedVideoGetsA32BitBitmap) {
  DisplayObject* o = PlaceVideo(2, 3, tools::MatrixRecord::Translate(0, 0));
  ASSERT_NE(o, nullptr);
  Draw();
  const BitmapSurface* bitmap = o->extras().bitmapSurface;
  EXPECT_EQ(bitmap->depthCode, kBitmapDepth32);
  EXPECT_TRUE(bitmap->HasPixels());
  // Unscaled, the smoothed picture is the picture.
  EXPECT_LE(Distance(Pixel(10, 12), picture_.decoded[size_t(12) * kVideoSide + 10]), 2);
}

TEST_F(VideoDisplayTest, RatioOnAFrameWithoutDataShowsTheFrameBefore) {
  tools::MovieBuilder b(8);
  // The stream declares three frames, but only frame 0 gets a data tag.
  b.tags().Tag(tools::EncodeVideoStream({1, 3, kVideoSide, kVideoSide, 2, 2}));
  b.tags().Tag(tools::EncodeVideoFrame(1, 0, picture_.bytes));
  tools::Placement p;
  p.characterId = 1;
  p.depth = 1;
  p.matrix = tools::MatrixRecord::Translate(0, 0);
  p.ratio = 2;
  b.tags().Tag(tools::EncodePlacement(p)).FrameEnd();
  Sprite* s = Start(b.Build());
  DisplayObject* o = At(s->displayObject, 1);
  ASSERT_NE(o, nullptr);
  Draw();
  // Records the frame actually shown, not the ratio of 2 that was asked for.
  EXPECT_EQ(o->extras().videoFrameNumber, 0);
  EXPECT_EQ(static_cast<VideoDecoder*>(o->extras().videoDecoder)->decodedFrames, 1);
  EXPECT_EQ(Pixel(4, 4), picture_.decoded[size_t(4) * kVideoSide + 4]);
}

class CodecWithoutDecoderTest : public VideoDisplayTest, public ::testing::WithParamInterface<int> {};

// For codec 6 the refusal belongs to placement: CreateVideoDecoder does make a decoder for it, as
// the factory test below checks.
TEST_P(CodecWithoutDecoderTest, AttachesNothingAndDrawsNothing) {
  DisplayObject* o = PlaceVideo(uint8_t(GetParam()), 0, tools::MatrixRecord::Translate(0, 0));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->extras().videoDecoder, nullptr);
  Draw();
  EXPECT_EQ(Pixel(3, 3), 0xFFFFFFFFu);
}

// Codec 1 has no decoder; screen video 2 is not embedded.
INSTANTIATE_TEST_SUITE_P(Codecs, CodecWithoutDecoderTest, ::testing::Values(1, 6));

TEST(VideoDecoderFactory, CreatesTheMembersItHas) {
  struct Case {
    int codec;
    // The codec ids a decoder reports by index, with -1 past the last. Codecs 3 and 6 report the
    // same pair, as do 4 and 5.
    int variant0, variant1;
  } cases[] = {{2, 2, -1}, {3, 3, 6}, {6, 3, 6}, {4, 4, 5}, {5, 4, 5}};
  for (const Case& c : cases) {
    VideoDecoder* d = CreateVideoDecoder(c.codec);
    ASSERT_NE(d, nullptr) << c.codec;
    EXPECT_EQ(d->CodecId(0), c.variant0);
    EXPECT_EQ(d->CodecId(1), c.variant1);
    EXPECT_EQ(d->CodecId(2), -1);
    d->Release();
  }
  for (int codec : {0, 1, 7, 15}) EXPECT_EQ(CreateVideoDecoder(codec), nullptr) << codec;
}

}  // namespace
}  // namespace vxm::test
