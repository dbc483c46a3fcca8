// Pictures from our encoder decode to exactly the encoder's reconstruction.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "media/codec/cpu_features.h"
#include "media/codec/h263/h263_decoder.h"
#include "media/codec/h263/h263_encoder.h"
#include "media/codec/h263/motion_search.h"
#include "tests/media/codec/h263/codec_test_support.h"

namespace vxm {
namespace {

// Pairs one encoder with one decoder for a whole sequence. Inter pictures are predicted from
// earlier ones, so both must see the same pictures in the same order, without a gap.
struct Session {
  H263Encoder* encoder = nullptr;
  H263Decoder* decoder = nullptr;
  int width, height;

  Session(int w, int h) : width(w), height(h) {
    EXPECT_EQ(H263Encoder::Create(&encoder, w, h), 0);
    EXPECT_EQ(H263Decoder::Create(&decoder, w, h), 0);
    // Set before anything is decoded, because the decoded planes are compared sample for sample
    // with the encoder's reconstruction.
    decoder->SetPostFilterMode(1);
  }
  ~Session() {
    H263Encoder::Destroy(encoder);
    H263Decoder::Destroy(decoder);
  }
};

// A code of 0 with size 0 means the encoder skipped the picture; nothing was decoded or compared
// then, and squaredError stays 0.
struct FrameResult {
  int code = -1;
  int pictureType = -1;
  uint32_t size = 0;
  double squaredError = 0;  // against the input picture
};

// Encodes one picture, decodes it and checks the decoded planes against the
// encoder's reconstruction sample for sample.
FrameResult EncodeDecodeCompare(Session& s, const test::YuvPicture& picture, bool key,
                                int bytesPerPicture, int quality) {
  FrameResult out;
  std::vector<uint8_t> buffer(size_t(picture.width) * picture.height * 4 + 1024);
  out.size = static_cast<uint32_t>(buffer.size());
  uint8_t* recon[3];
  int lumaStride = 0, chromaStride = 0;
  int32_t similarity = -1;
  out.code = s.encoder->EncodePicture(picture.planes, key, bytesPerPicture, quality, 15.0f,
                                      buffer.data(), &out.size, recon, &lumaStride, &chromaStride,
                                      &similarity, &out.pictureType);
  // Neither a failed nor a skipped picture leaves a stream to decode.
  if (out.code != 0 || out.size == 0) return out;
  uint16_t* const* planes = nullptr;
  int dLuma = 0, dChroma = 0;
  int decoded = s.decoder->DecodeFrame(buffer.data(), out.size, &planes, &dLuma, &dChroma);
  EXPECT_EQ(decoded, 0);
  if (decoded != 0) {
    // The offset keeps decoder failures apart from encoder codes: a decoder result of 3 is
    // reported as 1003.
    out.code = 1000 + decoded;
    return out;
  }
  int mismatches = 0;
  for (int p = 0; p < 3; ++p) {
    // Only the visible area is compared. For 100x70 that is 100x70 luma and 50x35 chroma samples,
    // while the input planes are 112 and 56 samples wide, so each of the three images is stepped
    // with its own stride.
    const int w = p ? s.width / 2 : s.width, h = p ? s.height / 2 : s.height;
    const int es = p ? chromaStride : lumaStride, ds = p ? dChroma : dLuma;
    const int ps = p ? picture.width / 2 : picture.width;
    const std::vector<uint8_t>& src = p == 0 ? picture.y : p == 1 ? picture.u : picture.v;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        int e = recon[p][r * es + c], d = planes[p][r * ds + c];
        if (e != d) ++mismatches;
        double diff = double(e) - src[size_t(r) * ps + c];
        out.squaredError += diff * diff;
      }
  }
  // Differences are counted and reported once for each picture, which avoids a message for every
  // wrong sample.
  EXPECT_EQ(mismatches, 0) << "picture type " << out.pictureType;
  return out;
}

struct RoundTripCase {
  const char* name;
  int width, height;
  int disposableRun;
  int zeroMotion;
  int bytesPerPicture;  // 0: fixed quality
  int quality;
  int frames;
  int keyInterval;
};

class H263RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(H263RoundTrip, DecodesToEncoderReconstruction) {
  const RoundTripCase& c = GetParam();
  Session s(c.width, c.height);
  H263Encoder::SetDisposableRun(s.encoder, c.disposableRun);
  H263Encoder::SetZeroMotion(s.encoder, c.zeroMotion);
  test::YuvPicture picture;
  int types[3] = {};
  int modes[5] = {};
  for (int f = 0; f < c.frames; ++f) {
    // Rounded up to whole macroblocks: 100x70 is filled as 112x80.
    picture.Fill((c.width + 15) & ~15, (c.height + 15) & ~15, f);
    FrameResult r =
        EncodeDecodeCompare(s, picture, f % c.keyInterval == 0, c.bytesPerPicture, c.quality);
    ASSERT_EQ(r.code, 0) << "frame " << f;
    // The type is used as an index on the next line, and its initial value of -1 would fall
    // outside the array.
    ASSERT_GE(r.pictureType, 0);
    types[r.pictureType]++;
    // Key pictures are left out, since their intra macroblocks would satisfy the intra check below
    // without any inter picture having used one.
    if (r.pictureType != 0)
      for (int m = 0; m < s.encoder->info->macroblockCount; ++m) modes[s.encoder->modes[m]]++;
  }
  // These checks guard the coverage of the test: a sequence that never used a mode would otherwise
  // pass without testing it. Four-vector macroblocks need motion, so they are not demanded when
  // motion is held at zero.
  if (!c.zeroMotion) {
    EXPECT_GT(modes[kMbInter4V], 0) << "four-vector macroblocks not exercised";
  }
  EXPECT_GT(modes[kMbIntra], 0) << "intra macroblocks in inter pictures not exercised";
  EXPECT_GT(types[0], 0);
  EXPECT_GT(types[1], 0);
  if (c.disposableRun > 0) {
    EXPECT_GT(types[2], 0);
  }
}

// Sizes cover standard formats and ones that are not multiples of 16. Rows with a byte budget give
// quality 0. An interval shorter than the sequence puts a second key picture in the middle: 8
// frames at interval 6 have keys at 0 and 6.
const RoundTripCase kRoundTrips[] = {
    {"Qcif_Quality80", 176, 144, 0, 0, 0, 80, 8, 6},
    {"Odd100x70_Disposable", 100, 70, 1, 0, 0, 60, 9, 5},
    {"Cif_Bitrate", 352, 288, 0, 0, 2500, 0, 8, 8},
    {"Qvga_ZeroMotion_Disposable", 320, 240, 1, 1, 0, 90, 6, 10},
    {"Custom300x250_LowQuality", 300, 250, 0, 0, 0, 5, 5, 4},
    {"Small48x32_Bitrate", 48, 32, 2, 0, 200, 0, 12, 6},
};

// The name becomes part of the test's name, so each must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, H263RoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(H263RoundTrip, PsnrOfMovingPatternRisesWithQuality) {
  const int qualities[] = {10, 40, 70, 90, 100};
  double previous = 0;
  for (int quality : qualities) {
    // Every quality starts from the same refresh seed and a new session, so the runs differ in
    // quality alone.
    ResetRefreshSeed();
    Session s(320, 240);
    test::YuvPicture picture;
    double error = 0;
    size_t samples = 0;
    uint64_t bytes = 0;
    for (int f = 0; f < 10; ++f) {
      picture.Fill(320, 240, f);
      FrameResult r = EncodeDecodeCompare(s, picture, f == 0, 0, quality);
      ASSERT_EQ(r.code, 0);
      error += r.squaredError;
      // 4:2:0 sampling gives 76800 luma and 2 * 19200 chroma samples, 115200 a frame.
      samples += 320 * 240 * 3 / 2;
      bytes += r.size;
    }
    // Computed from the error summed over all ten frames, not as a mean of ten separate PSNR
    // values.
    double psnr = test::Psnr(error, samples);
    std::printf("quality %3d: PSNR %.2f dB, %llu bytes for 10 frames\n", quality, psnr,
                static_cast<unsigned long long>(bytes));
    EXPECT_GT(psnr, previous);
    previous = psnr;
  }
  EXPECT_GT(previous, 40.0);
}

TEST(H263RoundTrip, PlainAndVectorTransformsGiveTheSameStream) {
  std::vector<uint8_t> streams[2];
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0 uses the plain code and pass 1 the vector code, chosen before the encoder is created.
    // The seed is reset in both, as refreshes falling on different macroblocks would change the
    // stream by themselves.
    SetSse2Usable(pass == 1);
    ResetRefreshSeed();
    Session s(176, 144);
    test::YuvPicture picture;
    for (int f = 0; f < 4; ++f) {
      picture.Fill(176, 144, f);
      std::vector<uint8_t> buffer(176 * 144 * 4);
      uint32_t size = static_cast<uint32_t>(buffer.size());
      int type;
      ASSERT_EQ(s.encoder->EncodePicture(picture.planes, f == 0, 0, 70, 15.0f, buffer.data(), &size,
                                         nullptr, nullptr, nullptr, nullptr, &type),
                0);
      // Only the coded bytes are kept; the rest of the buffer is not part of the stream.
      streams[pass].insert(streams[pass].end(), buffer.begin(), buffer.begin() + size);
    }
  }
  // The switch outlives this test, so the vector code is left enabled for the tests that follow.
  SetSse2Usable(true);
  EXPECT_EQ(streams[0], streams[1]);
}

}  // namespace
}  // namespace vxm
