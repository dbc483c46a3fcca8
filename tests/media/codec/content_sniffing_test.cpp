/*
 * Checks how PNG, GIF, movie, XML and MP3 data are recognised by their bytes, then the ring buffer
 * and the set-up of zlib inflate streams. The MP3 inputs are built by repeating one fixed header
 * at the distance the header parser reports, so their results rest on that parser too. The ring
 * buffer and inflate tests share nothing with the rest.
 */
#include "media/codec/content_sniffing.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "media/codec/mpeg_audio_header.h"
#include "net/ring_buffer.h"

namespace vxm::test {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// An MPEG-1 layer III frame header (128 kbit/s, 44.1 kHz) and its length.
const uint8_t kHeader[4] = {0xFF, 0xFB, 0x90, 0x00};
// At this bit rate and sample rate a layer III frame without padding is 144 * 128000 / 44100 = 417
// bytes, rounded down.
size_t FrameLength() {
  MpegAudioFrameInfo info;
  EXPECT_EQ(ParseMpegAudioHeader(kHeader, &info), 1);
  return info.frameBits / 8;
}

// The lead, body and tail fillers 0x00, 0x11 and 0x22 contain no 0xFF, so a frame sync can be
// found only at the real headers.
std::vector<uint8_t> Frames(int count, size_t extra, size_t lead = 0) {
  std::vector<uint8_t> data(lead, 0x00);
  for (int i = 0; i < count; ++i) {
    const size_t at = data.size();
    data.resize(at + FrameLength(), 0x11);
    std::copy(kHeader, kHeader + 4, data.begin() + long(at));
  }
  data.resize(data.size() + extra, 0x22);
  return data;
}

TEST(ContentSniffingTest, ImageMovieAndXmlSignatures) {
  struct Case {
    std::string bytes;
    bool png, gif, movieOrXml;
  };
  const Case cases[] = {
      {std::string("\x89PNG\r\n\x1a\n", 8), true, false, false},
      {std::string("\x89PNG\r\n\x1a", 7), false, false, false},
      {"GIF89a...", false, true, false},
      {"GIF87a", false, true, false},
      {"gif89a", false, false, false},  // exact case
      {"MXV\x08", false, false, true},
      {"cxv", false, false, true},
      {"<?xml version='1.0'?>", false, false, true},
      {"<a/>", false, false, false},
      {"MX", false, false, false},
  };
  for (const Case& c : cases) {
    const auto b = Bytes(c.bytes);
    EXPECT_EQ(IsPngSignature(b.size(), b.data()), c.png) << c.bytes;
    EXPECT_EQ(IsGifSignature(b.size(), b.data()), c.gif) << c.bytes;
    EXPECT_EQ(IsMovieOrXml(b.size(), b.data()), c.movieOrXml) << c.bytes;
  }
}

TEST(ContentSniffingTest, Mp3NeedsTwoHeadersOrAnExactFrame) {
  struct Case {
    std::vector<uint8_t> data;
    bool mp3;
    const char* what;
  };
  // Holds two good frames after 12 bytes. Junk in front is otherwise accepted, so it is the RIFF
  // tag that makes the answer false.
  std::vector<uint8_t> riff = Frames(2, 0, 12);
  std::copy_n("RIFF", 4, riff.begin());
  const Case cases[] = {
      {Frames(2, 0), true, "two frames"},
      {Frames(2, 0, 7), true, "two frames after junk"},
      {Frames(1, 0), true, "one frame filling the data"},
      {Frames(1, 10), false, "one frame and no second header"},
      {Frames(1, 0, 3), true, "a frame that fills the rest"},
      {riff, false, "a wave file"},
      {std::vector<uint8_t>{0xFF, 0xFB, 0x90}, false, "too short"},
      {std::vector<uint8_t>(600, 0xFF), false, "only 0xFF bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(IsMp3Data(c.data.size(), c.data.data()), c.mp3) << c.what;
}

TEST(RingBufferTest, NeverFillsAndWrapsAround) {
  RingBuffer ring;
  ASSERT_TRUE(ring.Init(16));
  uint8_t in[16], out[16];
  for (int i = 0; i < 16; ++i) in[i] = uint8_t(i + 1);
  // A write that does not fit is refused whole and not shortened, unlike a read, which returns
  // what there is.
  EXPECT_EQ(ring.Write(in, 16), 0u);
  EXPECT_EQ(ring.Write(in, 15), 15u);
  EXPECT_EQ(ring.Write(in, 1), 0u);  // one byte must stay free
  EXPECT_EQ(ring.Read(out, 4, false), 4u);
  EXPECT_EQ(ring.Stored(), 15u);  // a peek does not consume
  EXPECT_EQ(ring.Read(out, 10, true), 10u);
  EXPECT_EQ(out[9], 10);
  EXPECT_EQ(ring.Write(in, 8), 8u);  // wraps at the end
  // 15 - 10 = 5 bytes were left, and 8 more make 13.
  EXPECT_EQ(ring.Stored(), 13u);
  EXPECT_EQ(ring.Read(out, 16, true), 13u);
  const uint8_t expected[13] = {11, 12, 13, 14, 15, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 13), std::vector<uint8_t>(expected, expected + 13));
  EXPECT_EQ(ring.Stored(), 0u);
}

TEST(RingBufferTest, InflateStreamsStartReady) {
  z_stream stream;
  ASSERT_TRUE(InitInflateStream(&stream));
  const std::string text = "inflate me please, inflate me";
  uLongf size = compressBound(uLong(text.size()));
  std::vector<Bytef> packed(size);
  // compress replaces size, at first the upper bound, with the packed length that avail_in needs
  // below.
  ASSERT_EQ(compress(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())), Z_OK);
  std::string back(text.size(), 0);
  stream.next_in = packed.data();
  stream.avail_in = uInt(size);
  stream.next_out = reinterpret_cast<Bytef*>(back.data());
  stream.avail_out = uInt(back.size());
  // Z_FINISH reaches the stream's end in one call because all input is present and the output has
  // room for the whole text.
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  inflateEnd(&stream);
  EXPECT_EQ(back, text);
}

}  // namespace
}  // namespace vxm::test
