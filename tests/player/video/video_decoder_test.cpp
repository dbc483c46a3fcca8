/*
 * Feeds the H.263 and screen video decoders whole stream messages or bare pictures, then reads
 * back the frame count, the codec size and the pixels. VideoMessage puts one byte of frame type
 * and codec id in front of the encoded data, and DecodeMessage is handed the result. The H.263
 * pixels are held against a second codec driven directly on the same picture. A decoder keeps its
 * state between calls, so pictures go in encoding order, and each test disposes of its own
 * messages and releases its decoder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/codec/h263/motion_search.h"
#include "media/sound/stream_message.h"
#include "player/video/h263_video_decoder.h"
#include "player/video/screen_video_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tests/media/video_test_pictures.h"

namespace vxm {
namespace {

// The frame type fills the high four bits and the codec id the low four, so type 2 with codec 2
// gives 0x22. The cast is required because a braced list does not accept narrowing from int. The
// caller owns the message and has to dispose of it.
StreamMessage* VideoMessage(int frameType, int codec, const std::vector<uint8_t>& data) {
  StreamMessage* m = StreamMessage::New();
  m->SetType(9);
  std::vector<uint8_t> payload{uint8_t(frameType << 4 | codec)};
  payload.insert(payload.end(), data.begin(), data.end());
  EXPECT_TRUE(m->Append(payload.data(), uint32_t(payload.size())));
  return m;
}

TEST(H263VideoDecoder, DecodesMessagesButNotFrameTypeZero) {
  ResetRefreshSeed();
  const auto pictures = test::EncodeTestPictures(64, 48, 3);
  ASSERT_EQ(pictures.size(), 3u);
  H263VideoDecoder* decoder = H263VideoDecoder::Create();
  ASSERT_NE(decoder, nullptr);
  EXPECT_TRUE(decoder->IsKeyFrame(nullptr, pictures[0].data(), pictures[0].size()));
  EXPECT_FALSE(decoder->IsKeyFrame(nullptr, pictures[1].data(), pictures[1].size()));
  // This is the same picture that decodes as the first one in the loop below, so the zero frame
  // type alone accounts for the refusal.
  StreamMessage* typeZero = VideoMessage(0, 2, pictures[0]);
  EXPECT_FALSE(decoder->DecodeMessage(nullptr, typeZero, true));
  EXPECT_EQ(decoder->decodedFrames, 0);
  for (int i = 0; i < 3; ++i) {
    StreamMessage* m = VideoMessage(i == 0 ? 1 : 2, 2, pictures[i]);
    EXPECT_TRUE(decoder->DecodeMessage(nullptr, m, true)) << i;
    StreamMessage::Dispose(m);
  }
  EXPECT_EQ(decoder->decodedFrames, 3);
  // The codec was made anew for the pictures' size.
  EXPECT_EQ(decoder->handle()->width, 64);
  // The payload is just the byte 0x12, with no picture behind it.
  StreamMessage* empty = VideoMessage(1, 2, {});
  EXPECT_FALSE(decoder->DecodeMessage(nullptr, empty, true));
  StreamMessage::Dispose(empty);
  StreamMessage::Dispose(typeZero);
  decoder->Release();
}

TEST(H263VideoDecoder, FollowsASizeChangeAndConvertsIntoBitmaps) {
  ResetRefreshSeed();
  const auto large = test::EncodeTestPictures(64, 48, 2);
  ResetRefreshSeed();
  const auto small = test::EncodeTestPictures(32, 32, 1);
  H263VideoDecoder* decoder = H263VideoDecoder::Create();
  ASSERT_NE(decoder, nullptr);
  // Bare pictures, without the leading type byte. Decoding at 64 x 48 first means the 32 x 32
  // picture meets a codec of the wrong size.
  for (const auto& p : large) ASSERT_TRUE(decoder->DecodeData(nullptr, p.data(), p.size()));
  ASSERT_TRUE(decoder->DecodeData(nullptr, small[0].data(), small[0].size()));
  EXPECT_EQ(decoder->handle()->width, 32);
  EXPECT_EQ(decoder->handle()->height, 32);

  BitmapSurface bitmap;
  ASSERT_TRUE(bitmap.Init(kBitmapDepth32, 32, 32, nullptr, false));
  EXPECT_TRUE(decoder->ConvertFrame(&bitmap));
  // The same picture through a codec of its own.
  H263DecoderHandle* direct = H263Codec::CreateDecoder(32, 32);
  std::vector<uint8_t> expected(32 * 32 * 4);
  RgbPicture picture{kRgbPicture32, 32, 32, 0, 32 * 4, expected.data()};
  ASSERT_EQ(H263Codec::DecodeFrame(direct, small[0].data(), small[0].size(), &picture), 0);
  bitmap.Lock();
  // One compare covers the whole image only because bitmap rows have no padding: 32 pixels of 4
  // bytes make 128 bytes a row, 4096 in all.
  EXPECT_EQ(0, std::memcmp(bitmap.bits, expected.data(), expected.size()));
  // The pixel-access operations read the same picture.
  uint32_t pixel = 0, stored = 0;
  decoder->GetPixel32(5, 7, &pixel);
  std::memcpy(&stored, bitmap.Row(7) + 4 * 5, 4);
  EXPECT_EQ(pixel, stored);
  std::vector<uint32_t> row(32);
  // The row is given in 16.16 fixed point, so 9 << 16 is row 9, whereas GetPixel32 above takes
  // whole pixels.
  decoder->GetRow32(0, 9 << 16, 32, row.data());
  EXPECT_EQ(0, std::memcmp(row.data(), bitmap.Row(9), 32 * 4));
  uint16_t sixteen = 0;
  decoder->GetPixel16(5, 7, &sixteen, true);
  EXPECT_EQ(sixteen, ArgbTo16(stored, 5));
  bitmap.Unlock();
  bitmap.Free();
  H263Codec::DestroyDecoder(direct);
  decoder->Release();
}

TEST(ScreenVideoDecoder, MessagesIncludeTheirFirstByte) {
  ScreenVideoDecoder* decoder = new ScreenVideoDecoder();
  StreamMessage* shortMessage = StreamMessage::New();
  const uint8_t six[6] = {0x13, 0x00, 0x10, 0x00, 0x10, 0x00};
  shortMessage->Append(six, 6);
  EXPECT_FALSE(decoder->DecodeMessage(nullptr, shortMessage, false));
  StreamMessage::Dispose(shortMessage);
  // A 16 x 16 frame whose one block is unchanged.
  StreamMessage* m = StreamMessage::New();
  const uint8_t frame[7] = {0x23, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00};
  m->Append(frame, 7);
  EXPECT_TRUE(decoder->DecodeMessage(nullptr, m, false));
  StreamMessage::Dispose(m);
  EXPECT_EQ(decoder->decodedFrames, 1);
  // Starts at a value that is not the expected one, so the check passes only if the call writes
  // opaque black.
  uint32_t pixel = 7;
  decoder->GetPixel32(0, 0, &pixel);
  EXPECT_EQ(pixel, 0xFF000000u);
  BitmapSurface bitmap;
  EXPECT_FALSE(decoder->ConvertFrame(&bitmap));
  decoder->Release();
}

}  // namespace
}  // namespace vxm
