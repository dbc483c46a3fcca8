// Picture-level behaviour of the encoder: headers, picture types, skipping,
// similarity, temporal references and its failure codes.
#include "media/codec/h263/h263_encoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/codec/bit_buffer.h"
#include "media/codec/h263/h263_code_writer.h"
#include "media/codec/h263/h263_decoder.h"
#include "media/codec/h263/motion_search.h"
#include "media/codec/h263/rate_control.h"
#include "tests/media/codec/h263/codec_test_support.h"

namespace vxm {
namespace {

// Owns one encoder and feeds it a test pattern. Each Encode call moves on to the next frame
// number, and the coded bytes stay in out until the next call overwrites them, so Bits describes
// the latest picture only.
struct EncoderHolder {
  H263Encoder* e = nullptr;
  test::YuvPicture picture;
  std::vector<uint8_t> out;
  int frame = 0;
  EncoderHolder(int w, int h) {
    EXPECT_EQ(H263Encoder::Create(&e, w, h), 0);
    // Four bytes for each luma sample of the aligned picture plus 1024: 100x70 aligns to 112x80
    // and gets 36864 bytes.
    out.resize(size_t((w + 15) & ~15) * ((h + 15) & ~15) * 4 + 1024);
  }
  ~EncoderHolder() { H263Encoder::Destroy(e); }
  int Encode(bool key, uint32_t* size, int* type, int32_t* similarity = nullptr, int quality = 50,
             int bytesPerPicture = 0, uint32_t capacity = 0) {
    // Filled at the aligned size, so the macroblocks that overhang the right and bottom edges have
    // input samples too. The size argument then carries the capacity in and the coded length out.
    picture.Fill(e->info->alignedWidth, e->info->alignedHeight, frame++);
    *size = capacity ? capacity : static_cast<uint32_t>(out.size());
    return e->EncodePicture(picture.planes, key, bytesPerPicture, quality, 15.0f, out.data(), size,
                            nullptr, nullptr, nullptr, similarity, type);
  }
  // Header bits after the 17-bit start code and version: TR, size code.
  uint32_t Bits(int from, int count) const {
    BitBuffer* r = BitBuffer::Create();
    r->AttachForReading(out.data(), out.size());
    // Skips in reads of at most 16 bits: from 49 takes three reads of 16 and one of 1. A fresh
    // reader starts at bit 0 on each call, so queries are independent of their order.
    for (; from > 16; from -= 16) r->GetBits(16);
    if (from > 0) r->GetBits(from);
    uint32_t v = r->GetBits(count);
    BitBuffer::Destroy(r);
    return v;
  }
};

TEST(H263Encoder, SizeCodesOfTheHeader) {
  // 200x150 fits two 8-bit fields and takes code 0. 300 exceeds 255, so 300x250 takes code 1 and
  // both dimensions move to 16-bit fields. The other sizes have codes of their own and carry no
  // explicit dimensions to check.
  const struct {
    int w, h;
    uint32_t code;
  } cases[] = {{160, 120, 6}, {200, 150, 0}, {300, 250, 1}, {320, 240, 5},
               {352, 288, 2}, {176, 144, 3}, {128, 96, 4}};
  for (const auto& c : cases) {
    EncoderHolder h(c.w, c.h);
    uint32_t size;
    int type;
    ASSERT_EQ(h.Encode(true, &size, &type), 0);
    EXPECT_EQ(h.Bits(0, 17), 1u);
    EXPECT_EQ(h.Bits(17, 5), 1u);
    // Bit 30 follows 17 start code bits, 5 version bits and 8 temporal reference bits. The 3-bit
    // size code ends at bit 33, where explicit dimensions begin.
    EXPECT_EQ(h.Bits(30, 3), c.code) << c.w << "x" << c.h;
    if (c.code == 0) {
      EXPECT_EQ(h.Bits(33, 8), uint32_t(c.w));
      EXPECT_EQ(h.Bits(41, 8), uint32_t(c.h));
    } else if (c.code == 1) {
      EXPECT_EQ(h.Bits(33, 16), uint32_t(c.w));
      EXPECT_EQ(h.Bits(49, 16), uint32_t(c.h));
    }
  }
}

TEST(H263Encoder, OddSizeCodesAlignedMacroblocksAndCarriesItsOwnSize) {
  EncoderHolder h(100, 70);
  // 100x70 rounds up to 112x80, which is 7 by 5 macroblocks.
  EXPECT_EQ(h.e->info->macroblockColumns, 7);
  EXPECT_EQ(h.e->info->macroblockRows, 5);
  uint32_t size;
  int type;
  ASSERT_EQ(h.Encode(true, &size, &type), 0);
  H263Decoder* d = nullptr;
  // The decoder is created for 16x16, so 100 and 70 can only come from the parsed header.
  ASSERT_EQ(H263Decoder::Create(&d, 16, 16), 0);
  int w = 0, hh = 0;
  ASSERT_EQ(d->GetPictureInfo(h.out.data(), size, nullptr, &w, &hh), 0);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(hh, 70);
  H263Decoder::Destroy(d);
}

TEST(H263Encoder, DisposableRunAlternatesPictureTypes) {
  for (int run : {0, 1}) {
    EncoderHolder h(48, 32);
    H263Encoder::SetDisposableRun(h.e, run);
    std::vector<int> types;
    for (int f = 0; f < 6; ++f) {
      uint32_t size;
      int type;
      ASSERT_EQ(h.Encode(f == 0, &size, &type), 0);
      types.push_back(type);
    }
    // Type 0 is the key picture, 1 an ordinary inter picture and 2 a disposable one. With a run of
    // 1, one disposable picture precedes each ordinary one; with a run of 0 there are none.
    if (run == 1)
      EXPECT_EQ(types, (std::vector<int>{0, 2, 1, 2, 1, 2}));
    else
      EXPECT_EQ(types, (std::vector<int>{0, 1, 1, 1, 1, 1}));
  }
}

TEST(H263Encoder, FirstKeyPictureLeavesSimilarityAlone) {
  EncoderHolder h(48, 32);
  uint32_t size;
  int type;
  // -7 lies outside the 0 to 100 range of a real result, so it shows whether the encoder wrote the
  // value. Only the key picture with nothing before it leaves it alone; the later key picture
  // reports a similarity.
  int32_t similarity = -7;
  ASSERT_EQ(h.Encode(true, &size, &type, &similarity), 0);
  EXPECT_EQ(similarity, -7);
  ASSERT_EQ(h.Encode(false, &size, &type, &similarity), 0);
  EXPECT_GE(similarity, 0);
  EXPECT_LE(similarity, 100);
  similarity = -7;
  ASSERT_EQ(h.Encode(true, &size, &type, &similarity), 0);
  EXPECT_GE(similarity, 0);
  EXPECT_LE(similarity, 100);
}

TEST(H263Encoder, PictureEqualToItsReferenceIsSkippedExceptDueRefreshes) {
  EncoderHolder h(64, 48);
  uint8_t* recon[3];
  int ls, cs, type;
  uint32_t size = static_cast<uint32_t>(h.out.size());
  h.picture.Fill(64, 48, 0);
  ASSERT_EQ(h.e->EncodePicture(h.picture.planes, 1, 0, 100, 15.0f, h.out.data(), &size, recon, &ls,
                               &cs, nullptr, &type),
            0);
  // The next input is the reconstruction itself.
  test::YuvPicture same = h.picture;
  // The reconstruction is copied out before the second encode. It has its own strides, while the
  // input planes are packed at 64 and 32 samples a row.
  for (int p = 0; p < 3; ++p) {
    const int w = p ? 32 : 64, rows = p ? 24 : 48, stride = p ? cs : ls;
    std::vector<uint8_t>& plane = p == 0 ? same.y : p == 1 ? same.u : same.v;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < w; ++c) plane[size_t(r) * w + c] = recon[p][r * stride + c];
  }
  // The copied vectors have storage of their own, so the plane pointers must be set to it.
  // Pointers taken over from h.picture would feed the encoder the original samples instead of the
  // reconstruction.
  same.planes[0] = same.y.data();
  same.planes[1] = same.u.data();
  same.planes[2] = same.v.data();
  int due = 0;
  // Counted before the second encode, because encoding a picture changes the counters.
  for (int m = 0; m < h.e->info->macroblockCount; ++m) due += h.e->refreshCounters[m] == 131;
  size = static_cast<uint32_t>(h.out.size());
  ASSERT_EQ(h.e->EncodePicture(same.planes, 0, 0, 100, 15.0f, h.out.data(), &size, nullptr, nullptr,
                               nullptr, nullptr, &type),
            0);
  int skipped = 0;
  // Mode 3 is what a due macroblock ends up with, so the number of macroblocks in any other mode
  // must be the total less those due.
  for (int m = 0; m < h.e->info->macroblockCount; ++m) skipped += h.e->modes[m] != 3;
  EXPECT_EQ(skipped, h.e->info->macroblockCount - due);
  // The 64x48 picture has 12 macroblocks, giving 58 + 12 = 70 bits, or 9 bytes after padding. A
  // due refresh adds coded coefficients, so the exact size holds only without one.
  if (due == 0) {
    // Header (8-bit custom size: 58 bits) and twelve COD bits, padded.
    EXPECT_EQ(size, (58u + 12u + 7u) / 8u);
  }
}

TEST(H263Encoder, RefreshCounterComingDueForcesIntra) {
  EncoderHolder h(48, 32);
  uint32_t size;
  int type;
  ASSERT_EQ(h.Encode(true, &size, &type), 0);
  // Replaces whatever the key picture left in the counters, so that only macroblock 4 is close to
  // its refresh. The first inter picture takes it to kRefreshPeriod - 1; the second codes it intra
  // and restarts it at 0.
  for (int m = 0; m < h.e->info->macroblockCount; ++m) h.e->refreshCounters[m] = 1;
  h.e->refreshCounters[4] = kRefreshPeriod - 2;
  ASSERT_EQ(h.Encode(false, &size, &type), 0);
  EXPECT_EQ(h.e->refreshCounters[4], kRefreshPeriod - 1);
  ASSERT_EQ(h.Encode(false, &size, &type), 0);
  EXPECT_EQ(h.e->modes[4], kMbIntra);
  EXPECT_EQ(h.e->refreshCounters[4], 0);
}

TEST(H263Encoder, SkippedPictureLeavesTheTemporalReference) {
  EncoderHolder h(48, 32);
  H263Encoder::SetFrameSkipping(h.e, 1, 0);
  uint32_t size;
  int type;
  ASSERT_EQ(h.Encode(true, &size, &type, nullptr, 0, 100), 0);
  // Read now, since the next Encode reuses the buffer.
  uint32_t tr0 = h.Bits(22, 8);
  h.e->rate->surplus = -1000;  // far over budget
  ASSERT_EQ(h.Encode(false, &size, &type, nullptr, 0, 100), 0);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(h.Encode(false, &size, &type, nullptr, 0, 100), 0);
  EXPECT_GT(size, 0u);
  // One more than the key picture, not two: the picture dropped with size 0 used up no temporal
  // reference.
  EXPECT_EQ(h.Bits(22, 8), tr0 + 1);
}

TEST(H263Encoder, TemporalReferenceWraps) {
  EncoderHolder h(16, 16);
  uint32_t size;
  int type;
  // 257 pictures reach the wrap: picture 255 carries 255 and picture 256 carries 0. Key pictures
  // come every 50 frames and must not restart the count, so picture 50 still carries 50.
  for (int f = 0; f < 257; ++f) {
    ASSERT_EQ(h.Encode(f % 50 == 0, &size, &type, nullptr, 20), 0);
    EXPECT_EQ(h.Bits(22, 8), uint32_t(f % 256));
  }
}

TEST(H263Encoder, OutputTooSmallFailsWith2) {
  EncoderHolder h(64, 48);
  uint32_t size;
  int type;
  EXPECT_EQ(h.Encode(true, &size, &type, nullptr, 100, 0, 100), kEncodeNoRoom);
  EXPECT_EQ(size, 100u);  // not set on failure
  EXPECT_EQ(h.e->picturesEncoded, 0);
}

TEST(H263Encoder, ParametersRoundTripAndNeedAnEncoder) {
  EncoderHolder h(16, 16);
  int a = 0, b = 0;
  EXPECT_EQ(H263Encoder::SetFrameSkipping(h.e, 1, 60), 0);
  EXPECT_EQ(H263Encoder::GetFrameSkipping(h.e, &a, &b), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 60);
  // The second skipping parameter is a quality, which the rate control holds as its largest
  // quantiser.
  EXPECT_EQ(h.e->rate->maxQuantiser, QuantiserForQuality(60));
  EXPECT_EQ(H263Encoder::GetKeyQuantiserMode(h.e, &a), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(H263Encoder::SetDeblockingFlag(nullptr, 1), kEncodeNoEncoder);
  EXPECT_EQ(H263Encoder::GetZeroMotion(nullptr, &a), kEncodeNoEncoder);
  H263Encoder* e = nullptr;
  // Widths of 0 and 3000 are both refused, and the caller's pointer stays null.
  EXPECT_EQ(H263Encoder::Create(&e, 0, 10), 1);
  EXPECT_EQ(H263Encoder::Create(&e, 3000, 10), 1);
  EXPECT_EQ(e, nullptr);
}

}  // namespace
}  // namespace vxm
