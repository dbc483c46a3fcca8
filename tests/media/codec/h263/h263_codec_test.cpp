/*
 * Drives the handle-based encoder and decoder entry points from RGB picture to bits and back, and
 * compares them with a core encoder fed the same planes. Encoding converts RGB to padded planes
 * held in the handle before the core codes them; decoding keeps the frame in its handle, from
 * which whole pictures, rows and single pixels are read. The remaining tests cover handles with no
 * decoded frame, refused picture kinds, parameter blocks and sizes, and the padding of the planes.
 * The intra refresh seed is shared by the whole process, so two encodings match only if each
 * starts from a reset seed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/codec/h263/h263_decoder.h"
#include "media/codec/h263/h263_encoder.h"
#include "media/codec/h263/motion_search.h"
#include "media/video/h263_codec.h"
#include "media/video/rgb_to_yuv.h"
#include "tests/media/codec/h263/bit_writer_support.h"
#include "tests/media/video_test_pictures.h"

namespace vxm {
namespace {

// A 32-bit RGB output whose descriptor points into its own byte vector. A copy would still point
// at the source's bytes, so pass it by reference.
struct Decoded {
  std::vector<uint8_t> bytes;
  RgbPicture picture;
  Decoded(int w, int h) : bytes(size_t(w) * h * 4, 0) { picture = {kRgbPicture32, w, h, 0, w * 4, bytes.data()}; }
};

// What the entry points encode is what a core encoder given the same planes
// encodes (the intra refresh generator is process-wide, so each sequence
// starts it afresh), and what they decode converts to the pixels of the
// decoded planes.
TEST(H263Codec, EncodesAndDecodesPicturesThroughTheHandles) {
  const int w = 176, h = 144, frames = 6;
  // Input alternates between 32-bit and 24-bit pictures, so one encoder handle has to accept a
  // change of kind in mid-sequence.
  auto kindOf = [](int frame) { return frame % 2 ? kRgbPicture24 : kRgbPicture32; };
  struct Encoded {
    std::vector<uint8_t> bytes;
    int32_t motion = -1;
    int type = -1;
  };
  std::vector<Encoded> viaHandle(frames), viaCore(frames);
  std::vector<uint8_t> out(w * h * 4 + 1024);
  ResetRefreshSeed();
  H263EncoderHandle* encoder = H263Codec::CreateEncoder(w, h);
  ASSERT_NE(encoder, nullptr);
  for (int frame = 0; frame < frames; ++frame) {
    test::RgbTestPicture source(w, h, frame, kindOf(frame));
    // The size is the buffer's capacity going in and the coded length coming out, so it must be
    // set again before each picture.
    uint32_t size = uint32_t(out.size());
    Encoded& e = viaHandle[frame];
    ASSERT_EQ(H263Codec::EncodeFrame(encoder, source.picture, frame == 0, 0, 70, 15.0f, out.data(),
                                     &size, &e.motion, &e.type),
              0);
    e.bytes.assign(out.begin(), out.begin() + size);
  }
  H263Codec::DestroyEncoder(encoder);
  ResetRefreshSeed();
  H263Encoder* reference = nullptr;
  ASSERT_EQ(H263Encoder::Create(&reference, w, h), 0);
  // 176 and 144 are multiples of 16, so these planes need no padding and each chroma plane is a
  // quarter of the luma plane.
  std::vector<uint8_t> y(size_t(w) * h), u(y.size() / 4), v(y.size() / 4);
  for (int frame = 0; frame < frames; ++frame) {
    test::RgbTestPicture source(w, h, frame, kindOf(frame));
    RgbToYuvPlanes(source.picture, w, h, y.data(), u.data(), v.data());
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    uint32_t size = uint32_t(out.size());
    Encoded& e = viaCore[frame];
    ASSERT_EQ(reference->EncodePicture(planes, frame == 0, 0, 70, 15.0f, out.data(), &size, nullptr,
                                       nullptr, nullptr, &e.motion, &e.type),
              0);
    e.bytes.assign(out.begin(), out.begin() + size);
  }
  H263Encoder::Destroy(reference);

  H263DecoderHandle* decoder = H263Codec::CreateDecoder(w, h);
  ASSERT_NE(decoder, nullptr);
  // The first word is the byte size of the block, two 32-bit words, and the second is the filter
  // mode.
  const int32_t noFilter[2] = {8, 1};
  ASSERT_EQ(H263Codec::SetDecoderParams(decoder, noFilter), 0);
  for (int frame = 0; frame < frames; ++frame) {
    const Encoded& e = viaHandle[frame];
    // Everything after this line rests on equal bytes, and the rest of the loop decodes just the
    // handle's copy, so a mismatch ends the test here.
    ASSERT_EQ(e.bytes, viaCore[frame].bytes) << "frame " << frame;
    EXPECT_EQ(e.type, frame == 0 ? 0 : 1);
    // The motion figure is compared for inter pictures alone, since a key picture has no vectors
    // to measure.
    if (frame > 0) {
      EXPECT_EQ(e.motion, viaCore[frame].motion);
      EXPECT_TRUE(e.motion >= 0 && e.motion <= 100) << e.motion;
    }
    int headerType = -1, hw = 0, hh = 0;
    // Reading the header comes before decoding the same bytes, which shows that it does not use
    // the picture up.
    EXPECT_EQ(H263Codec::ReadPictureHeader(decoder, e.bytes.data(), e.bytes.size(), &headerType, &hw, &hh), 0);
    EXPECT_EQ(headerType, e.type);
    EXPECT_EQ(hw, w);
    EXPECT_EQ(hh, h);
    Decoded picture(w, h), converted(w, h);
    ASSERT_EQ(H263Codec::DecodeFrame(decoder, e.bytes.data(), e.bytes.size(), &picture.picture), 0);
    // DecodeFrame converts into its output itself, while ConvertToRgb converts the frame that the
    // handle keeps; both ways must give the same bytes.
    ASSERT_EQ(H263Codec::ConvertToRgb(decoder, &converted.picture), 0);
    EXPECT_EQ(picture.bytes, converted.bytes);
    // The decoded output is 32-bit for every frame, so the comparison needs a 32-bit source even
    // where the encoder was given a 24-bit one.
    const test::RgbTestPicture source32(w, h, frame);
    EXPECT_GT(test::RgbPsnr(picture.bytes.data(), source32.bytes.data(), size_t(w) * h), 20.0);
    // Rows and pixels read the same picture.
    std::vector<uint32_t> row(w);
    // Positions are 16.16 fixed point: 77 << 16 is row 77 exactly.
    H263Codec::GetRowArgb(decoder, 0, 77 << 16, w, row.data());
    EXPECT_EQ(0, std::memcmp(row.data(), picture.bytes.data() + size_t(77) * w * 4, size_t(w) * 4));
    uint32_t pixel = 0, stored = 0;
    H263Codec::GetPixelArgb(decoder, 33 << 16, 5 << 16, &pixel);
    // Column 33 of row 5 lies at byte (5 x 176 + 33) x 4 = 3652 of the converted picture.
    std::memcpy(&stored, picture.bytes.data() + (size_t(5) * w + 33) * 4, 4);
    EXPECT_EQ(pixel, stored);
  }
  H263Codec::DestroyDecoder(decoder);
}

TEST(H263Codec, DecoderWithoutFrameGivesOpaqueBlack) {
  H263DecoderHandle* decoder = H263Codec::CreateDecoder(320, 240);
  ASSERT_NE(decoder, nullptr);
  // The 7s are neither black nor opaque, so an entry that the call leaves alone shows up in the
  // comparison.
  std::vector<uint32_t> row(5, 7);
  H263Codec::GetRowArgb(decoder, 3 << 16, 4 << 16, 5, row.data());
  EXPECT_EQ(row, std::vector<uint32_t>(5, 0xFF000000u));
  uint32_t pixel = 0;
  H263Codec::GetPixelArgb(decoder, 0, 0, &pixel);
  EXPECT_EQ(pixel, 0xFF000000u);
  uint16_t sixteen[2] = {9, 9};
  H263Codec::GetRow16(decoder, 0, 0, 2, sixteen, 5);
  // The OR is zero just when both samples are zero, which is black in the 16-bit form.
  EXPECT_EQ(sixteen[0] | sixteen[1], 0);
  Decoded picture(4, 4);
  picture.bytes.assign(picture.bytes.size(), 0x55);
  // With no frame held, conversion reports success but leaves the output as it was, so a caller
  // cannot tell from the code 0 that pixels were written. A null picture is accepted in the same
  // state.
  EXPECT_EQ(H263Codec::ConvertToRgb(decoder, &picture.picture), 0);
  EXPECT_EQ(picture.bytes[0], 0x55);
  EXPECT_EQ(H263Codec::ConvertToRgb(decoder, nullptr), 0);
  H263Codec::DestroyDecoder(decoder);
  // Destroying a null handle is allowed, for both kinds of handle.
  H263Codec::DestroyDecoder(nullptr);
  H263Codec::DestroyEncoder(nullptr);
}

TEST(H263Codec, UnsupportedKindsAndParameterBlocksAreRefused) {
  H263EncoderHandle* encoder = H263Codec::CreateEncoder(32, 32);
  ASSERT_NE(encoder, nullptr);
  test::RgbTestPicture source(32, 32, 0);
  std::vector<uint8_t> out(8192);
  uint32_t size = uint32_t(out.size());
  RgbPicture wrongKind = source.picture;
  wrongKind.kind = 1;
  EXPECT_EQ(H263Codec::EncodeFrame(encoder, wrongKind, 1, 0, 50, 15.0f, out.data(), &size, nullptr,
                                   nullptr),
            kCodecUnsupportedPicture);
  // This picture has a supported kind but is 16 wide for a 32-wide encoder, and it gets the same
  // code as a wrong kind.
  test::RgbTestPicture small(16, 32, 0);
  EXPECT_EQ(H263Codec::EncodeFrame(encoder, small.picture, 1, 0, 50, 15.0f, out.data(), &size,
                                   nullptr, nullptr),
            kCodecUnsupportedPicture);

  // Word 0 must hold the byte size of the block before the call, also when reading: 7 words x 4 =
  // 28.
  int32_t before[7] = {28}, after[7] = {28};
  ASSERT_EQ(H263Codec::GetEncoderParams(encoder, before), 0);
  // The block claims 32 bytes and carries other settings. Comparing the settings read before and
  // after shows that a refused block changes none of them.
  const int32_t wrong[8] = {32, 5, 1, 40, 1, 1, 1, 0};
  EXPECT_EQ(H263Codec::SetEncoderParams(encoder, wrong), kCodecWrongParameterBlock);
  int32_t wrongGet[7] = {24};
  EXPECT_EQ(H263Codec::GetEncoderParams(encoder, wrongGet), kCodecWrongParameterBlock);
  ASSERT_EQ(H263Codec::GetEncoderParams(encoder, after), 0);
  EXPECT_TRUE(std::equal(before, before + 7, after));
  // The camera's settings go to the core's setters word by word.
  const int32_t camera[7] = {28, 1, 0, 0, 1, 0, 1};
  ASSERT_EQ(H263Codec::SetEncoderParams(encoder, camera), 0);
  int32_t read[7] = {28};
  ASSERT_EQ(H263Codec::GetEncoderParams(encoder, read), 0);
  EXPECT_TRUE(std::equal(camera, camera + 7, read));
  // Words 4 to 6 are the opposite of the camera's and word 1 differs too, so a setting stuck at
  // its earlier value would be noticed.
  const int32_t other[7] = {28, 3, 0, 0, 0, 1, 0};
  ASSERT_EQ(H263Codec::SetEncoderParams(encoder, other), 0);
  ASSERT_EQ(H263Codec::GetEncoderParams(encoder, read), 0);
  EXPECT_TRUE(std::equal(other, other + 7, read));

  H263DecoderHandle* decoder = H263Codec::CreateDecoder(32, 32);
  const int32_t wrongDecoder[2] = {16, 2};
  EXPECT_EQ(H263Codec::SetDecoderParams(decoder, wrongDecoder), kCodecWrongParameterBlock);
  // The size went into the refused calls above by pointer, so it is set to the full capacity
  // again.
  size = uint32_t(out.size());
  ASSERT_EQ(H263Codec::EncodeFrame(encoder, source.picture, 1, 0, 50, 15.0f, out.data(), &size,
                                   nullptr, nullptr),
            0);
  // A null output decodes without converting. The frame is needed for the next check, because
  // ConvertToRgb returns 0 for a decoder that holds none and would not get as far as the wrong
  // kind.
  ASSERT_EQ(H263Codec::DecodeFrame(decoder, out.data(), size, nullptr), 0);
  Decoded picture(32, 32);
  picture.picture.kind = 4;
  EXPECT_EQ(H263Codec::ConvertToRgb(decoder, &picture.picture), kCodecUnsupportedOutput);
  H263Codec::DestroyDecoder(decoder);
  H263Codec::DestroyEncoder(encoder);
}

TEST(H263Codec, EncoderPlanesArePaddedToWholeMacroblocks) {
  struct Case {
    // Stride and rows are the sizes rounded up to 16: 33 becomes 48 and 17 becomes 32, while 176 x
    // 144 stays as it is and has no padding to check.
    int w, h, stride, rows;
  } cases[] = {{160, 120, 160, 128}, {176, 144, 176, 144}, {33, 17, 48, 32}};
  for (const Case& c : cases) {
    H263EncoderHandle* encoder = H263Codec::CreateEncoder(c.w, c.h);
    ASSERT_NE(encoder, nullptr);
    test::RgbTestPicture source(c.w, c.h, 2);
    std::vector<uint8_t> out(size_t(c.stride) * c.rows * 4 + 1024);
    uint32_t size = uint32_t(out.size());
    ASSERT_EQ(H263Codec::EncodeFrame(encoder, source.picture, 1, 0, 50, 15.0f, out.data(), &size,
                                     nullptr, nullptr),
              0);
    const uint8_t* y = encoder->planes[0];
    // Right of the picture each row repeats its last real sample, at column w - 1. This holds for
    // the padded rows below as well.
    for (int r = 0; r < c.rows; ++r)
      for (int x = c.w; x < c.stride; ++x) ASSERT_EQ(y[r * c.stride + x], y[r * c.stride + c.w - 1]);
    for (int r = c.h; r < c.rows; ++r)
      ASSERT_EQ(0, std::memcmp(y + r * c.stride, y + (c.h - 1) * c.stride, size_t(c.stride)));
    const uint8_t* v = encoder->planes[2];
    const int cs = c.stride / 2;
    // Odd heights round up for chroma: 17 luma rows give 9 chroma rows, so rows 9 to 15 must equal
    // row 8.
    for (int r = (c.h + 1) / 2; r < c.rows / 2; ++r)
      ASSERT_EQ(0, std::memcmp(v + r * cs, v + ((c.h + 1) / 2 - 1) * cs, size_t(cs)));
    H263Codec::DestroyEncoder(encoder);
  }
}

// A picture header of the custom 16-bit size form.
std::vector<uint8_t> HeaderWithSize(int width, int height, int type = 0) {
  test::BitWriter w;
  // In order: start code, version, temporal reference, size code 1 for two 16-bit sizes, width,
  // height, type, deblocking flag, quantiser and the extra-information flag.
  w.Put(1, 17);
  w.Put(0, 5);
  w.Put(0, 8);
  w.Put(1, 3);
  w.Put(uint32_t(width), 16);
  w.Put(uint32_t(height), 16);
  w.Put(uint32_t(type), 2);
  w.Put(0, 1);
  w.Put(10, 5);
  w.Put(0, 1);
  // The zeros behind the header keep the reader from running out of bits, so a refusal comes from
  // the header's fields.
  w.Put(0, 32);
  return w.Bytes();
}

TEST(H263Codec, OversizePicturesAreRefusedBeforeAllocation) {
  H263DecoderHandle* decoder = H263Codec::CreateDecoder(320, 240);
  ASSERT_NE(decoder, nullptr);
  // One size is too wide, one is a single row above the limit of 2880 and one is empty; each must
  // fail in the header itself.
  for (auto size : {std::pair{4000, 100}, std::pair{100, 2881}, std::pair{0, 10}}) {
    std::vector<uint8_t> header = HeaderWithSize(size.first, size.second);
    int type = -1, w = -1, h = -1;
    EXPECT_EQ(H263Codec::ReadPictureHeader(decoder, header.data(), header.size(), &type, &w, &h),
              kH263Malformed);
    EXPECT_EQ(H263Codec::DecodeFrame(decoder, header.data(), header.size(), nullptr), kH263Malformed);
  }
  std::vector<uint8_t> other = HeaderWithSize(2880, 16);
  int type = -1, w = -1, h = -1;
  EXPECT_EQ(H263Codec::ReadPictureHeader(decoder, other.data(), other.size(), &type, &w, &h), 0);
  EXPECT_EQ(w, 2880);
  // 2880 x 16 is a valid header, so the fault is now a mismatch with this 320 x 240 decoder, and
  // the code differs from that of a malformed picture.
  EXPECT_EQ(H263Codec::DecodeFrame(decoder, other.data(), other.size(), nullptr), kH263SizeMismatch);
  H263Codec::DestroyDecoder(decoder);
  // A handle for a size the cores refuse has no core and decodes nothing.
  H263DecoderHandle* huge = H263Codec::CreateDecoder(4000, 4000);
  // Creation still returns a handle when the core refuses the size, so a non-null handle does not
  // prove that it can decode. The handle must still be destroyed.
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(huge->core, nullptr);
  EXPECT_NE(H263Codec::DecodeFrame(huge, other.data(), other.size(), nullptr), 0);
  H263Codec::DestroyDecoder(huge);
  H263EncoderHandle* hugeEncoder = H263Codec::CreateEncoder(3000, 16);
  ASSERT_NE(hugeEncoder, nullptr);
  // An encoder handle of a refused size has no planes, which is how a caller can tell it from a
  // working one.
  EXPECT_EQ(hugeEncoder->planes[0], nullptr);
  H263Codec::DestroyEncoder(hugeEncoder);
}

}  // namespace
}  // namespace vxm
