/*
 * Checks the layers below the encoders, from single bits up to whole tags. ByteWriter packs bits
 * and bytes, the size helpers choose field widths, the record writers combine the two, and
 * TagHeader and TagStream frame the results as tags. Expected values are literal bytes, so an
 * error in a lower layer can also make the tests of the layers above it fail.
 */
#include <gtest/gtest.h>

#include "tools/lib/movie_bytes.h"
#include "tools/lib/movie_records.h"
#include "tools/lib/tag_stream.h"

namespace vxm::tools {
namespace {

TEST(ByteWriter, IntegersAreLittleEndianAndBitsPadBeforeBytes) {
  ByteWriter w;
  w.U16(0x1234);
  w.U32(0xA1B2C3D4);
  w.Bits(0b101, 3);
  w.U8(0x7F);  // pads the three bits to 0xA0 first
  w.Bits(1, 1);
  w.SignedBits(-1, 4);
  w.String("hi");
  // The last five bits, 1 and then 1111, are padded to 0xF8 because the string starts on a byte
  // boundary.
  EXPECT_EQ(w.Take(), (Bytes{0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 0xA0, 0x7F, 0xF8, 'h', 'i', 0}));
}

TEST(ByteWriter, BitFieldsCrossByteBoundariesTopBitFirst) {
  ByteWriter w;
  w.Bits(0x3FF, 10);
  w.Bits(0, 3);
  w.Bits(0x1FFFF, 17);
  // The second byte mixes all three fields: 11 from the first, 000, then 111 from the third. The
  // 30 bits end in 0xFC after two padding zeros.
  EXPECT_EQ(w.Take(), (Bytes{0xFF, 0xC7, 0xFF, 0xFC}));
}

TEST(ByteWriter, PatchRewritesEarlierBytes) {
  ByteWriter w;
  w.U32(0);
  w.U8(9);
  w.PatchU32(0, 0x01020304);
  w.PatchU16(0, 0xBEEF);
  // Patches overwrite in place and do not move the end: the first leaves 04 03 02 01, the second
  // replaces 04 03, and the 9 stays.
  EXPECT_EQ(w.Take(), (Bytes{0xEF, 0xBE, 0x02, 0x01, 9}));
}

TEST(FieldSizes, SmallestSizesThatHoldTheValues) {
  // Signed sizes include the sign bit, so 1 needs two bits (01) while -1 needs one. Zero needs no
  // bits at all.
  struct Case {
    int32_t value;
    int signedBits;
  } cases[] = {{0, 0}, {1, 2}, {-1, 1}, {-2, 2}, {127, 8}, {-128, 8}, {128, 9}, {11000, 15}, {INT32_MIN, 32}};
  for (const Case& c : cases) EXPECT_EQ(SignedBitsFor(c.value), c.signedBits) << c.value;
  EXPECT_EQ(UnsignedBitsFor(0), 0);
  EXPECT_EQ(UnsignedBitsFor(1), 1);
  EXPECT_EQ(UnsignedBitsFor(255), 8);
  EXPECT_EQ(UnsignedBitsFor(0xFFFFFFFFu), 32);
  // A list gets the size of its widest value, here -9 with 5 bits.
  EXPECT_EQ(SignedBitsFor({3, -9, 0}), 5);
}

Bytes Written(void (*write)(ByteWriter&)) {
  ByteWriter w;
  write(w);
  return w.Take();
}

TEST(Records, KnownEncodings) {
  // The frame rectangle of a 550 x 400 pixel movie.
  EXPECT_EQ(Written([](ByteWriter& w) { WriteRect(w, {0, 11000, 0, 8000, -1}); }),
            (Bytes{0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00}));
  EXPECT_EQ(Written([](ByteWriter& w) { WriteRect(w, {}); }), (Bytes{0x00}));
  // A forced size wider than needed.
  EXPECT_EQ(Written([](ByteWriter& w) { WriteRect(w, {1, 1, 1, 1, 2}); }), (Bytes{0x12, 0xA8}));
  EXPECT_EQ(Written([](ByteWriter& w) { WriteMatrix(w, {}); }), (Bytes{0x00}));
  EXPECT_EQ(Written([](ByteWriter& w) { WriteMatrix(w, MatrixRecord::Translate(-1, 1)); }),
            // 0, 0, size 2, -1 (11), 1 (01)
            (Bytes{0x05, 0xA0}));
  EXPECT_EQ(Written([](ByteWriter& w) { WriteColorTransform(w, {}, true); }), (Bytes{0x00}));
  // has-add 1, has-mult 0, size 1, then r=-1, g=0, b=0 (alpha left out).
  EXPECT_EQ(Written([](ByteWriter& w) {
              ColorTransformRecord ct;
              ct.hasAdditions = true;
              ct.additions[0] = -1;
              // Alpha is not written here, so it must not widen the fields either: counting this 1
              // would raise the size from 1 to 2.
              ct.additions[3] = 1;
              WriteColorTransform(w, ct, false);
            }),
            (Bytes{0x86, 0x00}));
  EXPECT_EQ(Written([](ByteWriter& w) { WriteRgba(w, {1, 2, 3, 4}); WriteRgb(w, {5, 6, 7, 8}); }),
            (Bytes{1, 2, 3, 4, 5, 6, 7}));
}

TEST(Records, SoundInfoFlagsFollowTheOptionalFields) {
  SoundInfoRecord info;
  info.syncFlags = 0x2;
  info.loops = 3;
  info.envelope = std::vector<EnvelopePoint>{{0x10, 1, 2}};
  ByteWriter w;
  WriteSoundInfo(w, info);
  // In 0x2C the sync flags fill the upper four bits (0x2 << 4), and 0x0C marks the loops and the
  // envelope as present.
  EXPECT_EQ(w.Take(), (Bytes{0x2C, 3, 0, 1, 0x10, 0, 0, 0, 1, 0, 2, 0}));
}

TEST(TagHeaders, ShortLongAndAutomaticForms) {
  EXPECT_EQ(TagHeader(1, 0, HeaderForm::kAuto), (Bytes{0x40, 0x00}));
  EXPECT_EQ(TagHeader(0, 0, HeaderForm::kLong), (Bytes{0x3F, 0x00, 0, 0, 0, 0}));
  // A short header is code << 6 | length: 12 * 64 + 62 is 0x033E. Length 63 is the long-form
  // marker, so a real 63 needs the extra 32-bit length.
  EXPECT_EQ(TagHeader(12, 62, HeaderForm::kAuto), (Bytes{0x3E, 0x03}));
  EXPECT_EQ(TagHeader(12, 63, HeaderForm::kAuto), (Bytes{0x3F, 0x03, 63, 0, 0, 0}));
  // Bitmaps and stream-sound blocks are long even when short would do.
  EXPECT_EQ(TagHeader(6, 10, HeaderForm::kAuto), (Bytes{0xBF, 0x01, 10, 0, 0, 0}));
  EXPECT_EQ(TagHeader(19, 0, HeaderForm::kAuto).size(), 6u);
  // A forced short form with a long length leaves the long-form marker alone.
  EXPECT_EQ(TagHeader(2, 100, HeaderForm::kShort), (Bytes{0xBF, 0x00}));
}

TEST(TagStreams, CountFramesAndForceLengths) {
  TagStream s;
  // The header claims 7 bytes, although the body has 3 and nothing is padded.
  s.Tag(12, {1, 2, 3}, {HeaderForm::kAuto, 7u}).FrameEnd().FrameEnd();
  EXPECT_EQ(s.frameEnds(), 2);
  EXPECT_FALSE(s.endsWithEnd());
  s.End();
  EXPECT_TRUE(s.endsWithEnd());
  EXPECT_EQ(s.bytes(), (Bytes{0x07, 0x03, 1, 2, 3, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace vxm::tools
