// MovieWriter records, and the movies the player writes around loaded JPEG,
// PNG, GIF and MP3 data, compared with the same movies written by the
// test-movie builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "player/display/display_object.h"
#include "player/movie/movie_writer.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tests/render/image_writers.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

namespace vxm::test {
namespace {

using tools::Bytes;
using namespace imgtest;

// Copies the bytes out, so the result stays valid when the writer goes on or is destroyed.
Bytes Written(MovieWriter& w) { return Bytes(w.data(), w.data() + w.length()); }

// No FlushBits follows PutRect here, yet the length already counts whole bytes: 5 + 4 * 15 = 65
// bits make 9 bytes, and 5 + 4 * 17 = 73 bits make 10.
TEST(MovieWriterTest, RectUsesAtLeastFifteenBitFields) {
  struct Case {
    SRect rect;
    size_t bytes;
    uint32_t fieldBits;
  };
  const Case cases[] = {
      {SRect{0, 20, 0, 20}, 9, 15},          // 5 + 4 * 15 bits
      {SRect{0, 57600, 0, 20}, 10, 17},      // 57600 needs 16 bits, plus the sign
      {SRect{-40000, 0, 0, 100}, 10, 17},
  };
  for (const Case& c : cases) {
    MovieWriter w;
    w.PutRect(c.rect);
    ASSERT_EQ(w.length(), c.bytes);
    // A rectangle opens with a five-bit field width, so the top five bits of byte 0 hold it. The
    // fatal length check above has to pass before that byte may be read.
    EXPECT_EQ(uint32_t{w.data()[0]} >> 3, c.fieldBits);
    tools::ByteWriter expected;
    tools::WriteRect(expected, tools::RectRecord{c.rect.xmin, c.rect.xmax, c.rect.ymin, c.rect.ymax,
                                                 static_cast<int>(c.fieldBits)});
    EXPECT_EQ(Written(w), expected.Take());
  }
}

TEST(MovieWriterTest, StraightEdgesMatchTheBuilderLines) {
  // 57600 takes 16 bits plus the sign, 17 in all, which is the widest edge field there is: the
  // record stores the width minus 2 in four bits, at most 15.
  for (int32_t delta : {-20, 20, 1, -1, 57600, -57600}) {
    for (bool vertical : {false, true}) {
      MovieWriter w;
      w.PutStraightEdge(delta, vertical);
      w.FlushBits();
      // The magnitude is measured here and the sign bit is added in the Line call: 20 is 10100,
      // five bits, so -20 goes out in six.
      int s = MovieWriter::SignificantBits(static_cast<uint32_t>(delta < 0 ? -delta : delta));
      tools::ShapeRecords expected(tools::ShapeFormat::ForCode(2), 0, 0);
      expected.Line(vertical ? 0 : delta, vertical ? delta : 0, s + 1);
      Bytes bytes = expected.Finish();
      EXPECT_EQ(Written(w), bytes) << delta << " " << vertical;
    }
  }
  MovieWriter w;
  w.PutStraightEdge(-20, false);
  w.FlushBits();
  // 1, 1, 0100, 0, 0, then -20 in 6 bits (101100).
  EXPECT_EQ(Written(w), (Bytes{0xD0, 0xB0}));
}

TEST(MovieWriterTest, ReserveGrowsByTheRules) {
  MovieWriter w;
  ASSERT_TRUE(w.Reserve(10));
  EXPECT_EQ(w.capacity(), 256u);
  std::vector<uint8_t> block(300, 7);
  w.PutBytes(block.data(), block.size());
  // 300 bytes do not fit in 256, and one doubling is enough. The next append needs 5300, more than
  // twice 512, so it falls under the other rule.
  EXPECT_EQ(w.capacity(), 512u);
  std::vector<uint8_t> big(5000, 1);
  w.PutBytes(big.data(), big.size());
  EXPECT_EQ(w.capacity(), 300u + 5000u + 1024u);  // doubling is not enough: needed + 1024
  EXPECT_EQ(w.length(), 5300u);
  EXPECT_FALSE(w.failed());
}

TEST(MovieWriterTest, TagHeadersInBothForms) {
  MovieWriter w;
  w.OpenTag(1, false);
  w.CloseTag();
  w.OpenTag(21, true);
  w.PutU16(1);
  w.PutByte(9);
  w.CloseTag();
  // A short header is a little-endian word, code << 6 | length, so 1 << 6 gives 0x0040. The long
  // form sets all six length bits, 21 << 6 | 0x3F = 0x057F, and the real length follows in 32
  // bits. That length is known only at CloseTag: two bytes from PutU16 plus one make 3.
  EXPECT_EQ(Written(w), (Bytes{0x40, 0x00, 0x7F, 0x05, 3, 0, 0, 0, 1, 0, 9}));
}

TEST(MovieWriterTest, TwipsScaleMatrixIsTheBuilderMatrix) {
  MovieWriter w;
  w.PutBits(1, 3);  // a pending partial byte is flushed first
  w.PutTwipsScaleMatrix();
  tools::ByteWriter expected;
  expected.Bits(1, 3);
  expected.Align();
  tools::MatrixRecord m;
  m.hasScale = true;
  m.scaleX = m.scaleY = 20 << 16;
  // 20 << 16 is 1310720, which takes 21 bits, plus one for the sign.
  m.scaleBits = 22;
  m.translateBits = 0;
  tools::WriteMatrix(expected, m);
  EXPECT_EQ(Written(w), expected.Take());
}

// ---- Generated movies.

class GeneratedMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  void TearDown() override { delete player_; }

  // A root sprite that believes it is a level of a movie of that version.
  Sprite* Receiver(int version) {
    Sprite* s = player_->GetOrCreateLevel(1, false, false);
    s->version = version;  // the receiving movie's version before the load
    return s;
  }
  // Bitmap character 1, shape 2 filled with it, its placement at depth 1 and a frame end. The
  // receiving version decides the movie version, held between 6 and 8 (9 gives 8, 5 gives 6), and
  // the bitmap fill type, 0x43 from version 8 on and 0x41 below.
  static Bytes ImageMovieGolden(int receiving, const Bytes& image, bool jpeg, int32_t w, int32_t h) {
    const int version = receiving >= 8 ? 8 : receiving == 7 ? 7 : 6;
    tools::MovieBuilder b(version);
    b.FrameRect(tools::RectRecord{0, w * 20, 0, h * 20, 15}).FrameRate(0x0C00).FrameCount(1);
    // JPEG data goes in behind an end-of-image and a start-of-image marker; PNG and GIF data gets
    // no prefix.
    Bytes bitmap = jpeg ? Bytes{0xFF, 0xD9, 0xFF, 0xD8} : Bytes{};
    bitmap.insert(bitmap.end(), image.begin(), image.end());
    b.tags().Tag(tools::EncodeJpegBitmap(21, 1, bitmap));
    tools::MatrixRecord m;
    m.hasScale = true;
    m.scaleX = m.scaleY = 20 << 16;
    m.scaleBits = 22;
    m.translateBits = 0;
    tools::ShapeDef shape;
    shape.id = 2;
    // One width serves both coordinates of the move, so the larger side sets it. For 100 x 50
    // pixels that is 2000 twips, 11 bits plus the sign, while the bounds stay at their minimum of
    // 15.
    const int32_t bitsNeeded = MovieWriter::SignificantBits(static_cast<uint32_t>(std::max(w, h) * 20)) + 1;
    shape.bounds = tools::RectRecord{0, w * 20, 0, h * 20, std::max(15, bitsNeeded)};
    const uint8_t type = receiving >= 8 ? 0x43 : 0x41;
    shape.styles.fills = {tools::FillStyle::Bitmap(65535, m, type), tools::FillStyle::Bitmap(1, m, type)};
    shape.styles.fillBits = 2;
    shape.styles.lineBits = 0;
    tools::ShapeRecords records(tools::ShapeFormat::ForCode(2), 2, 0);
    // The outline starts at the bottom right corner and runs left, up, right and down back to it,
    // which keeps the inside on the right of each edge, the side fill 1 paints. Index 2 picks the
    // fill that names bitmap character 1.
    tools::ShapeRecords::Change move;
    move.moveTo = std::make_pair(w * 20, h * 20);
    move.fill1 = 2;
    move.moveBits = bitsNeeded;
    records.StyleChange(move);
    // Each edge is sized by its own axis: for 100 x 50 pixels, 12 bits across and 11 down.
    const int xs = MovieWriter::SignificantBits(static_cast<uint32_t>(w * 20)) + 1;
    const int ys = MovieWriter::SignificantBits(static_cast<uint32_t>(h * 20)) + 1;
    records.Line(-w * 20, 0, xs).Line(0, -h * 20, ys).Line(w * 20, 0, xs).Line(0, h * 20, ys).EndShape();
    shape.records = records.Finish();
    // The shape has a long header even when its body would fit the short form.
    b.tags().Tag(tools::EncodeShape(shape), tools::TagOptions{tools::HeaderForm::kLong, std::nullopt});
    tools::Placement place;
    place.depth = 1;
    place.characterId = 2;
    b.tags().Tag(tools::EncodePlacement(place));
    b.tags().FrameEnd();
    tools::MovieFileOptions options;
    // The generated movie stops after its frame end, without an end tag.
    options.appendEnd = false;
    return b.Build(options);
  }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
};

// Widening the first factor makes the whole product size_t arithmetic.
Bytes GreyPixels(int w, int h, int components) { return Bytes(static_cast<size_t>(w) * h * components, 0x80); }

TEST_F(GeneratedMovieTest, ImagesBecomeTheBuilderMovie) {
  struct Case {
    int type;  // 1 JPEG, 2 PNG, 3 GIF
    int receiving;
    int32_t width, height;
  };
  const Case cases[] = {{1, 8, 100, 50}, {1, 6, 3, 2}, {1, 7, 40, 40}, {2, 8, 16, 9}, {3, 8, 5, 12}};
  for (const Case& c : cases) {
    Bytes image;
    if (c.type == 1) {
      JpegSpec spec;
      spec.width = c.width;
      spec.height = c.height;
      spec.pixels = GreyPixels(c.width, c.height, 3);
      image = WriteJpeg(spec);
    } else if (c.type == 2) {
      PngSpec spec;
      spec.width = c.width;
      spec.height = c.height;
      spec.colourType = 2;
      spec.samples.assign(static_cast<size_t>(c.width) * c.height * 3, 0x80);
      image = WritePng(spec);
    } else {
      GifSpec spec;
      spec.screenWidth = spec.width = static_cast<uint16_t>(c.width);
      spec.screenHeight = spec.height = static_cast<uint16_t>(c.height);
      spec.globalTable = {0, 0, 0, 255, 255, 255};
      spec.indices = Bytes(static_cast<size_t>(c.width) * c.height, 1);
      image = WriteGif(spec);
    }
    Sprite* s = Receiver(c.receiving);
    ASSERT_TRUE(s->WrapMediaAsMovie(image.data(), image.size(), c.type)) << c.type;
    ASSERT_NE(s->stream, nullptr);
    // The comparison covers the complete generated movie, header included, so a single field
    // written one bit wider fails it.
    Bytes made(s->buffer, s->buffer + s->bytesLoaded);
    EXPECT_EQ(made, ImageMovieGolden(c.receiving, image, c.type == 1, c.width, c.height)) << c.type << " " << c.width;
    EXPECT_EQ(s->frameRect.xmax, c.width * 20);
    EXPECT_EQ(s->frameRect.ymax, c.height * 20);
    EXPECT_EQ(s->framesLoaded, Movie::kAllFramesLoaded);
  }
}

TEST_F(GeneratedMovieTest, AJpegMovieShowsOneFilledRectangleAtDepthOne) {
  JpegSpec spec;
  spec.width = 100;
  spec.height = 50;
  spec.pixels = GreyPixels(100, 50, 3);
  Bytes jpeg = WriteJpeg(spec);
  Sprite* s = Receiver(8);
  ASSERT_TRUE(s->WrapMediaAsMovie(jpeg.data(), jpeg.size(), 1));
  ASSERT_EQ(s->GotoFrame(0, false), 0);
  ASSERT_NE(s->displayObject, nullptr);
  DisplayObject* child = s->displayObject->firstChild;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->depth, 1);
  EXPECT_EQ(child->next, nullptr);
  EXPECT_EQ(s->frameRect.Width(), 2000);
  EXPECT_EQ(s->frameRect.Height(), 1000);
}

TEST_F(GeneratedMovieTest, HugeImagesAreClampedAndBadHeadersMakeNoMovie) {
  JpegSpec spec;
  spec.width = 4000;
  spec.height = 16;
  spec.inputSpace = JCS_GRAYSCALE;
  spec.pixels = GreyPixels(4000, 16, 1);
  Bytes jpeg = WriteJpeg(spec);
  Sprite* s = Receiver(8);
  ASSERT_TRUE(s->WrapMediaAsMovie(jpeg.data(), jpeg.size(), 1));
  // Only the width is cut, to 57600 twips, which still fits a 17-bit edge field; 4000 pixels would
  // be 80000 twips and need 18 bits.
  EXPECT_EQ(s->frameRect.xmax, 2880 * 20);
  EXPECT_EQ(s->frameRect.ymax, 16 * 20);

  const Bytes garbage = {0xFF, 0xD8, 0x00, 0x01, 0x02};
  for (int type : {1, 2, 3}) {
    // Level 1 already holds the movie made above, so headerRead is checked on another level.
    Sprite* t = player_->GetOrCreateLevel(2, false, false);
    EXPECT_FALSE(t->WrapMediaAsMovie(garbage.data(), garbage.size(), type)) << type;
    EXPECT_FALSE(t->headerRead);
  }
}

// MPEG-1 layer III, 128 kbit/s, 44100 Hz, stereo: 417-byte frames of 1152 samples.
Bytes Mp3Frames(int count, uint8_t modeByte = 0x64) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    // The filler is the frame number, which stays far below 0xFF for these counts, so no false
    // frame sync appears inside a frame.
    Bytes frame(417, static_cast<uint8_t>(i));
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    frame[3] = modeByte;
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

TEST_F(GeneratedMovieTest, Mp3BecomesAnEventSoundMovieFromItsFirstRealFrame) {
  struct Case {
    Bytes prefix;
    int frames;
    uint8_t modeByte;
    uint8_t stereoBit;
  };
  // A leading ID3-like block holding a lone 0xFF 0xFB that is not followed by a frame.
  Bytes id3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 9, 0xFF, 0xFB, 0x90, 0x64, 1, 2, 3, 4, 5};
  // The lone header sits at offset 10, so its next frame would be due at 427. That is byte 408 of
  // the first real frame, filler 0, and the candidate is rejected. Mode byte 0xC4 has both top
  // bits set, which means mono, hence stereo bit 0.
  const Case cases[] = {{{}, 3, 0x64, 1}, {id3, 4, 0x64, 1}, {{}, 2, 0xC4, 0}};
  for (const Case& c : cases) {
    Bytes frames = Mp3Frames(c.frames, c.modeByte);
    Bytes file = c.prefix;
    file.insert(file.end(), frames.begin(), frames.end());
    Sprite* s = Receiver(8);
    ASSERT_TRUE(s->WrapMediaAsMovie(file.data(), file.size(), 0));
    tools::MovieBuilder b(8);
    b.FrameRect(tools::RectRecord{0, 20, 0, 20, 15}).FrameRate(0x0C00).FrameCount(1);
    tools::SoundDef sound;
    sound.id = 1;
    // Codec 2 is MP3, rate 3 is 44100 Hz, then come the 16-bit flag and the stereo bit: 0x2F for
    // stereo, 0x2E for mono.
    sound.format = static_cast<uint8_t>(2 << 4 | 3 << 2 | 1 << 1 | c.stereoBit);
    sound.sampleCount = static_cast<uint32_t>(1152 * c.frames);
    // The prefix is left out: the sound data begins at the first real frame.
    sound.data = frames;
    b.tags().Tag(tools::EncodeSound(sound));
    tools::MovieFileOptions options;
    options.appendEnd = false;
    EXPECT_EQ(Bytes(s->buffer, s->buffer + s->bytesLoaded), b.Build(options));
  }
}

}  // namespace
}  // namespace vxm::test
