/*
 * Checks the exact bytes that the movie builder and the tag encoders produce. The file tests build
 * one small two-frame movie, vary its build options and look at the header, the size or the body,
 * inflating compressed output with zlib first. The encoder tests fill a struct, encode it and
 * compare the tag body with literal bytes, so a changed field order, width or flag shows up as a
 * mismatch.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "tools/lib/button_tags.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/text_tags.h"

namespace vxm::tools {
namespace {

// The caller must make sure that at + 3 is inside the buffer. The top byte is widened to unsigned
// first, because shifting 0x80 or more left by 24 would overflow a signed int.
uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// Inflates a zlib stream; the result code is returned through `status`.
Bytes Inflate(const uint8_t* data, size_t n, int* status) {
  z_stream z{};
  inflateInit(&z);
  Bytes out(1 << 16);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(n);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  *status = inflate(&z, Z_FINISH);
  // Keeps what was decoded even when inflate failed, so a caller can see how far a damaged stream
  // got. A body over the 65536 bytes allocated above would not reach Z_STREAM_END.
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

MovieFileOptions Options(void (*set)(MovieFileOptions&)) {
  MovieFileOptions o;
  set(o);
  return o;
}

MovieFileOptions Compressed(ZlibDamage damage = ZlibDamage::kNone) {
  MovieFileOptions o;
  o.compressed = true;
  o.damage = damage;
  return o;
}

MovieBuilder SmallMovie() {
  MovieBuilder m(7);
  m.tags().Tag(EncodeBackgroundColor({255, 0, 0})).FrameEnd().FrameEnd();
  return m;
}

TEST(MovieFiles, PlainFileHasHeaderLengthAndEnd) {
  Bytes file = SmallMovie().Build();
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "MXV");
  EXPECT_EQ(file[3], 7);
  EXPECT_EQ(Le32(file, 4), file.size());
  // Frame count from the two FrameEnd tags, then End last.
  Bytes body = SmallMovie().Body();
  EXPECT_EQ(body[body.size() - 2], 0);
  EXPECT_EQ(body[body.size() - 1], 0);
  EXPECT_EQ(body[9 + 2], 2);  // after the 9-byte RECT and the u16 rate
}

TEST(MovieFiles, CompressedFileInflatesToThePlainBody) {
  MovieBuilder m = SmallMovie();
  Bytes plain = m.Build();
  Bytes packed = m.Build(Compressed());
  EXPECT_EQ(std::string(packed.begin(), packed.begin() + 3), "CXV");
  // The length field holds the uncompressed size, 8 header bytes included. The header itself is
  // not compressed, so inflating starts at byte 8.
  EXPECT_EQ(Le32(packed, 4), plain.size());
  int status = 0;
  Bytes body = Inflate(packed.data() + 8, packed.size() - 8, &status);
  EXPECT_EQ(status, Z_STREAM_END);
  EXPECT_EQ(body, Bytes(plain.begin() + 8, plain.end()));
}

TEST(MovieFiles, MalformedKnobs) {
  MovieBuilder m = SmallMovie();
  Bytes plain = m.Build();
  EXPECT_EQ(Le32(m.Build(Options([](MovieFileOptions& o) { o.forcedLength = 0xFFFFFFFFu; })), 4), 0xFFFFFFFFu);
  EXPECT_EQ(m.Build(Options([](MovieFileOptions& o) { o.truncateAt = 5; })).size(), 5u);
  EXPECT_EQ(m.Build(Options([](MovieFileOptions& o) { o.appendEnd = false; })).size(), plain.size() - 2);
  Bytes odd = m.Build(Options([](MovieFileOptions& o) { o.signature = "XYZ"; }));
  EXPECT_EQ(std::string(odd.begin(), odd.begin() + 3), "XYZ");

  // allData tells whether the complete body still comes out. A zlib stream ends with its checksum,
  // so a wrong one is noticed after the data has been written; the other two kinds stop the
  // decoder earlier.
  struct Case {
    ZlibDamage damage;
    int status;
    bool allData;
  } cases[] = {{ZlibDamage::kBadHeader, Z_DATA_ERROR, false},
               {ZlibDamage::kBadBlock, Z_DATA_ERROR, false},
               {ZlibDamage::kBadChecksum, Z_DATA_ERROR, true}};
  for (const Case& c : cases) {
    Bytes packed = m.Build(Compressed(c.damage));
    int status = 0;
    Bytes body = Inflate(packed.data() + 8, packed.size() - 8, &status);
    EXPECT_EQ(status, c.status) << int(c.damage);
    EXPECT_EQ(body == Bytes(plain.begin() + 8, plain.end()), c.allData) << int(c.damage);
  }
}

TEST(Encoders, PlacementFlagsFollowTheFields) {
  Placement p;
  p.depth = 3;
  p.characterId = 9;
  p.matrix = MatrixRecord{};
  p.name = "a";
  EncodedTag tag = EncodePlacement(p);
  EXPECT_EQ(tag.code, 26);
  // The flag byte 0x26 has three bits set, for the character id, matrix and name given above. The
  // depth has no bit and is written regardless; the identity matrix takes one zero byte.
  EXPECT_EQ(tag.body, (Bytes{0x26, 3, 0, 9, 0, 0x00, 'a', 0}));

  Placement p3;
  p3.code = 70;
  p3.move = true;
  p3.blendMode = 5;
  p3.extraFlags = 0x0800;  // a second-byte bit the player does not read
  // Code 70 has a second flag byte: 0x0A is 0x08 from extraFlags (0x0800 >> 8) plus 0x02 for the
  // blend mode. The depth was left at its default, 1.
  EXPECT_EQ(EncodePlacement(p3).body, (Bytes{0x01, 0x0A, 1, 0, 5}));
}

TEST(Encoders, ClipActionsCountTheKeyCodeInTheLength) {
  ClipActionData d;
  d.version = 6;
  // The second record has one action byte but a length of 2, since its key code 13 is counted too.
  // The first has no key code, so its length is just its two action bytes.
  d.records = {{0x1, 0, {0x07, 0x00}}, {0x20000, 13, {0x00}}};
  Bytes b = EncodeClipActions(d);
  Bytes expected = {0, 0,  0x01, 0, 0x02, 0,  // leading End word, all events 0x20001
                    0x01, 0, 0, 0, 2, 0, 0, 0, 0x07, 0x00,
                    0, 0, 0x02, 0, 2, 0, 0, 0, 13, 0x00,
                    0, 0, 0, 0};
  EXPECT_EQ(b, expected);
  // Version 5 writes event masks as 16-bit words, here and in the closing zero. The record with
  // event 0x20000 is dropped first because it would not fit.
  d.version = 5;
  d.records.resize(1);
  EXPECT_EQ(EncodeClipActions(d), (Bytes{0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 7, 0, 0, 0}));
}

TEST(Encoders, SecondButtonFormChainsItsConditionActions) {
  ButtonDef b;
  b.id = 4;
  b.records = {ButtonRecord{}};
  b.condActions = {{0x0008, {0x01, 0x00}}, {0x0001, {0x00}}};
  EncodedTag tag = EncodeButton(b);
  EXPECT_EQ(tag.code, 34);
  // id, menu flags, action offset, record {flags, id, depth, matrix, cxform}, 0
  const Bytes& body = tag.body;
  ASSERT_EQ(body.size(), 2u + 1 + 2 + 7 + 1 + 6 + 5);
  size_t offsetField = 3;
  uint32_t offset = body[offsetField] | (body[offsetField + 1] << 8);
  // The offset is counted from its own position, not from the start of the body: 3 + 10 puts the
  // first condition record at byte 13, and its size of 6 leads to the last one at 19.
  EXPECT_EQ(offset, 2u + 7 + 1);
  size_t first = offsetField + offset;
  EXPECT_EQ(body[first], 6);  // size of the first record: 4 + 2 bytes of actions
  EXPECT_EQ(body[first + 2], 0x08);
  EXPECT_EQ(body[first + 6], 0);  // the last record has size 0
  EXPECT_EQ(body[first + 8], 0x01);

  b.secondForm = false;
  b.actions = {0x07, 0x00};
  EncodedTag first_form = EncodeButton(b);
  EXPECT_EQ(first_form.code, 7);
  // The first form has no menu flags, offset or colour transform: the record shrinks to six bytes
  // and the actions follow its zero terminator directly.
  EXPECT_EQ(first_form.body, (Bytes{4, 0, 0x01, 0, 0, 1, 0, 0x00, 0, 0x07, 0x00}));
}

TEST(Encoders, SpriteWritesItsFrameCountAndNestedEnd) {
  TagStream inner;
  inner.FrameEnd().FrameEnd().FrameEnd();
  EXPECT_EQ(EncodeSprite(5, inner).body, (Bytes{5, 0, 3, 0, 0x40, 0, 0x40, 0, 0x40, 0, 0, 0}));
  // An explicit count of 9 replaces the three counted frames, and false leaves out the nested End.
  EXPECT_EQ(EncodeSprite(5, inner, 9, false).body, (Bytes{5, 0, 9, 0, 0x40, 0, 0x40, 0, 0x40, 0}));
}

TEST(Encoders, TextFieldPresenceBitsComeFromTheFields) {
  TextField f;
  f.id = 2;
  f.flags = 0x0100 | 0x0001;  // outlines; the font bit is recomputed (no font given)
  f.maxLength = 10;
  f.variableName = "v";
  f.initialText = "t";
  Bytes body = EncodeTextField(f).body;
  // id, RECT (1 byte), flags 0x0182, max length, "v", "t"
  EXPECT_EQ(body, (Bytes{2, 0, 0x00, 0x82, 0x01, 10, 0, 'v', 0, 't', 0}));
}

TEST(Encoders, FontWithLayoutOffsetsPointPastTheTable) {
  FontWithLayout f;
  f.flags = 0x80;
  f.name = "F";
  f.glyphs = {{{0x10, 0x00}, 'A', 100, {}}, {{0x10, 0x00}, 'B', 200, {}}};
  Bytes body = EncodeFontWithLayout(f).body;
  // id, flags, language, name, count, offsets {6, 8, 10}, shapes, codes, layout
  size_t table = 2 + 1 + 1 + 2 + 2;
  // Offsets are counted from the start of the table. Its three 16-bit entries take 6 bytes and
  // each shape takes 2, giving 6 and 8 for the glyphs and 10 for the codes.
  EXPECT_EQ(body[table], 6);
  EXPECT_EQ(body[table + 2], 8);
  EXPECT_EQ(body[table + 4], 10);
  EXPECT_EQ(body[table + 10], 'A');
  EXPECT_EQ(body[table + 11], 'B');
}

TEST(Encoders, SoundsWriteSeekSamplesOnlyForMp3) {
  EXPECT_EQ(EncodeSound({1, 0x2E, 100, 7, {9}}).body, (Bytes{1, 0, 0x2E, 100, 0, 0, 0, 7, 0, 9}));
  EXPECT_EQ(EncodeSound({1, 0x3E, 100, 7, {9}}).body, (Bytes{1, 0, 0x3E, 100, 0, 0, 0, 9}));
  // The seek value is signed: 576 is 0x0240, and -3 is stored in two's complement as 0xFFFD.
  EXPECT_EQ(EncodeStreamSoundHead(18, 0x0E, 0x2E, 576, -3).body, (Bytes{0x0E, 0x2E, 0x40, 0x02, 0xFD, 0xFF}));
}

TEST(Encoders, LosslessBitmapCompressesPaletteAndRows) {
  LosslessBitmap b;
  b.code = 36;
  b.format = 3;
  b.width = 2;
  b.height = 1;
  b.palette = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  b.rows = {0, 1, 0, 0};
  Bytes body = EncodeLosslessBitmap(b).body;
  // The last byte is the palette size minus one, so two colours are stored as 1.
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 8), (Bytes{1, 0, 3, 2, 0, 1, 0, 1}));
  int status = 0;
  Bytes data = Inflate(body.data() + 8, body.size() - 8, &status);
  EXPECT_EQ(status, Z_STREAM_END);
  EXPECT_EQ(data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 0, 0}));
  // Rows are padded to a multiple of 4 bytes: 5 one-byte pixels take 8, 3 two-byte pixels take 8
  // instead of 6, and 3 four-byte pixels need no padding.
  EXPECT_EQ(LosslessRowBytes(3, 5), 8u);
  EXPECT_EQ(LosslessRowBytes(4, 3), 8u);
  EXPECT_EQ(LosslessRowBytes(5, 3), 12u);
}

}  // namespace
}  // namespace vxm::tools
