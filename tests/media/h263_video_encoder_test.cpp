/*
 * Feeds synthetic camera frames to the H.263 encoder and checks the messages it returns. The first
 * byte of a message holds the frame type in its high half and the codec id in its low half, and
 * the coded picture follows. Each test keeps one encoder for all its frames, so key frame spacing,
 * rate control and the similarity value depend on the order of the calls. Time comes from a clock
 * the tests move by hand. A returned message belongs to the test, which disposes of it; a null
 * result means nothing was sent.
 */
#include "media/capture/h263_video_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/sound/stream_message.h"
#include "media/video/h263_codec.h"
#include "tests/media/video_test_pictures.h"

namespace vxm {
namespace {

// Time in milliseconds, as the encoder sees it. It stands still unless a test advances it and is
// not reset between tests, so tests use differences or the current value, never a fixed time.
uint32_t g_clock = 10000;
uint32_t Clock() { return g_clock; }

// A camera frame (24-bit, bottom-up) of the moving test picture.
std::vector<uint8_t> CameraFrame(int w, int h, int frame) {
  test::RgbTestPicture top(w, h, frame, kRgbPicture24);
  std::vector<uint8_t> out(top.bytes.size());
  // Turns the picture over: row y goes to row h - 1 - y. Rows are packed at three bytes per pixel,
  // without padding.
  for (int y = 0; y < h; ++y)
    std::copy(top.bytes.begin() + size_t(y) * w * 3, top.bytes.begin() + size_t(y + 1) * w * 3,
              out.begin() + size_t(h - 1 - y) * w * 3);
  return out;
}

// Noise that no encoder can make small.
std::vector<uint8_t> NoiseFrame(int w, int h, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(size_t(w) * h * 3);
  for (uint8_t& b : out) b = uint8_t(random());
  return out;
}

class H263VideoEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override { encoder.SetClock(&Clock); }
  // Encodes one frame with the fixture's current settings and overwrites motion. The input only
  // borrows the frame, which therefore has to live until the call returns.
  StreamMessage* EncodeFrame(const std::vector<uint8_t>& frame, int w, int h, float fps = 15) {
    EncoderInput input{&settings, w, h, fps, frame.data()};
    return encoder.Encode(input, &motion);
  }
  CaptureSettings settings;
  H263VideoEncoder encoder;
  // Starts at -1, so a test can tell a reported 0 from a value that was never written.
  int32_t motion = -1;
};

// Cameras reach their encoders through the family's interface: the codec
// id it reports is the one its messages carry; the base sends nothing.
TEST_F(H263VideoEncoderTest, TheEncoderFamilyInterfaceReportsTheCodecItsMessagesCarry) {
  settings.quality = 60;
  // The calls go through a base class reference, so they reach the H.263 encoder only by virtual
  // dispatch.
  VideoEncoder& family = encoder;
  EXPECT_EQ(family.CodecId(0), 2);
  EXPECT_EQ(family.CodecId(1), 2);
  const std::vector<uint8_t> frame = CameraFrame(32, 32, 0);
  EncoderInput input{&settings, 32, 32, 15, frame.data()};
  StreamMessage* m = family.Encode(input, &motion);
  ASSERT_NE(m, nullptr);
  ASSERT_GT(m->Length(), 1u);
  EXPECT_EQ(m->data[0] & 0x0F, family.CodecId(0));
  StreamMessage::Dispose(m);

  VideoEncoder base;
  int32_t untouched = 77;
  EXPECT_EQ(base.CodecId(0), 0);
  EXPECT_EQ(base.Encode(input, &untouched), nullptr);
  // The base class leaves the similarity value alone, whereas the H.263 encoder sets it to 0 when
  // it has nothing to send.
  EXPECT_EQ(untouched, 77);
}

TEST_F(H263VideoEncoderTest, KeyFramesComeEveryIntervalAfterAStart) {
  settings.quality = 60;
  settings.bandwidth = 0;
  settings.keyFrameInterval = 15;
  for (int i = 0; i < 32; ++i) {
    g_clock += 66;
    StreamMessage* m = EncodeFrame(CameraFrame(64, 48, i), 64, 48);
    ASSERT_NE(m, nullptr) << i;
    EXPECT_EQ(m->Type(), kMsgVideo);
    EXPECT_EQ(m->Timestamp(), g_clock);
    ASSERT_GT(m->Length(), 1u);
    // With an interval of 15, frames 0, 15 and 30 are key frames: type 1 and codec 2 make 0x12.
    // The frames between have type 2 or 3.
    if (i == 0 || i == 15 || i == 30) {
      EXPECT_EQ(m->data[0], 0x12) << "frame " << i + 1;
    } else {
      EXPECT_TRUE(m->data[0] == 0x22 || m->data[0] == 0x32) << "frame " << i + 1;
    }
    StreamMessage::Dispose(m);
  }
  // A new size makes a new codec and starts the count again.
  StreamMessage* m = EncodeFrame(CameraFrame(32, 32, 0), 32, 32);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->data[0], 0x12);
  StreamMessage::Dispose(m);
  m = EncodeFrame(CameraFrame(32, 32, 1), 32, 32);
  ASSERT_NE(m, nullptr);
  // The second frame at the new size is not a key frame, so it is the change of size that restarts
  // the count.
  EXPECT_NE(m->data[0], 0x12);
  StreamMessage::Dispose(m);
}

// With bandwidth alone, each frame gets an equal share, rounded down: 16384 / 15 gives 1092 bytes.
// Once a quality is set it stays fixed and the share is 0, even if a bandwidth is given too. The
// values are read after a frame has been encoded with the new settings.
TEST_F(H263VideoEncoderTest, RateControlRegimes) {
  struct Case {
    int bandwidth, quality;
    float fps;
    int bytesPerFrame, fixedQuality;
  } cases[] = {{16384, 0, 15, 1092, 0}, {8000, 0, 10, 800, 0}, {0, 70, 15, 0, 70},
               {8000, 50, 15, 0, 50}};
  for (const Case& c : cases) {
    settings.bandwidth = c.bandwidth;
    settings.quality = c.quality;
    StreamMessage::Dispose(EncodeFrame(CameraFrame(48, 32, 0), 48, 32, c.fps));
    EXPECT_EQ(encoder.bytesPerFrame(), c.bytesPerFrame);
    EXPECT_EQ(encoder.fixedQuality(), c.fixedQuality);
  }
}

// With both a quality and a bandwidth set, the encoder keeps the quality and meets the limit by
// leaving out whole frames. Noise makes the frames large enough for that to happen.
TEST_F(H263VideoEncoderTest, BandwidthCapDropsFramesAndForcesAKeyFrame) {
  settings.bandwidth = 8000;
  settings.quality = 50;
  int dropped = 0, sentBytes = 0, keyAfterDrop = 0;
  bool lastDropped = false;
  const uint32_t start = g_clock;
  for (int i = 0; i < 60; ++i) {
    g_clock += 66;  // 15 frames a second
    StreamMessage* m = EncodeFrame(NoiseFrame(64, 48, unsigned(i)), 64, 48);
    if (m == nullptr) {
      ++dropped;
      lastDropped = true;
      continue;
    }
    // The receiver never got the dropped frame, so the next one sent must not depend on it. The
    // flag stays set through several drops in a row.
    if (lastDropped) {
      EXPECT_EQ(m->data[0], 0x12);
      ++keyAfterDrop;
    }
    lastDropped = false;
    sentBytes += int(m->Length());
    StreamMessage::Dispose(m);
  }
  EXPECT_GT(dropped, 0);
  EXPECT_GT(keyAfterDrop, 0);
  // About the cap over the four seconds (one frame of overshoot a second).
  const double seconds = (g_clock - start) / 1000.0;
  // The bound is 12800 bytes a second, or about 50,700 bytes over the 3.96 seconds that the clock
  // advances.
  EXPECT_LT(sentBytes / seconds, 8000 * 1.6);

  // Without a cap nothing is dropped.
  settings.bandwidth = 0;
  for (int i = 0; i < 20; ++i) {
    g_clock += 66;
    StreamMessage* m = EncodeFrame(NoiseFrame(64, 48, unsigned(100 + i)), 64, 48);
    EXPECT_NE(m, nullptr);
    StreamMessage::Dispose(m);
  }
}

TEST_F(H263VideoEncoderTest, NothingIsSentWithoutACodecOrAFrame) {
  // The buffer really holds 4000 x 8 pixels, so the null result comes from the dimensions and not
  // from missing data.
  std::vector<uint8_t> big(size_t(4000) * 8 * 3);
  EXPECT_EQ(EncodeFrame(big, 4000, 8), nullptr);  // no codec for that size
  EXPECT_EQ(motion, 0);
  EncoderInput noFrame{&settings, 32, 32, 15, nullptr};
  // Reset so that the 0 expected below must come from the second call.
  motion = -1;
  EXPECT_EQ(encoder.Encode(noFrame, &motion), nullptr);
  EXPECT_EQ(motion, 0);
}

TEST_F(H263VideoEncoderTest, StillPicturesReportFullSimilarity) {
  settings.quality = 80;
  settings.bandwidth = 0;
  const std::vector<uint8_t> still = CameraFrame(64, 48, 3);
  // The first frame has no predecessor to resemble; motion keeps the value of the third, which
  // follows an identical picture.
  for (int i = 0; i < 3; ++i) StreamMessage::Dispose(EncodeFrame(still, 64, 48));
  EXPECT_GE(motion, 95);
  // Copied because the next EncodeFrame overwrites motion.
  int32_t stillMotion = motion;
  StreamMessage::Dispose(EncodeFrame(NoiseFrame(64, 48, 7), 64, 48));
  EXPECT_LT(motion, stillMotion);
}

TEST_F(H263VideoEncoderTest, DecodedFramesMatchTheCameraPicture) {
  settings.quality = 80;
  settings.bandwidth = 0;
  const int w = 96, h = 64;
  H263DecoderHandle* decoder = H263Codec::CreateDecoder(w, h);
  ASSERT_NE(decoder, nullptr);
  std::vector<uint8_t> out(size_t(w) * h * 4);
  RgbPicture picture{kRgbPicture32, w, h, 0, w * 4, out.data()};
  for (int i = 0; i < 5; ++i) {
    StreamMessage* m = EncodeFrame(CameraFrame(w, h, i), w, h);
    ASSERT_NE(m, nullptr);
    // The decoder takes the bare H.263 picture, so the leading type and codec byte is skipped.
    // Inter frames build on earlier ones, so every message is decoded in order.
    ASSERT_EQ(H263Codec::DecodeFrame(decoder, m->data + 1, m->Length() - 1, &picture), 0);
    test::RgbTestPicture expected(w, h, i);
    const double psnr = test::RgbPsnr(out.data(), expected.bytes.data(), size_t(w) * h);
    // The coding is lossy, so the pictures are compared by signal-to-noise ratio and not for
    // equality.
    EXPECT_GT(psnr, 22.0) << i;
    // Upright: the picture turned over matches far worse.
    std::vector<uint8_t> turned(expected.bytes.size());
    for (int y = 0; y < h; ++y)
      std::copy(expected.bytes.begin() + size_t(y) * w * 4,
                expected.bytes.begin() + size_t(y + 1) * w * 4,
                turned.begin() + size_t(h - 1 - y) * w * 4);
    // A gap of 6 dB means about four times the squared error, which a picture decoded upside down
    // could not show.
    EXPECT_LT(test::RgbPsnr(out.data(), turned.data(), size_t(w) * h), psnr - 6) << i;
    StreamMessage::Dispose(m);
  }
  H263Codec::DestroyDecoder(decoder);
}

}  // namespace
}  // namespace vxm
