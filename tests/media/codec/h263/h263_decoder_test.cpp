// Picture layer of the decoder: header rules, results, frame roles, filtering
// hand-out, and robustness against truncated and damaged pictures.
#include "media/codec/h263/h263_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/codec/cpu_features.h"
#include "media/codec/h263/h263_encoder.h"
#include "media/codec/h263/post_filter.h"
#include "tests/media/codec/h263/bit_writer_support.h"
#include "tests/media/codec/h263/codec_test_support.h"

namespace vxm {
namespace {

// Header fields after the start code: version, TR, size code 0 (8-bit size).
void PutHeader(test::BitWriter& w, int version, int width, int height, int type, int deblock,
               int quantiser) {
  // Writes 57 bits in the 8-bit size form and stops before the extra-information flag, so each
  // caller must add that bit itself.
  w.Put(1, 17);
  w.Put(version, 5);
  w.Put(0, 8);
  // Both sizes must fit in 8 bits for the short form: 300 x 250 takes the 16-bit form because of
  // its width alone.
  if (width < 256 && height < 256) {
    w.Put(0, 3);
    w.Put(width, 8);
    w.Put(height, 8);
  } else {
    w.Put(1, 3);
    w.Put(width, 16);
    w.Put(height, 16);
  }
  w.Put(type, 2);
  w.Put(deblock, 1);
  w.Put(quantiser, 5);
}

// Owns one decoder for a scope. It must not be copied, since both copies would destroy the same
// decoder.
struct DecoderHolder {
  H263Decoder* d = nullptr;
  DecoderHolder(int w, int h) { EXPECT_EQ(H263Decoder::Create(&d, w, h), 0); }
  ~DecoderHolder() { H263Decoder::Destroy(d); }
};

// The planes handed back belong to the decoder, and a later picture may overwrite them, so a test
// that needs the samples longer copies them.
int Decode(H263Decoder* d, const std::vector<uint8_t>& bytes, uint16_t* const** planes = nullptr) {
  uint16_t* const* p = nullptr;
  int ls, cs;
  int r = d->DecodeFrame(bytes.data(), bytes.size(), &p, &ls, &cs);
  if (planes) *planes = p;
  return r;
}

// Encoded pictures of the moving pattern: key first, then inter.
std::vector<std::vector<uint8_t>> EncodeStream(int w, int h, int frames, int deblock = 0,
                                               int disposableRun = 0) {
  H263Encoder* e = nullptr;
  EXPECT_EQ(H263Encoder::Create(&e, w, h), 0);
  // Both settings are made before the first picture so that they hold for the whole stream.
  H263Encoder::SetDeblockingFlag(e, deblock);
  H263Encoder::SetDisposableRun(e, disposableRun);
  test::YuvPicture picture;
  std::vector<std::vector<uint8_t>> out;
  for (int f = 0; f < frames; ++f) {
    // The encoder reads planes of whole macroblocks, so the pattern is drawn at the size rounded
    // up to 16: 75 becomes 80.
    picture.Fill((w + 15) & ~15, (h + 15) & ~15, f);
    std::vector<uint8_t> buffer(size_t(picture.width) * picture.height * 4 + 1024);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    int type;
    EXPECT_EQ(e->EncodePicture(picture.planes, f == 0, 0, 60, 15.0f, buffer.data(), &size, nullptr,
                               nullptr, nullptr, nullptr, &type),
              0);
    // The size has changed from the capacity to the coded length, and the buffer is cut to it; the
    // truncation tests count on the exact length.
    buffer.resize(size);
    out.push_back(buffer);
  }
  H263Encoder::Destroy(e);
  return out;
}

TEST(H263DecoderHeader, MalformedHeadersAreRefusedWith12) {
  DecoderHolder h(16, 16);
  // The start code takes 17 bits, one more than there are here.
  EXPECT_EQ(Decode(h.d, {0x00, 0x00}), kH263Malformed);              // 16 bits only
  EXPECT_EQ(Decode(h.d, {0x00, 0x00, 0x81, 0x00}), kH263Malformed);  // version 2
  EXPECT_EQ(Decode(h.d, {0x00, 0x01, 0x80, 0x00}), kH263Malformed);  // start code not 1
  // Each row breaks a single field and leaves the others valid, so a failure points to one rule.
  const struct {
    const char* name;
    int width, height, type;
    int sizeCode;
  } cases[] = {{"size code 7", 16, 16, 0, 7},
               {"width 0", 0, 16, 0, 0},
               {"height 0", 16, 0, 0, 0},
               {"type 3", 16, 16, 3, 0},
               {"too wide", 4000, 16, 0, 1}};
  for (const auto& c : cases) {
    test::BitWriter w;
    w.Put(1, 17);
    w.Put(1, 5);
    w.Put(0, 8);
    // For size code 7 no sizes are written, since that code does not define any.
    w.Put(c.sizeCode, 3);
    if (c.sizeCode == 0) {
      w.Put(c.width, 8);
      w.Put(c.height, 8);
    } else if (c.sizeCode == 1) {
      w.Put(c.width, 16);
      w.Put(c.height, 16);
    }
    w.Put(c.type, 2);
    // These seven bits are the deblocking flag, the five quantiser bits and the extra-information
    // flag.
    w.Put(0, 7);
    // Spare bits follow so that the refusal comes from the bad field and not from running out of
    // data.
    w.Put(0, 32);
    EXPECT_EQ(Decode(h.d, w.Bytes()), kH263Malformed) << c.name;
    int type = -1;
    EXPECT_EQ(h.d->GetPictureInfo(w.Bytes().data(), w.Bytes().size(), &type, nullptr, nullptr),
              kH263Malformed)
        << c.name;
  }
}

TEST(H263DecoderHeader, PictureInfoReportsSizesAndToleratesNullOutputs) {
  DecoderHolder h(16, 16);
  test::BitWriter w;
  PutHeader(w, 1, 100, 75, 1, 0, 5);
  w.Put(0, 1);
  int height = 0;
  // Each Bytes() call returns its own temporary vector, which lives until the end of the full
  // expression, so the pointer is valid during the call. Null is accepted for any output that the
  // caller does not want.
  ASSERT_EQ(h.d->GetPictureInfo(w.Bytes().data(), w.Bytes().size(), nullptr, nullptr, &height), 0);
  EXPECT_EQ(height, 75);
  test::BitWriter big;
  PutHeader(big, 0, 300, 250, 2, 1, 5);
  big.Put(0, 1);
  int type = -1, width = 0;
  // Neither size is the decoder's own 16 x 16: the header is reported without being compared with
  // the decoder.
  ASSERT_EQ(h.d->GetPictureInfo(big.Bytes().data(), big.Bytes().size(), &type, &width, &height), 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 250);
}

TEST(H263DecoderHeader, CustomSizeAlignsTo16) {
  DecoderHolder h(100, 75);
  // 100 rounds up to 112 and 75 to 80, which is 7 x 5 = 35 macroblocks.
  EXPECT_EQ(h.d->alignedWidth, 112);
  EXPECT_EQ(h.d->alignedHeight, 80);
  EXPECT_EQ(h.d->macroblockCount, 35);
}

TEST(H263DecoderHeader, CreationRefusesEmptyAndHugeSizes) {
  H263Decoder* d = nullptr;
  EXPECT_EQ(H263Decoder::Create(&d, 0, 16), 1);
  // 2881 is one above the largest size accepted. A refused creation leaves the caller's pointer
  // null.
  EXPECT_EQ(H263Decoder::Create(&d, 16, 2881), 1);
  EXPECT_EQ(d, nullptr);
}

TEST(H263Decoder, SizeMismatchReturns30AndKeepsState) {
  auto stream = EncodeStream(176, 144, 2);
  DecoderHolder h(320, 240);
  EXPECT_EQ(Decode(h.d, stream[0]), kH263SizeMismatch);
  // The refused picture must not swap the frames, so the next picture still goes into frame 0.
  EXPECT_EQ(h.d->current, 0);
  int w = 0, hh = 0;
  EXPECT_EQ(h.d->GetPictureInfo(stream[0].data(), stream[0].size(), nullptr, &w, &hh), 0);
  EXPECT_EQ(w, 176);
  EXPECT_EQ(hh, 144);
}

TEST(H263Decoder, InterPictureFirstPredictsFromMidGreyAndSkipsKeepQuantisers) {
  DecoderHolder h(32, 32);
  test::BitWriter w;
  PutHeader(w, 1, 32, 32, 1, 0, 7);
  w.Put(0, 1);
  w.Put("1111");  // four skipped macroblocks
  uint16_t* const* planes = nullptr;
  ASSERT_EQ(Decode(h.d, w.Bytes(), &planes), 0);
  // No picture came before, so the skipped macroblocks copy the initial reference, which is filled
  // with 127.
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c) ASSERT_EQ(planes[0][r * h.d->lumaStride + c], 127);
  // Skipped macroblocks do not record the header's quantiser 7; their entries keep the initial 0.
  for (int m = 0; m < 4; ++m) EXPECT_EQ(h.d->macroblockQuantisers[m], 0);
}

TEST(H263Decoder, ExtraInformationIsSkipped) {
  auto stream = EncodeStream(16, 16, 1);
  // Header of a 16x16 picture is 58 bits; the last one is the extra-information flag.
  test::BitWriter original, extended;
  BitBuffer* r = BitBuffer::Create();
  r->AttachForReading(stream[0].data(), stream[0].size());
  // 57 bits cover start code 17, version 5, temporal reference 8, size code 3, two sizes of 8,
  // type 2, deblocking flag 1 and quantiser 5.
  for (int i = 0; i < 57; ++i) {
    uint32_t bit = r->GetBits(1);
    original.Put(bit, 1);
    extended.Put(bit, 1);
  }
  ASSERT_EQ(r->GetBits(1), 0u);
  original.Put(0, 1);
  // A flag of 1 announces one byte and another flag; the 0 ends the list. The 28 bits replace a
  // single one, so the picture data moves by 27 bits and also changes its place within the bytes.
  extended.Put("1 10101010 1 11110000 1 00001111 0");
  while (r->BitsLeft() > 0) {
    uint32_t bit = r->GetBits(1);
    original.Put(bit, 1);
    extended.Put(bit, 1);
  }
  BitBuffer::Destroy(r);
  DecoderHolder a(16, 16), b(16, 16);
  uint16_t* const* pa;
  uint16_t* const* pb;
  ASSERT_EQ(Decode(a.d, original.Bytes(), &pa), 0);
  ASSERT_EQ(Decode(b.d, extended.Bytes(), &pb), 0);
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pa[p][i], pb[p][i]);
}

TEST(H263Decoder, StuffingIsFollowedByANewCodBit) {
  DecoderHolder h(16, 16);
  test::BitWriter w;
  PutHeader(w, 1, 16, 16, 1, 0, 7);
  w.Put(0, 1);
  w.Put("0 000000001 1");  // COD 0, stuffing, then COD 1: skipped
  // A decoder that went on to MCBPC after the stuffing would read the last 1 as an inter
  // macroblock and then fail on the three zero bits that pad the final byte.
  ASSERT_EQ(Decode(h.d, w.Bytes()), 0);
}

// The same intra block coded with the version-0 escape (8-bit level) and the
// version-1 escape (11-bit level) decodes to the same picture.
TEST(H263Decoder, EscapeFormsOfBothVersionsAgree) {
  std::vector<uint8_t> pictures[2];
  for (int version = 0; version < 2; ++version) {
    test::BitWriter w;
    PutHeader(w, version, 16, 16, 0, 0, 4);
    w.Put(0, 1);
    w.Put("1");      // MCBPC intra, chroma pattern 0
    w.Put("00010");  // CBPY 1000: Y0 coded
    w.Put(100, 8);   // INTRADC
    // In version 0 the escape is followed by LAST, a six-bit run and an 8-bit level. Version 1
    // puts a width bit first, here 1 for an 11-bit level: 11110000000 is 1920 - 2048 = -128, the
    // same as 10000000 in 8 bits.
    w.Put("0000011");
    if (version == 0)
      w.Put("1 000000 10000000");  // LAST 1, RUN 0, LEVEL -128
    else
      w.Put("1 1 000000 11110000000");
    // The other three luma and two chroma blocks carry just their DC byte.
    for (int b = 0; b < 5; ++b) w.Put(90, 8);
    pictures[version] = w.Bytes();
  }
  DecoderHolder a(16, 16), b(16, 16);
  uint16_t* const* pa;
  uint16_t* const* pb;
  ASSERT_EQ(Decode(a.d, pictures[0], &pa), 0);
  ASSERT_EQ(Decode(b.d, pictures[1], &pb), 0);
  bool differsFromFlat = false;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      EXPECT_EQ(pa[0][r * a.d->lumaStride + c], pb[0][r * b.d->lumaStride + c]);
      // DC byte 100 alone would give a flat block of 100. Some other sample proves that the
      // escaped level was used, so the two pictures do not agree merely by both dropping it.
      differsFromFlat |= pa[0][r * a.d->lumaStride + c] != 100;
    }
  EXPECT_TRUE(differsFromFlat);
  // Column 8 belongs to the second luma block, which is flat at its DC of 90. Reaching it also
  // shows that the escape used up the right number of bits.
  EXPECT_EQ(pa[0][8], 90);
}

TEST(H263Decoder, IntraDc255StandsFor128) {
  DecoderHolder h(16, 16);
  test::BitWriter w;
  PutHeader(w, 1, 16, 16, 0, 0, 4);
  w.Put(0, 1);
  w.Put("1 0011");  // MCBPC 0, CBPY 0: no coefficients
  for (int b = 0; b < 6; ++b) w.Put(255, 8);
  uint16_t* const* p;
  ASSERT_EQ(Decode(h.d, w.Bytes(), &p), 0);
  // The byte 255 becomes 128, scaled by 8 to a coefficient of 1024, and (4 x 1024 + 16) >> 5 gives
  // back 128.
  EXPECT_EQ(p[0][0], 128);
  EXPECT_EQ(p[2][7], 128);
}

// A header quantiser of 0 (outside 1..31) is taken as 1, never as a table row.
TEST(H263Decoder, QuantiserZeroIsTakenAsOne) {
  std::vector<uint8_t> pictures[2];
  // The two pictures differ in nothing but the header quantiser, 0 and 1, so equal samples mean
  // that both were dequantised alike.
  for (int q = 0; q < 2; ++q) {
    test::BitWriter w;
    PutHeader(w, 1, 16, 16, 0, 0, q);
    w.Put(0, 1);
    w.Put("1 00010");  // intra, Y0 coded
    w.Put(100, 8);
    w.Put("0111 0");  // LAST 1, RUN 0, LEVEL +1
    for (int b = 0; b < 5; ++b) w.Put(90, 8);
    pictures[q] = w.Bytes();
  }
  DecoderHolder a(16, 16), b(16, 16);
  uint16_t* const* pa;
  uint16_t* const* pb;
  ASSERT_EQ(Decode(a.d, pictures[0], &pa), 0);
  ASSERT_EQ(Decode(b.d, pictures[1], &pb), 0);
  // The recorded quantiser is the corrected one, so whatever reads it later never sees the 0
  // either.
  EXPECT_EQ(a.d->macroblockQuantisers[0], 1);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(pa[0][r * a.d->lumaStride + c], pb[0][r * b.d->lumaStride + c]);
}

TEST(H263Decoder, PostFilterModesChooseTheHandedOutFrame) {
  auto stream = EncodeStream(64, 48, 3, /*deblock=*/0);
  auto flagged = EncodeStream(64, 48, 3, /*deblock=*/1);
  struct Case {
    int mode;
    bool flagged;
    bool filtered;
  } cases[] = {{0, false, false}, {0, true, true}, {1, true, false}, {2, false, true}};
  for (const auto& c : cases) {
    DecoderHolder h(64, 48);
    h.d->SetPostFilterMode(c.mode);
    const auto& s = c.flagged ? flagged : stream;
    for (size_t f = 0; f < s.size(); ++f) {
      uint16_t* const* planes;
      // Both pointers must be read before decoding, because DecodeFrame may exchange the roles of
      // the two frames.
      uint16_t* target = h.d->frames[h.d->current].planes[0];
      uint16_t* other = h.d->frames[1 - h.d->current].planes[0];
      ASSERT_EQ(Decode(h.d, s[f], &planes), 0);
      // A filtered reference picture is handed out in the other frame, and the target keeps the
      // unfiltered samples that the next inter picture predicts from. Without the filter the
      // target itself is handed out.
      EXPECT_EQ(planes[0], c.filtered ? other : target) << c.mode;
      // The next picture goes into the planes just handed out when filtered.
      if (c.filtered) {
        // The handed-out planes are thus overwritten by the next decode, and a caller that wants
        // to keep the picture must copy it first.
        EXPECT_EQ(h.d->frames[h.d->current].planes[0], planes[0]);
      }
    }
  }
}

TEST(H263Decoder, FilteredDisposablePictureIsFilteredInPlace) {
  auto stream = EncodeStream(64, 48, 3, 1, /*disposableRun=*/1);
  DecoderHolder h(64, 48);
  ASSERT_EQ(Decode(h.d, stream[0]), 0);
  // This is read after the key picture, so it is the frame that the disposable picture will be
  // decoded into.
  uint16_t* target = h.d->frames[h.d->current].planes[0];
  uint16_t* const* planes;
  ASSERT_EQ(Decode(h.d, stream[1], &planes), 0);  // disposable
  // Nothing predicts from a disposable picture, so it can be filtered where it lies, and the
  // reference in the other frame stays untouched.
  EXPECT_EQ(planes[0], target);
  EXPECT_EQ(h.d->frames[h.d->current].planes[0], target);  // roles did not swap
}

TEST(H263Decoder, InterAfterDisposablePredictsFromTheLastReference) {
  auto stream = EncodeStream(32, 32, 2, 0, /*disposableRun=*/1);  // intra A, disposable B
  DecoderHolder h(32, 32);
  uint16_t* const* a;
  ASSERT_EQ(Decode(h.d, stream[0], &a), 0);
  // The samples are copied row by row with their stride, because the pointers lead to frames that
  // the decoder reuses.
  std::vector<uint16_t> first(a[0], a[0] + 32 * h.d->lumaStride);
  uint16_t* const* b;
  ASSERT_EQ(Decode(h.d, stream[1], &b), 0);
  std::vector<uint16_t> second(b[0], b[0] + 32 * h.d->lumaStride);  // C overwrites B's frame
  test::BitWriter w;                                                // C: every macroblock skipped
  PutHeader(w, 1, 32, 32, 1, 0, 7);
  w.Put(0, 1);
  w.Put("1111");
  uint16_t* const* c;
  ASSERT_EQ(Decode(h.d, w.Bytes(), &c), 0);
  bool differsFromB = false;
  for (int r = 0; r < 32; ++r)
    for (int x = 0; x < 32; ++x) {
      // A skipped macroblock copies its reference unchanged, so C shows directly which picture it
      // was predicted from.
      ASSERT_EQ(c[0][r * h.d->lumaStride + x], first[r * h.d->lumaStride + x]);
      differsFromB |= c[0][r * h.d->lumaStride + x] != second[r * h.d->lumaStride + x];
    }
  // If A and B were equal, the comparison above could not tell a prediction from the wrong one.
  EXPECT_TRUE(differsFromB);
}

// Every truncation of each picture and random bit flips decode or fail with
// the decoder's codes; the reference survives failures.
TEST(H263DecoderRobustness, TruncationsAndBitFlipsNeverCrash) {
  auto stream = EncodeStream(48, 32, 4);
  std::mt19937 rng(1234);
  for (size_t f = 0; f < stream.size(); ++f) {
    DecoderHolder h(48, 32);
    // Mode 2 filters every picture that decodes, so the filter also runs on what damaged data
    // produces.
    h.d->SetPostFilterMode(2);
    // The decoder first gets the undamaged pictures before this one, so that an inter picture has
    // its proper reference.
    for (size_t k = 0; k < f; ++k) ASSERT_EQ(Decode(h.d, stream[k]), 0);
    const auto& picture = stream[f];
    for (size_t length = 0; length < picture.size(); ++length) {
      std::vector<uint8_t> cut(picture.begin(), picture.begin() + length);
      int r = Decode(h.d, cut);
      // A size mismatch is not accepted here: cutting the end off either leaves the size fields
      // whole or makes the header incomplete. Flipped bits can change those fields, so the loop
      // below allows that code.
      EXPECT_TRUE(r == 0 || r == kH263Truncated || r == kH263Malformed) << r;
      if (r == 0) Decode(h.d, stream[f > 0 ? f - 1 : 0]);  // keep going on any reference
    }
    for (int trial = 0; trial < 300; ++trial) {
      std::vector<uint8_t> damaged = picture;
      // One to four bits are flipped. The same bit may be drawn twice and so be restored, which is
      // why a result of 0 is also expected at times.
      for (int flips = 1 + trial % 4; flips > 0; --flips)
        damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
      int r = Decode(h.d, damaged);
      EXPECT_TRUE(r == 0 || r == kH263Truncated || r == kH263Malformed || r == kH263SizeMismatch)
          << r;
    }
  }
  // The worker is stopped once, after the loop, when every decoder created in it has been
  // destroyed.
  ShutdownPostFilterWorker();
}

// Every picture a decoder hands out, its visible samples, with each
// picture's result code.
struct DecodedRun {
  // There is one code for each picture given, but samples just for those that decoded, so the
  // second list can be the shorter one.
  std::vector<int> codes;
  std::vector<std::vector<uint16_t>> pictures;
  // Equality compares the codes and then every sample, so two runs must fail on the same pictures
  // as well as decode the rest alike.
  bool operator==(const DecodedRun&) const = default;
};

DecodedRun DecodeOnLevel(int level, int width, int height, int filterMode,
                         const std::vector<std::vector<uint8_t>>& stream) {
  // The wanted level is in force just while the decoder is created, and the processor's own level
  // is set before the first picture. This works because a decoder keeps the kernels it was created
  // with; choosing them later would make all runs alike.
  SetCodecKernelLevel(level);
  DecoderHolder h(width, height);
  SetCodecKernelLevel(ProcessorKernelLevel());
  h.d->SetPostFilterMode(filterMode);
  DecodedRun run;
  for (const auto& picture : stream) {
    uint16_t* const* planes = nullptr;
    int ls = 0, cs = 0;
    const int code = h.d->DecodeFrame(picture.data(), picture.size(), &planes, &ls, &cs);
    run.codes.push_back(code);
    // A failed picture adds its code and no samples, and decoding goes on with the same decoder,
    // so the effects of an error on later pictures are compared too.
    if (code != 0) continue;
    std::vector<uint16_t> samples;
    // The visible samples are copied, because the planes are reused. Alignment columns and the
    // rest of the stride are left out, and chroma has half the width and height.
    for (int p = 0; p < 3; ++p)
      for (int r = 0; r < (p ? height / 2 : height); ++r) {
        const uint16_t* row = planes[p] + r * (p ? cs : ls);
        samples.insert(samples.end(), row, row + (p ? width / 2 : width));
      }
    run.pictures.push_back(std::move(samples));
  }
  return run;
}

// Camera-like streams of both rates, with and without the post-filter,
// decode to the same samples on the plain kernels and on every vector level.
TEST(H263DecoderKernelLevels, WholeStreamsDecodeTheSameOnEveryLevel) {
  // About 10 and 1 Mbit/s of 640 x 480, scaled to the picture size.
  const struct {
    // At 30 pictures a second 10 Mbit/s is about 41,700 bytes a picture. 176 x 144 has 25,344 of
    // the 307,200 samples, about a twelfth, which gives some 3,440 bytes, rounded to 3500.
    int bytesPerPicture, noise;
  } rates[] = {{3500, 4}, {340, 1}};
  for (const auto& rate : rates) {
    // With a key picture every 30, forty pictures hold two of them, so the change back to intra in
    // mid-stream is covered.
    const auto stream = test::EncodePanningStream(176, 144, 40, rate.bytesPerPicture, rate.noise);
    // Mode 1 leaves the filter off. Mode 0 follows the header, where this encoder setup sets the
    // deblocking flag, so the filter runs.
    for (int filterMode : {1, 0}) {
      const DecodedRun plain = DecodeOnLevel(kKernelsPlain, 176, 144, filterMode, stream);
      // The stream is undamaged, so each picture must decode; otherwise two runs that failed alike
      // would count as equal.
      ASSERT_EQ(plain.pictures.size(), stream.size());
      // The loop relies on consecutive level numbers and does nothing on a processor that has just
      // the plain level.
      for (int level = kKernelsSse2; level <= ProcessorKernelLevel(); ++level)
        EXPECT_TRUE(DecodeOnLevel(level, 176, 144, filterMode, stream) == plain)
            << "level " << level << ", post-filter mode " << filterMode << ", "
            << rate.bytesPerPicture << " bytes a picture";
    }
  }
  ShutdownPostFilterWorker();
}

// Damaged pictures (cut short, bits flipped) give the same codes and the same
// pictures on every level: the word-at-a-time reading keeps the bounded
// reader's errors.
TEST(H263DecoderKernelLevels, DamagedStreamsDecodeTheSameOnEveryLevel) {
  const auto clean = test::EncodePanningStream(64, 48, 12, 900, 3);
  // The fixed seed gives the same damage in each run, so a failure can be repeated.
  std::mt19937 rng(62);
  std::vector<std::vector<uint8_t>> damaged;
  for (int round = 0; round < 30; ++round)
    for (const auto& picture : clean) {
      std::vector<uint8_t> bytes = picture;
      // About a third of the pictures are cut to a random length, from nothing up to the full
      // size.
      if (rng() % 3 == 0) bytes.resize(rng() % (bytes.size() + 1));
      // The check for an empty picture is needed because the flip takes a remainder by its size.
      for (int flips = int(rng() % 3); flips > 0 && !bytes.empty(); --flips)
        bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
      damaged.push_back(std::move(bytes));
    }
  // All 30 x 12 = 360 pictures go through one decoder in order, so a level that treats one error
  // differently also drifts in the pictures predicted afterwards.
  const DecodedRun plain = DecodeOnLevel(kKernelsPlain, 64, 48, 2, damaged);
  int failures = 0;
  for (int code : plain.codes) failures += code != 0;
  // Some pictures must fail and some must decode, or the comparison would cover just one of the
  // two outcomes.
  EXPECT_GT(failures, 0);
  EXPECT_GT(plain.pictures.size(), 0u);
  for (int level = kKernelsSse2; level <= ProcessorKernelLevel(); ++level)
    EXPECT_TRUE(DecodeOnLevel(level, 64, 48, 2, damaged) == plain) << "level " << level;
  ShutdownPostFilterWorker();
}

}  // namespace
}  // namespace vxm
