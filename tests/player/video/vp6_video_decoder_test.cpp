// The VP6 member of the video decoder family: streamed messages with their
// crop byte, codec id 5 with an alpha stream, embedded frames, key-frame
// tests and the conversion into bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/codec/vp6/vp6_decoder.h"
#include "media/sound/stream_message.h"
#include "player/video/vp6_video_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tools/vp6/vp6_writer.h"

namespace vxm {
namespace {

using tools::Vp6Bytes;
using tools::Vp6FrameSpec;

// Builds a frame of rows x cols macroblocks, each 16 pixels square, so 15 rows and 20 columns make
// 320 x 240. The same arguments are meant to give the same frame. The seed is a by-value copy,
// passed on by address to the coefficient filler, so nothing the filler does to it reaches the
// caller.
Vp6FrameSpec Frame(bool key, int rows, int cols, uint32_t seed) {
  Vp6FrameSpec spec;
  spec.key = key;
  spec.rows = rows;
  spec.cols = cols;
  spec.macroblocks.resize(size_t(rows * cols));
  for (auto& mb : spec.macroblocks) {
    mb.mode = key ? 1 : 2;
    mb.vector = {int16_t(seed % 5), -3};
    tools::FillRandomCoefficients(&mb, &seed, 12, 9);
  }
  return spec;
}

// Two bytes precede the data: type and codec, then the crop byte. Type 1 with codec 4 and crop
// 0x24 starts 0x14 0x24. An EXPECT is used since the ASSERT macros need a function returning void.
// The caller disposes of the message.
StreamMessage* VideoMessage(int frameType, int codec, uint8_t adjust, const Vp6Bytes& data) {
  StreamMessage* m = StreamMessage::New();
  m->SetType(9);
  std::vector<uint8_t> payload{uint8_t(frameType << 4 | codec), adjust};
  payload.insert(payload.end(), data.begin(), data.end());
  EXPECT_TRUE(m->Append(payload.data(), uint32_t(payload.size())));
  return m;
}

// Codec id 5 data: the colour stream's length in 24 bits, colour, alpha.
Vp6Bytes WithAlpha(const Vp6Bytes& colour, const Vp6Bytes& alpha) {
  // The length is stored high byte first: 300 bytes of colour become 0, 1, 44. The alpha stream
  // has no length of its own and runs to the end of the data.
  Vp6Bytes out = {uint8_t(colour.size() >> 16), uint8_t(colour.size() >> 8), uint8_t(colour.size())};
  out.insert(out.end(), colour.begin(), colour.end());
  out.insert(out.end(), alpha.begin(), alpha.end());
  return out;
}

TEST(Vp6VideoDecoder, StreamedKeyFramesSetTheCroppedDisplaySize) {
  tools::Vp6StreamWriter writer;
  Vp6VideoDecoder* decoder = Vp6VideoDecoder::Create(4);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->CodecId(0), 4);
  EXPECT_EQ(decoder->CodecId(1), 5);
  EXPECT_EQ(decoder->CodecId(2), -1);
  // 320 x 240 with the crop byte 0x24: 318 x 236.
  const Vp6Bytes key = writer.WriteFrame(Frame(true, 15, 20, 1));
  // Refused on its frame type; the same key frame is accepted right after with type 1, which also
  // shows that the refusal leaves the decoder usable.
  StreamMessage* typeZero = VideoMessage(0, 4, 0x24, key);
  EXPECT_FALSE(decoder->DecodeMessage(nullptr, typeZero, true));
  StreamMessage::Dispose(typeZero);
  StreamMessage* m = VideoMessage(1, 4, 0x24, key);
  ASSERT_TRUE(decoder->DecodeMessage(nullptr, m, true));
  StreamMessage::Dispose(m);
  EXPECT_EQ(decoder->displayWidth(), 318);
  EXPECT_EQ(decoder->displayHeight(), 236);
  EXPECT_EQ(decoder->colour()->width, 318);
  EXPECT_EQ(decoder->colour()->height, 236);
  // Inter frames keep the size whatever their crop byte says.
  const Vp6Bytes inter = writer.WriteFrame(Frame(false, 15, 20, 2));
  // A crop byte of zero would mean 320 x 240 on a key frame, so a width still at 318 proves that
  // it was ignored.
  m = VideoMessage(2, 4, 0x00, inter);
  ASSERT_TRUE(decoder->DecodeMessage(nullptr, m, true));
  StreamMessage::Dispose(m);
  EXPECT_EQ(decoder->displayWidth(), 318);
  EXPECT_EQ(decoder->decodedFrames, 2);
  EXPECT_NE(decoder->colour()->planes[0], nullptr);
  // The stride follows the coded width of 320 plus 96, not the cropped width of 318.
  EXPECT_EQ(decoder->colour()->lumaStride, 320 + 96);
  // A message too short for a frame.
  m = VideoMessage(1, 4, 0x24, Vp6Bytes{});
  EXPECT_FALSE(decoder->DecodeMessage(nullptr, m, true));
  StreamMessage::Dispose(m);
  decoder->Release();
}

// The high four bits of the crop byte come off the width and the low four off the height. For 2
// rows and 3 columns the coded size is 48 x 32, and 0x13 leaves 47 x 29. 0xFF takes 15 off both
// sides of a single macroblock, leaving one pixel.
TEST(Vp6VideoDecoder, CropBytesOfOddSizes) {
  struct Case {
    int rows, cols;
    uint8_t crop;
    int width, height;
  } cases[] = {{2, 3, 0x13, 47, 29}, {1, 1, 0xFF, 1, 1}, {5, 1, 0x0F, 16, 65}, {1, 2, 0x70, 25, 16}};
  for (const Case& c : cases) {
    tools::Vp6StreamWriter writer;
    Vp6VideoDecoder* decoder = Vp6VideoDecoder::Create(4);
    ASSERT_NE(decoder, nullptr);
    StreamMessage* m = VideoMessage(1, 4, c.crop, writer.WriteFrame(Frame(true, c.rows, c.cols, 4)));
    EXPECT_TRUE(decoder->DecodeMessage(nullptr, m, true));
    StreamMessage::Dispose(m);
    EXPECT_EQ(decoder->displayWidth(), c.width);
    EXPECT_EQ(decoder->displayHeight(), c.height);
    EXPECT_EQ(decoder->colour()->width, c.width);
    decoder->Release();
  }
}

TEST(Vp6VideoDecoder, AlphaStreamsGiveTransparentBitmaps) {
  // Inter frames build on earlier frames of their own stream, so colour and alpha each need a
  // writer that lives through the whole loop.
  tools::Vp6StreamWriter colourWriter, alphaWriter;
  Vp6VideoDecoder* decoder = Vp6VideoDecoder::Create(5);
  ASSERT_NE(decoder, nullptr);
  for (int f = 0; f < 3; ++f) {
    const Vp6Bytes colour = colourWriter.WriteFrame(Frame(f == 0, 2, 3, uint32_t(f + 3)));
    const Vp6Bytes alpha = alphaWriter.WriteFrame(Frame(f == 0, 2, 3, uint32_t(f + 30)));
    // Set only after the first alpha frame is written, so the key frame is produced under the
    // writer's initial setting and the two inter frames under the luma-only one.
    if (f == 0) alphaWriter.SetLumaOnly(true);
    const Vp6Bytes data = WithAlpha(colour, alpha);
    EXPECT_EQ(decoder->IsKeyFrame(nullptr, data.data(), data.size()), f == 0);
    StreamMessage* m = VideoMessage(f == 0 ? 1 : 2, 5, 0x00, data);
    ASSERT_TRUE(decoder->DecodeMessage(nullptr, m, true)) << f;
    StreamMessage::Dispose(m);
    ASSERT_NE(decoder->alpha(), nullptr);
    // The fourth colour plane is the alpha decoder's luma plane itself, the same pointer and not a
    // copy, so it has to match again after every frame.
    EXPECT_EQ(decoder->colour()->planes[3], decoder->alpha()->planes[0]);
  }
  EXPECT_EQ(decoder->displayWidth(), 48);
  BitmapSurface bitmap;
  ASSERT_TRUE(bitmap.Init(kBitmapDepth32, 48, 32, nullptr, false));
  ASSERT_TRUE(decoder->ConvertFrame(&bitmap));
  bitmap.Lock();
  // Counts pixels whose fourth byte, the alpha, differs from 255. An image converted without its
  // alpha stream would be opaque throughout and leave the count at zero.
  int translucent = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) translucent += bitmap.Row(y)[4 * x + 3] != 255;
  EXPECT_GT(translucent, 0) << "the alpha plane reaches the pixels";
  bitmap.Unlock();
  // Lengths that do not leave both streams some bytes are refused.
  for (const Vp6Bytes& bad : {Vp6Bytes{0, 0}, Vp6Bytes{0, 0, 0, 1, 2}, Vp6Bytes{0, 0, 9, 1, 2, 3}}) {
    StreamMessage* m = VideoMessage(1, 5, 0, bad);
    // In turn: two bytes cannot hold the three-byte length, a length of 0 leaves colour empty, and
    // a length of 9 exceeds the three bytes that follow.
    EXPECT_FALSE(decoder->DecodeMessage(nullptr, m, true));
    StreamMessage::Dispose(m);
  }
  decoder->Release();
}

// Embedded data is the bare VP6 frame, with neither the type byte nor the crop byte in front, so
// the key-frame test reads the frame itself.
TEST(Vp6VideoDecoder, EmbeddedFramesAndTheirPixels) {
  tools::Vp6StreamWriter writer;
  Vp6VideoDecoder* decoder = Vp6VideoDecoder::Create(4);
  ASSERT_NE(decoder, nullptr);
  const Vp6Bytes key = writer.WriteFrame(Frame(true, 2, 2, 8));
  EXPECT_TRUE(decoder->IsKeyFrame(nullptr, key.data(), key.size()));
  // Without a display object there is no display size to show.
  EXPECT_FALSE(decoder->DecodeData(nullptr, key.data(), key.size()));
  const Vp6Bytes inter = writer.WriteFrame(Frame(false, 2, 2, 9));
  EXPECT_FALSE(decoder->IsKeyFrame(nullptr, inter.data(), inter.size()));
  // Codec id 3 yields a null decoder, so there is nothing to release for it.
  EXPECT_FALSE(Vp6VideoDecoder::Create(3));
  decoder->Release();
}

}  // namespace
}  // namespace vxm
