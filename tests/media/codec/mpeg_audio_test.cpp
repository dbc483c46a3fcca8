// MPEG audio frame headers and the MP3 stream over the decoder kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "media/codec/mp3_stream.h"
#include "media/codec/mpeg_audio_header.h"

namespace vxm {
namespace {

// One header and the record expected from it. A value of 0 in bits means that the frame size is
// not checked for that row.
struct HeaderCase {
  uint8_t bytes[4];
  uint32_t bits;
  int samples, version, rateIndex, rate, channels;
  float duration;
};

TEST(MpegAudioHeader, KnownHeaders) {
  const HeaderCase cases[] = {
      {{0xFF, 0xFB, 0x90, 0x64}, 3336, 1152, 0, 0, 44100, 2, 26.122449f},
      {{0xFF, 0xF3, 0x80, 0xC4}, 1664, 576, 1, 0, 22050, 1, 26.122449f},
      {{0xFF, 0xFF, 0x10, 0x00}, 256, 384, 0, 0, 44100, 2, 8.707483f},
      {{0xFF, 0xFF, 0x12, 0x00}, 288, 384, 0, 0, 44100, 2, 8.707483f},     // padding: +32 bits
      {{0xFF, 0xFB, 0x92, 0x64}, 3344, 1152, 0, 0, 44100, 2, 26.122449f},  // padding: +8 bits
      {{0xFF, 0xE3, 0x18, 0xC0}, 0, 576, 2, 2, 8000, 1, 72.0f},            // MPEG-2.5, 8 kbit/s
  };
  // Row one traced: bitrate index 9 is 128 kbit/s, so 144 * 128000 / 44100 = 417 whole bytes, or
  // 3336 bits, and 1152 samples at 44100 Hz last 26.122 ms.
  for (const auto& c : cases) {
    MpegAudioFrameInfo info;
    ASSERT_EQ(ParseMpegAudioHeader(c.bytes, &info), 1);
    if (c.bits) {
      EXPECT_EQ(info.frameBits, c.bits);
    }
    EXPECT_EQ(info.samplesPerFrame, c.samples);
    EXPECT_EQ(info.version, c.version);
    EXPECT_EQ(info.sampleRateIndex, c.rateIndex);
    EXPECT_EQ(info.sampleRate, c.rate);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_NEAR(info.durationMs, c.duration, 1e-4);
  }
}

// Standard bitrates in kbit/s by version row and layer.
const int kMpeg1[3][14] = {{32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                           {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                           {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
// MPEG-2 and MPEG-2.5 share this table. The first row is layer I; the second serves layers II and
// III alike, so it is not indexed by layer - 1 as the MPEG-1 table is.
const int kMpeg2[2][14] = {{32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                           {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};

TEST(MpegAudioHeader, EveryLayerVersionRateAndBitrate) {
  // Header codes for MPEG-1, MPEG-2 and MPEG-2.5, in the order of the parser's version numbers 0,
  // 1 and 2. Code 1 is reserved and is tested among the refused headers.
  const int versionBits[3] = {3, 2, 0};
  const int baseRates[3] = {44100, 48000, 32000};
  for (int version = 0; version < 3; ++version)
    for (int layer = 1; layer <= 3; ++layer)
      for (int rateIndex = 0; rateIndex < 3; ++rateIndex)
        for (int index = 1; index <= 14; ++index)
          for (int padding = 0; padding < 2; ++padding) {
            uint8_t h[4] = {
                0xFF, static_cast<uint8_t>(0xE0 | versionBits[version] << 3 | (4 - layer) << 1 | 1),
                static_cast<uint8_t>(index << 4 | rateIndex << 2 | padding << 1), 0x00};
            MpegAudioFrameInfo info;
            ASSERT_EQ(ParseMpegAudioHeader(h, &info), 1);
            const int kbps =
                version == 0 ? kMpeg1[layer - 1][index - 1] : kMpeg2[layer == 1 ? 0 : 1][index - 1];
            // Each version step halves the rate: 44100 becomes 22050 for MPEG-2 and 11025 for
            // MPEG-2.5.
            const int rate = baseRates[rateIndex] >> version;
            EXPECT_EQ(info.sampleRate, rate);
            uint32_t bits;
            int samples;
            if (layer == 1) {
              bits = (12 * kbps * 1000 / rate + padding) * 32;
              samples = 384;
            } else {
              // The factor is samples per frame divided by 8. Layer III halves its frame to 576
              // samples in MPEG-2 and 2.5, giving 72; layer II keeps 1152 samples and 144 in all
              // versions.
              const int k = layer == 3 && version ? 72 : 144;
              bits = (k * kbps * 1000 / rate + padding) * 8;
              samples = layer == 3 && version ? 576 : 1152;
            }
            EXPECT_EQ(info.frameBits, bits) << version << layer << index;
            EXPECT_EQ(info.samplesPerFrame, samples);
            EXPECT_GT(info.frameBits, 0u);
          }
}

TEST(MpegAudioHeader, RefusedHeadersLeaveAZeroRecord) {
  const uint8_t refused[][4] = {
      {0xFF, 0xEB, 0x90, 0x64},  // version bits 01
      {0xFF, 0xF9, 0x90, 0x64},  // layer bits 00
      {0xFF, 0xFB, 0x00, 0x64},  // free format
      {0xFF, 0xFB, 0xF0, 0x64},  // bitrate index 15
      {0xFF, 0xFB, 0x9C, 0x64},  // sample-rate index 3
      {0xFE, 0xFB, 0x90, 0x64},  // no sync
      {0xFF, 0xDB, 0x90, 0x64},
  };
  for (const auto& h : refused) {
    MpegAudioFrameInfo info;
    // A leftover value, so that the check for 0 below proves that a refusal clears the record.
    info.sampleRate = 7;
    EXPECT_EQ(ParseMpegAudioHeader(h, &info), 0);
    EXPECT_EQ(info.frameBits, 0u);
    EXPECT_EQ(info.sampleRate, 0);
    EXPECT_EQ(info.durationMs, 0.0f);
  }
}

// Silent MPEG-1 layer III frames (128 kbit/s, 44100 Hz, joint stereo): a
// header, all-zero side information and main data.
std::vector<uint8_t> SilentMp3(int frames) {
  std::vector<uint8_t> data;
  for (int f = 0; f < frames; ++f) {
    const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x64};
    data.insert(data.end(), header, header + 4);
    // 417 bytes is the unpadded frame length at this bitrate and rate, header included. Any other
    // length would put the next header where the decoder does not expect it.
    data.insert(data.end(), 417 - 4, 0);
  }
  return data;
}

// Frames laid end to end: each header at the start of the last frame's end.
std::vector<uint8_t> Frames(std::initializer_list<std::array<uint8_t, 4>> headers) {
  std::vector<uint8_t> out;
  for (const auto& h : headers) {
    MpegAudioFrameInfo info;
    // Bytes that do not parse as a header take up just their own four bytes, so the next header
    // follows them directly.
    size_t bytes = ParseMpegAudioHeader(h.data(), &info) ? info.frameBits / 8 : 4;
    size_t at = out.size();
    out.resize(at + bytes, 0);
    std::copy(h.begin(), h.end(), out.begin() + long(at));
  }
  return out;
}

TEST(MpegAudioHeader, SamplesOfFramesEndToEnd) {
  constexpr std::array<uint8_t, 4> kMpeg1L3{0xFF, 0xFB, 0x90, 0x64};   // 417 bytes, 1152
  constexpr std::array<uint8_t, 4> kMpeg2L3{0xFF, 0xF3, 0x80, 0xC4};   // 208 bytes, 576
  constexpr std::array<uint8_t, 4> kPadded{0xFF, 0xFB, 0x92, 0x64};    // 418 bytes, 1152
  constexpr std::array<uint8_t, 4> kNotAHeader{0x00, 0x11, 0x22, 0x33};
  struct Case {
    std::vector<uint8_t> data;
    size_t cut;  // bytes kept (all when 0)
    uint32_t samples;
  } cases[] = {
      {Frames({kMpeg1L3, kMpeg1L3, kPadded}), 0, 3456},
      {Frames({kMpeg2L3, kMpeg2L3}), 0, 1152},
      {Frames({kMpeg1L3, kNotAHeader, kMpeg1L3}), 0, 1152},  // counting stops at the first non-header
      {Frames({kMpeg1L3, kMpeg1L3}), 417 + 3, 1152},         // a header cut short is not read
      {Frames({kMpeg1L3, kMpeg1L3}), 417 + 4, 2304},         // a frame cut short still counts
      {Frames({kMpeg1L3}), 3, 0},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    // A cut of 0 stands for the full length. The cuts at 417 + 3 and 417 + 4 sit on either side of
    // the point where the second header becomes complete.
    size_t length = c.cut ? c.cut : c.data.size();
    EXPECT_EQ(CountMpegAudioSamples(c.data.data(), length), c.samples) << length;
  }
  // A null pointer gives 0 even with a length that claims data.
  EXPECT_EQ(CountMpegAudioSamples(nullptr, 100), 0u);
}

TEST(Mp3Stream, DecodesSilentFramesIntoTheExpectedSampleCount) {
  Mp3Stream stream;
  ASSERT_TRUE(stream.HasInstance());
  const std::vector<uint8_t> data = SilentMp3(20);
  int rate = 0, channels = 0, last = -1;
  // Room for one whole frame: 1152 samples, two channels, two bytes each.
  std::vector<uint8_t> pcm(1152 * 4);
  size_t offset = 0, total = 0;
  // The caller's loop: Decode runs until it asks for more, and only then is input fed. The guard
  // ends the test if the stream never reaches an end state.
  for (int guard = 0; guard < 1000 && last != kMp3EndOfStream; ++guard) {
    size_t written = 0;
    last = stream.Decode(pcm.data(), pcm.size(), &written, &rate, &channels);
    if (last == kMp3Pcm) {
      for (size_t i = 0; i < written; ++i) ASSERT_EQ(pcm[i], 0);
      total += written;
    } else if (last == kMp3NeedMore) {
      if (offset < data.size()) {
        int32_t taken =
            stream.Feed(std::min<size_t>(3000, data.size() - offset), data.data() + offset);
        ASSERT_GT(taken, 0);
        // Feed may take less than it is offered, so the offset moves by what was taken.
        offset += static_cast<size_t>(taken);
      } else {
        // Nothing left: fill the input buffer so that the input is marked ended.
        std::vector<uint8_t> zeros(Mp3Stream::kInputBufferSize, 0);
        ASSERT_EQ(stream.Feed(zeros.size(), zeros.data()), static_cast<int32_t>(zeros.size()));
        // The refused feed on a full buffer is what marks the input as ended; filling the buffer
        // alone does not do it.
        ASSERT_EQ(stream.Feed(1, zeros.data()), -1);
      }
    } else {
      ASSERT_TRUE(last == kMp3EndOfStream || last == kMp3LostSync) << last;
      break;
    }
  }
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(total, size_t{20} * 1152 * 2 * 2);
}

TEST(Mp3Stream, FeedLimitsAndResets) {
  Mp3Stream stream;
  ASSERT_TRUE(stream.HasInstance());
  std::vector<uint8_t> bytes(10000, 0);
  EXPECT_EQ(stream.Feed(0, bytes.data()), 0);
  // A feed larger than the buffer is taken in part, 8192 of 10000 bytes. Once the buffer is full a
  // feed returns -1, which differs from the 0 for an empty feed, and Reset makes room again.
  EXPECT_EQ(stream.Feed(bytes.size(), bytes.data()), 8192);
  EXPECT_EQ(stream.Feed(1, bytes.data()), -1);
  EXPECT_EQ(stream.Reset(), 0);
  EXPECT_EQ(stream.Feed(100, bytes.data()), 100);
}

TEST(Mp3Stream, ClosedStreamRefusesEverything) {
  Mp3Stream stream;
  stream.Close();
  EXPECT_FALSE(stream.HasInstance());
  uint8_t pcm[16];
  // Starts at a wrong value to show that Decode clears the count even when it fails.
  size_t written = 99;
  EXPECT_EQ(stream.Decode(pcm, sizeof pcm, &written, nullptr, nullptr), kMp3Error);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(stream.Feed(4, pcm), -1);
}

TEST(Mp3Stream, TooSmallPcmBufferIsAnErrorThatDestroysTheInstance) {
  Mp3Stream stream;
  const std::vector<uint8_t> data = SilentMp3(6);
  ASSERT_GT(stream.Feed(data.size(), data.data()), 0);
  // Far below the 4608 bytes that one stereo frame of 1152 samples needs.
  uint8_t pcm[64];
  size_t written = 0;
  int r = kMp3NeedMore;
  // Decode may ask for more before it has a frame to deliver, so the test retries a few times. The
  // error is final: the instance is gone afterwards, and the stream cannot go on with a larger
  // buffer.
  for (int i = 0; i < 10 && r == kMp3NeedMore; ++i)
    r = stream.Decode(pcm, sizeof pcm, &written, nullptr, nullptr);
  EXPECT_EQ(r, kMp3Error);
  EXPECT_FALSE(stream.HasInstance());
}

}  // namespace
}  // namespace vxm
