/*
 * Checks the reader that takes movie bytes apart: tag headers, byte-aligned values, strings and
 * bit-packed records. Many tests write a record with the tool-side writers, read it back and then
 * read one more byte, 0xEE, which arrives only if exactly the record was consumed. Others use
 * hand-written bytes for edges such as incomplete tags and impossible lengths. Plain reads past
 * the data give zeros and set pastData, while failed checked reads set the error flag and keep the
 * position.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "player/movie/movie_reader.h"
#include "tools/lib/movie_records.h"
#include "tools/lib/tag_stream.h"

namespace vxm {
namespace {

using tools::Bytes;
using tools::ByteWriter;
using tools::HeaderForm;

// Only a pointer and a length are handed on, so callers keep the bytes in a variable that lives as
// long as the reader. The version is fixed at 8; tests that depend on a certain end limit set it
// afterwards with SetEndLimit.
MovieReader ReaderOver(const Bytes& bytes, int32_t position = 0) {
  MovieReader r;
  r.SetBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), position, 8, -1);
  return r;
}

TEST(TagHeader, ShortAndLongFormsOfTheEdgeWords) {
  // The header word is little-endian with the code in the upper ten bits and the length in the
  // lower six. Bytes C3 FF make 0xFFC3, which is code 1023 and length 3. A length field of 63
  // means that a four-byte length follows, so 3F 03 is code 12 with its body at offset 6.
  struct Case {
    Bytes bytes;
    int code;
    int32_t bodyStart;
    int32_t tagEnd;
  } cases[] = {
      {{0x40, 0x00}, 1, 2, 2},                        // FrameEnd, length 0
      {{0x3F, 0x00, 0, 0, 0, 0}, 0, 6, 6},            // long form of End
      {{0x3F, 0x03, 2, 0, 0, 0, 9, 9}, 12, 6, 8},     // long form with a body
      {{0xC3, 0xFF, 1, 2, 3}, 1023, 2, 5},            // highest code, short length 3
  };
  for (const Case& c : cases) {
    MovieReader r = ReaderOver(c.bytes);
    EXPECT_EQ(r.ReadTagHeader(static_cast<int32_t>(c.bytes.size())), c.code);
    EXPECT_EQ(r.position(), c.bodyStart);
    EXPECT_EQ(r.tagEnd(), c.tagEnd);
    EXPECT_EQ(r.tagStart(), 0);
    EXPECT_EQ(r.tagHeaderSize(), c.bodyStart);
    EXPECT_FALSE(r.error());
  }
}

TEST(TagHeader, IncompleteTagWaitsAtItsStartAndSucceedsWithMoreData) {
  tools::TagStream s;
  s.FrameEnd().Tag(12, Bytes(70, 0x55));  // long form, 6 + 70 bytes
  const Bytes& all = s.bytes();
  // The stream is 2 + 76 = 78 bytes, so this tries each cut from 2 to 77, inside the header word,
  // the long length and the body. Starting at 2 keeps the leading FrameEnd whole.
  for (int32_t available = 2; available < static_cast<int32_t>(all.size()); ++available) {
    MovieReader r = ReaderOver(all);
    ASSERT_EQ(r.ReadTagHeader(available), 1);
    r.SkipToTagEnd();
    EXPECT_EQ(r.ReadTagHeader(available), MovieReader::kIncomplete) << available;
    // The position must return to the tag's start at offset 2, or the retry below would take the
    // middle of the tag for a header.
    EXPECT_EQ(r.position(), 2) << available;
    EXPECT_FALSE(r.error());
    // The same call with the rest of the data gives the code.
    EXPECT_EQ(r.ReadTagHeader(static_cast<int32_t>(all.size())), 12);
    EXPECT_EQ(r.tagLength(), 70);
  }
}

TEST(TagHeader, OverrunsAndImpossibleLengths) {
  Bytes longTop = {0x3F, 0x03, 0, 0, 0, 0x80};  // length 2^31
  MovieReader r = ReaderOver(longTop);
  // As a signed 32-bit number this length is negative. No amount of further data can complete such
  // a tag, so the answer is an overrun and not a request to wait.
  EXPECT_EQ(r.ReadTagHeader(6), MovieReader::kOverrun);
  EXPECT_FALSE(r.error());  // no error flag for the length

  Bytes some = {0x40, 0x00};
  r = ReaderOver(some);
  // The lowest 32-bit integer as position: unlike the bad length above, a position outside the
  // data does set the error flag.
  r.SetPosition(static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(r.ReadTagHeader(2), MovieReader::kOverrun);
  EXPECT_TRUE(r.error());

  r = ReaderOver(some);
  // Position 2 lies inside the two bytes of data but past the limit of 1, so the limit alone
  // causes this overrun.
  r.SetEndLimit(1);
  r.SetPosition(2);
  EXPECT_EQ(r.ReadTagHeader(2), MovieReader::kOverrun);
  EXPECT_TRUE(r.error());

  // Without an end limit the position only has to be inside the data.
  r = ReaderOver(some);
  r.SetEndLimit(MovieReader::kNoEndLimit);
  r.SetPosition(2);
  // Position 2 is exactly the end of the data, which counts as waiting for more and not as an
  // error.
  EXPECT_EQ(r.ReadTagHeader(2), MovieReader::kIncomplete);
  EXPECT_FALSE(r.error());
}

TEST(TagHeader, BuilderFormsRoundTrip) {
  // With kAuto a length of 62 still fits the short form and 63 does not, because 63 is the mark of
  // the long form. Codes 20 and 19 come out long even with 10 and 0 bytes, while code 900 with 5
  // bytes stays short.
  struct Case {
    HeaderForm form;
    uint16_t code;
    size_t length;
    int32_t headerSize;
  } cases[] = {{HeaderForm::kAuto, 12, 0, 2},   {HeaderForm::kAuto, 12, 62, 2},  {HeaderForm::kAuto, 12, 63, 6},
               {HeaderForm::kAuto, 2, 300, 6},  {HeaderForm::kLong, 9, 3, 6},    {HeaderForm::kShort, 9, 3, 2},
               {HeaderForm::kAuto, 20, 10, 6},  {HeaderForm::kAuto, 19, 0, 6},   {HeaderForm::kAuto, 900, 5, 2}};
  for (const Case& c : cases) {
    tools::TagStream s;
    s.Tag(c.code, Bytes(c.length, 7), {c.form, std::nullopt}).End();
    MovieReader r = ReaderOver(s.bytes());
    int32_t n = static_cast<int32_t>(s.bytes().size());
    EXPECT_EQ(r.ReadTagHeader(n), c.code);
    EXPECT_EQ(r.tagHeaderSize(), c.headerSize) << c.code << " " << c.length;
    EXPECT_EQ(r.tagLength(), static_cast<int32_t>(c.length));
    r.SkipToTagEnd();
    // Reading End here shows that SkipToTagEnd landed exactly behind the body.
    EXPECT_EQ(r.ReadTagHeader(n), 0);
  }
}

TEST(TagHeader, ForcedLengthPastTheDataIsIncompleteNeverRead) {
  tools::TagStream s;
  // The announced tag end is 0x7FFFFFF0 + 6 = 0x7FFFFFF6, which still fits a signed 32-bit
  // integer, so this tests missing data and not overflow. The size 0x7FFFFFFF used below would
  // cover that tag if it were believed, though only 9 bytes exist.
  s.Tag(12, {1, 2, 3}, {HeaderForm::kLong, 0x7FFFFFF0u});
  MovieReader r = ReaderOver(s.bytes());
  EXPECT_EQ(r.ReadTagHeader(static_cast<int32_t>(s.bytes().size())), MovieReader::kIncomplete);
  // An announced size larger than the data present is clamped to the data.
  EXPECT_EQ(r.ReadTagHeader(0x7FFFFFFF), MovieReader::kIncomplete);
  EXPECT_EQ(r.position(), 0);
}

Bytes Rect(const tools::RectRecord& rect) {
  ByteWriter w;
  tools::WriteRect(w, rect);
  w.U8(0xEE);  // the byte after the record
  return w.Take();
}

TEST(Primitives, RectRoundTripsAndEndsOnAByte) {
  // The limits of a 31-bit signed field are -2^30 and 2^30 - 1, and 31 is the largest width that
  // the five-bit size can state. For 11000 the smallest width is 15 bits, so that record takes 5 +
  // 4 * 15 = 65 bits, or 9 bytes with padding.
  tools::RectRecord cases[] = {{0, 0, 0, 0, -1},     {0, 11000, 0, 8000, -1}, {-20, 20, -1, 1, -1},
                               {5, 6, 7, 8, 31},     {-1073741824, 1073741823, 0, 0, -1}};
  for (const tools::RectRecord& c : cases) {
    Bytes b = Rect(c);
    MovieReader r = ReaderOver(b);
    SRect out;
    r.ReadRect(&out);
    EXPECT_EQ(out.xmin, c.xmin);
    EXPECT_EQ(out.xmax, c.xmax);
    EXPECT_EQ(out.ymin, c.ymin);
    EXPECT_EQ(out.ymax, c.ymax);
    EXPECT_EQ(r.ReadU8(), 0xEE) << "record size " << b.size() - 1;
    EXPECT_FALSE(r.pastData());
  }
  // Field size 0: all zeros in one byte.
  Bytes zero = {0x00, 0xEE};
  MovieReader r = ReaderOver(zero);
  SRect out;
  r.ReadRect(&out);
  EXPECT_EQ(out.xmin, 0);
  EXPECT_EQ(out.ymax, 0);
  EXPECT_EQ(r.position(), 1);
}

TEST(Primitives, MatrixRoundTripsAndZeroByteIsIdentity) {
  // Values are 16.16 fixed point: 0x8000 is one half, -0x20000 is -2, and 0x10000 is 1. The value
  // 0x3FFFFFFF in the wide case needs 31 signed bits.
  auto scaled = tools::MatrixRecord::ScaleTranslate(0x8000, -0x20000, 100, -200);
  tools::MatrixRecord rotated;
  rotated.hasRotate = true;
  rotated.rotateSkew0 = 0xB505;
  rotated.rotateSkew1 = -0xB505;
  rotated.translateX = -1;
  tools::MatrixRecord wide = tools::MatrixRecord::ScaleTranslate(0x3FFFFFFF, 1, -0x3FFFFFFF, 0);
  wide.hasRotate = true;
  tools::MatrixRecord cases[] = {{}, scaled, rotated, wide};
  for (const tools::MatrixRecord& c : cases) {
    ByteWriter w;
    tools::WriteMatrix(w, c);
    w.U8(0xEE);
    Bytes b = w.Take();
    MovieReader r = ReaderOver(b);
    SMatrix m;
    // A leftover value shows that the reader writes the default 0x10000 itself when the record has
    // no scale part.
    m.a = 12345;
    r.ReadMatrix(&m);
    EXPECT_EQ(m.mode, kMatrixFixed);
    EXPECT_EQ(m.a, c.hasScale ? c.scaleX : 0x10000);
    EXPECT_EQ(m.d, c.hasScale ? c.scaleY : 0x10000);
    EXPECT_EQ(m.b, c.rotateSkew0);
    EXPECT_EQ(m.c, c.rotateSkew1);
    EXPECT_EQ(m.tx, c.translateX);
    EXPECT_EQ(m.ty, c.translateY);
    EXPECT_EQ(r.ReadU8(), 0xEE);
  }
  Bytes identity = {0x00};
  MovieReader r = ReaderOver(identity);
  SMatrix m;
  r.ReadMatrix(&m);
  EXPECT_EQ(r.position(), 1);
  EXPECT_EQ(m.a, 0x10000);
  EXPECT_EQ(m.tx, 0);
}

TEST(Primitives, ColorTransformBothFormsAndAbsentHalves) {
  struct Case {
    bool mult, add, withAlpha;
  } cases[] = {{false, false, true}, {true, false, true}, {false, true, true},
               {true, true, true},   {true, true, false}, {false, true, false}};
  for (const Case& c : cases) {
    tools::ColorTransformRecord ct;
    ct.hasMultipliers = c.mult;
    ct.hasAdditions = c.add;
    int32_t mult[4] = {128, -256, 512, 64};
    int32_t add[4] = {-255, 10, 255, -7};
    for (int i = 0; i < 4; ++i) {
      ct.multipliers[i] = mult[i];
      ct.additions[i] = add[i];
    }
    ByteWriter w;
    tools::WriteColorTransform(w, ct, c.withAlpha);
    w.U8(0xEE);
    Bytes b = w.Take();
    MovieReader r = ReaderOver(b);
    SColorTransform out;
    r.ReadColorTransform(&out, c.withAlpha);
    // Bit 0 reports multipliers and bit 1 additions. An absent half must read as neutral, 256 for
    // a factor and 0 for an offset. Without alpha in the record, the same neutral values stand in
    // for the 64 and -7 set above.
    EXPECT_EQ(out.flags, (c.mult ? 1u : 0u) | (c.add ? 2u : 0u));
    EXPECT_EQ(out.redMul, c.mult ? 128 : 256);
    EXPECT_EQ(out.greenMul, c.mult ? -256 : 256);
    EXPECT_EQ(out.blueMul, c.mult ? 512 : 256);
    EXPECT_EQ(out.alphaMul, c.mult && c.withAlpha ? 64 : 256);
    EXPECT_EQ(out.redAdd, c.add ? -255 : 0);
    EXPECT_EQ(out.blueAdd, c.add ? 255 : 0);
    EXPECT_EQ(out.alphaAdd, c.add && c.withAlpha ? -7 : 0);
    EXPECT_EQ(r.ReadU8(), 0xEE);
  }
}

TEST(Primitives, ColoursAsWordsAndLanes) {
  Bytes b = {0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0x44};
  MovieReader r = ReaderOver(b);
  // The first byte goes to the lowest byte of the word, and a missing alpha becomes 0xFF.
  // ReadColorWords below puts the same first byte into the third lane instead.
  EXPECT_EQ(r.ReadColor(false), 0xFF332211u);
  EXPECT_EQ(r.ReadColor(true), 0x44332211u);
  r.SetPosition(0);
  EXPECT_EQ(r.ReadColorWords(false), LaneColor::Make(0x33, 0x22, 0x11, 0xFF));
  EXPECT_EQ(r.ReadColorWords(true), LaneColor::Make(0x33, 0x22, 0x11, 0x44));
}

TEST(Primitives, SoundInfoKeepsEightEnvelopePointsAndConsumesAll) {
  tools::SoundInfoRecord info;
  info.syncFlags = 0x3;
  info.inPoint = 44100;
  info.outPoint = 88200;
  info.loops = 5;
  std::vector<tools::EnvelopePoint> points;
  // Ten points are written although the reader keeps eight. The last two must still be consumed,
  // or the second record would start in the middle of the envelope.
  for (uint32_t i = 0; i < 10; ++i)
    points.push_back({i * 1000, static_cast<uint16_t>(i), static_cast<uint16_t>(100 + i)});
  info.envelope = points;
  ByteWriter w;
  tools::WriteSoundInfo(w, info);
  tools::WriteSoundInfo(w, {});  // the next record starts right after
  w.U8(0xEE);
  Bytes b = w.Take();

  MovieReader r = ReaderOver(b);
  SoundInfo out;
  r.ReadSoundInfo(&out);
  EXPECT_EQ(out.SyncFlags(), 0x3);
  EXPECT_EQ(out.inPoint, 44100u);
  EXPECT_EQ(out.outPoint, 88200u);
  EXPECT_EQ(out.loops, 5);
  ASSERT_EQ(out.envelopeCount, 8);
  EXPECT_EQ(out.envelope[7].position, 7000u);
  EXPECT_EQ(out.envelope[7].right, 107);
  SoundInfo second;
  r.ReadSoundInfo(&second);
  EXPECT_EQ(second.flags, 0);
  EXPECT_EQ(r.ReadU8(), 0xEE);

  // Skipped without a channel, by its flags.
  MovieReader skip = ReaderOver(b);
  // A null target must move the reader just as far as a real one, including over all ten envelope
  // points.
  skip.ReadSoundInfo(nullptr);
  skip.ReadSoundInfo(nullptr);
  EXPECT_EQ(skip.ReadU8(), 0xEE);
}

TEST(Primitives, StringsInPlaceCopiedAndChecked) {
  Bytes b = {'a', 'b', 0, 'c', 0, 'd', 'e'};
  MovieReader r = ReaderOver(b);
  EXPECT_STREQ(r.ReadStringInPlace(), "ab");
  char* copy = r.ReadStringCopy();
  EXPECT_STREQ(copy, "c");
  // Copies belong to the caller and are released with MemFree; the in-place string above is not
  // freed.
  MemFree(copy);
  // "de" has no terminator inside the data.
  int32_t at = r.position();
  EXPECT_EQ(r.ReadStringChecked(), nullptr);
  EXPECT_TRUE(r.error());
  EXPECT_EQ(r.position(), at);
  // An unterminated text cannot be returned in place, so the result is empty and pastData is set.
  // A copy can hold its own terminator, which is why "de" comes out below.
  EXPECT_STREQ(r.ReadStringInPlace(), "");
  EXPECT_TRUE(r.pastData());
  r.SetPosition(at);
  copy = r.ReadStringCopy();  // the end of the data ends the string
  EXPECT_STREQ(copy, "de");
  MemFree(copy);

  // A checked string must end before the end limit.
  MovieReader limited = ReaderOver(b);
  // The terminator of "ab" is at offset 2, so limit 2 leaves it outside and limit 3 just includes
  // it. The failed call does not move the reader, and the next one starts at "ab" again.
  limited.SetEndLimit(2);
  EXPECT_EQ(limited.ReadStringCopyChecked(), nullptr);
  limited.SetEndLimit(3);
  copy = limited.ReadStringCopyChecked();
  EXPECT_STREQ(copy, "ab");
  MemFree(copy);
  limited.SkipStringChecked();
  EXPECT_TRUE(limited.error());
}

TEST(Primitives, ChecksStopAtTheEndLimitAndReadDataAtTheTagEnd) {
  Bytes b = {0x04, 0x03, 1, 2, 3, 4, 9, 9};  // tag 12 of length 4, then two more bytes
  MovieReader r = ReaderOver(b);
  r.SetEndLimit(7);
  ASSERT_EQ(r.ReadTagHeader(8), 12);
  EXPECT_EQ(r.ReadU16Checked(), 0x0201);
  uint8_t out[16] = {};
  // The body covers offsets 2 to 5 and two bytes are already read, so a request for 16 yields two.
  // Running out at the tag end is a short count, not an error.
  EXPECT_EQ(r.ReadData(out, 16), 2);  // only up to the tag end
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 4);
  EXPECT_EQ(r.ReadData(out, 16), 0);
  EXPECT_FALSE(r.error());
  r.SetPosition(4);
  EXPECT_EQ(r.ReadU32Checked(), 0u);  // 4..8 passes the limit 7
  EXPECT_TRUE(r.error());
  EXPECT_EQ(r.position(), 4);
  // Cleared so that the check at the end proves that the negative position raises the error by
  // itself.
  r.ClearError();
  r.SetPosition(-1);
  EXPECT_EQ(r.ReadU16Checked(), 0);
  EXPECT_TRUE(r.error());
}

TEST(BitFields, FieldsSpanRefillsAndReadZerosPastTheData) {
  ByteWriter w;
  w.Bits(0xABCDE, 20);
  w.Bits(0x12345, 20);  // crosses the first four-byte refill
  w.Bits(0x7FFFFFFF, 31);
  // The four fields total 75 bits, which fill 10 bytes with five padding bits. In four bits -5 is
  // 1011, or 11 - 16.
  w.SignedBits(-5, 4);
  Bytes b = w.Take();
  MovieReader r = ReaderOver(b);
  r.InitBits();
  EXPECT_EQ(r.ReadBits(0), 0u);
  EXPECT_EQ(r.ReadBits(20), 0xABCDEu);
  EXPECT_EQ(r.ReadBits(20), 0x12345u);
  EXPECT_EQ(r.ReadBits(31), 0x7FFFFFFFu);
  EXPECT_EQ(r.ReadSignedBits(4), -5);
  EXPECT_FALSE(r.pastData());
  // Five zero padding bits are left; the other 27 bits lie past the data and also read as zeros.
  EXPECT_EQ(r.ReadBits(32), 0u);
  EXPECT_TRUE(r.pastData());
}

TEST(BitFields, AlignGivesBackWholeUnreadBytes) {
  Bytes b = {0xF0, 0x11, 0x22, 0x33, 0x44};
  MovieReader r = ReaderOver(b);
  r.InitBits();
  EXPECT_EQ(r.ReadBits(4), 0xFu);
  EXPECT_EQ(r.position(), 4);  // one four-byte refill
  r.AlignBits();
  EXPECT_EQ(r.position(), 1);  // 28 unread bits: three whole bytes given back
  EXPECT_EQ(r.ReadU8(), 0x11);
  r.InitBits();
  // Bit reading starts at offset 2, so 12 bits take all of 0x22 and the upper half of 0x33.
  EXPECT_EQ(r.ReadBits(12), 0x223u);
}

TEST(BitFields, ReadsPastTheDataNeverTouchMemoryOutside) {
  // The bytes live in an exact-size heap block so that a stray read is caught.
  Bytes storage = {0xFF};
  MovieReader r = ReaderOver(storage);
  SRect rect;
  // The three bits left are 111, and 28 zeros follow in the 31-bit field. That is 0x70000000, or
  // -2^28 once the sign bit is counted.
  r.ReadRect(&rect);  // field size 31, all fields past the data
  // Size 31 from the top five bits; xmin takes the three bits left, then zeros.
  EXPECT_EQ(rect.xmin, -268435456);
  EXPECT_EQ(rect.xmax, 0);
  EXPECT_EQ(rect.ymax, 0);
  EXPECT_TRUE(r.pastData());
  SMatrix m;
  // From here on nothing is left to read, so these records are decoded entirely from substituted
  // zeros.
  r.ReadMatrix(&m);
  SColorTransform ct;
  r.ReadColorTransform(&ct, true);
  SoundInfo info;
  r.ReadSoundInfo(&info);
  EXPECT_EQ(r.ReadU32(), 0u);
  EXPECT_STREQ(r.ReadStringInPlace(), "");
}

}  // namespace
}  // namespace vxm
