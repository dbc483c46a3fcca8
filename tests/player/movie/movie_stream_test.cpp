/*
 * Checks that a movie file pushed in pieces ends up as one plain buffer, whether or not it was
 * compressed. The tests build files with MovieBuilder, push them through FeedInChunks into a
 * MovieStream and compare the buffer with the uncompressed file. WalkTags then reads that buffer
 * as a player would, header first and tags after it, with a MovieReader. Damaged, cut and wrongly
 * announced files must leave either a refused header or a correct beginning of the movie.
 */
#include <gtest/gtest.h>

#include <vector>

#include "player/movie/movie_header.h"
#include "player/movie/movie_reader.h"
#include "player/movie/movie_stream.h"
#include "player/movie/tag_codes.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

namespace vxm {
namespace {

using tools::Bytes;
using tools::MovieBuilder;
using tools::MovieFileOptions;

// A small movie with tags of both header forms, a sprite and a bitmap.
MovieBuilder SampleMovie() {
  // Nine top-level tags come out of this, not counting End; the truncation test relies on that
  // number.
  MovieBuilder m(8);
  m.FrameRect({0, 4000, 0, 3000, -1}).FrameRate(0x1800);
  tools::ShapeDef shape;
  shape.id = 1;
  shape.bounds = {0, 200, 0, 200, -1};
  shape.styles.fills = {tools::FillStyle::Solid({255, 0, 0, 255})};
  tools::ShapeRecords records(tools::ShapeFormat::ForCode(2), 1, 0);
  records.StyleChange({{{0, 0}}, std::nullopt, 1u, std::nullopt, nullptr, -1})
      .Line(200, 0).Line(0, 200).Line(-200, 0).Line(0, -200).EndShape();
  shape.records = records.Finish();
  tools::TagStream inner;
  inner.Tag(tools::EncodePlace(1, 1, tools::MatrixRecord::Translate(10, 10))).FrameEnd();
  tools::LosslessBitmap bitmap;
  bitmap.id = 3;
  bitmap.rows = {1, 2, 3, 4};
  // The sprite brings a nested tag stream, and the 80-byte action body exceeds the 62 bytes of a
  // short header. Its zeros also pack well, which helps the compressed file to be the smaller one.
  m.tags()
      .Tag(tools::EncodeBackgroundColor({0, 0, 255}))
      .Tag(tools::EncodeShape(shape))
      .Tag(tools::EncodeSprite(2, inner))
      .Tag(tools::EncodeLosslessBitmap(bitmap))
      .Tag(tools::EncodeFrameLabel("start"))
      .Tag(tools::EncodePlace(2, 1, {}))
      .FrameEnd()
      .Tag(tools::EncodeFrameActions(Bytes(80, 0)))
      .FrameEnd();
  return m;
}

MovieFileOptions Compressed() {
  MovieFileOptions o;
  o.compressed = true;
  return o;
}

// Feeds the file in chunks of the given size; returns the last push result.
int FeedInChunks(MovieStream* stream, const Bytes& file, size_t chunk) {
  // An empty file causes no push at all and reports kOk. Results of earlier pushes are
  // overwritten, so a failure shows up here only because the stream keeps repeating it.
  int result = MovieStream::kOk;
  for (size_t at = 0; at < file.size(); at += chunk) {
    // Each chunk in its own exact-size block, so that no read strays past it.
    std::vector<uint8_t> piece(file.begin() + at, file.begin() + std::min(file.size(), at + chunk));
    result = stream->Push(piece.data(), piece.size());
  }
  return result;
}

TEST(MovieHeader, FrameIntervalAndHeaderFields) {
  // The rate is 16.16 frames per second and the result is whole milliseconds, rounded down: 1000 /
  // 12 gives 83 and 1000 / 30 gives 33. Rate 0 gives 1 instead of dividing by zero.
  EXPECT_EQ(FrameIntervalForRate(0), 1u);
  EXPECT_EQ(FrameIntervalForRate(0x0C00 << 8), 83u);
  EXPECT_EQ(FrameIntervalForRate(0x1E00 << 8), 33u);

  Bytes file = SampleMovie().Build();
  FileHeader header;
  ASSERT_TRUE(ParseFileHeader(file.data(), &header));
  EXPECT_FALSE(header.compressed);
  EXPECT_EQ(header.version, 8);
  EXPECT_EQ(header.length, file.size());
  MovieReader r;
  r.SetBuffer(file.data(), static_cast<int32_t>(file.size()), kFileHeaderSize, header.version, -1);
  MovieHeader movie;
  ReadMovieHeader(&r, &movie);
  EXPECT_EQ(movie.frameRect.xmax, 4000);
  EXPECT_EQ(movie.frameRect.ymax, 3000);
  // The file holds 0x1800, which is 24 in 8.8 form. The reader shifts it left by eight bits, and
  // 1000 / 24 rounds down to 41.
  EXPECT_EQ(movie.frameRate, 0x180000u);
  EXPECT_EQ(movie.frameInterval, 41u);
  EXPECT_EQ(movie.frameCount, 2);
  // The next read finds the first tag, so ReadMovieHeader stopped exactly behind the header
  // fields.
  EXPECT_EQ(r.ReadTagHeader(static_cast<int32_t>(file.size())), kTagBackgroundColor);

  const uint8_t bad[8] = {'F', 'X', 'V', 8, 0, 0, 0, 0};
  EXPECT_FALSE(ParseFileHeader(bad, &header));
}

TEST(MovieStream, CompressedMovieFedByteByByteInflatesToThePlainBuffer) {
  MovieBuilder m = SampleMovie();
  Bytes plain = m.Build();
  Bytes packed = m.Build(Compressed());
  ASSERT_LT(packed.size(), plain.size());
  // Chunks of 1 and 3 split the eight-byte file header as well as the zlib data, so the stream has
  // to keep its state between pushes.
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{64}, packed.size()}) {
    MovieStream stream;
    EXPECT_EQ(FeedInChunks(&stream, packed, chunk), MovieStream::kOk);
    ASSERT_TRUE(stream.complete()) << chunk;
    EXPECT_TRUE(stream.header().compressed);
    EXPECT_TRUE(stream.inflateFinished());
    ASSERT_EQ(stream.expectedLength(), static_cast<int64_t>(plain.size()));
    // The comparison starts at byte 0, so even the file header in the buffer must be that of the
    // uncompressed form.
    EXPECT_EQ(Bytes(stream.data(), stream.data() + stream.loaded()), plain) << chunk;
  }
}

TEST(MovieStream, PlainMovieIsCopiedUpToItsLength) {
  Bytes plain = SampleMovie().Build();
  Bytes extra = plain;
  extra.push_back(0x99);  // bytes past the announced length are dropped
  MovieStream stream;
  EXPECT_EQ(FeedInChunks(&stream, extra, 1), MovieStream::kOk);
  EXPECT_TRUE(stream.complete());
  EXPECT_EQ(stream.loaded(), plain.size());
  EXPECT_EQ(Bytes(stream.data(), stream.data() + stream.loaded()), plain);
}

TEST(MovieStream, HeadersThatAreRefused) {
  MovieBuilder m = SampleMovie();
  struct Case {
    const char* what;
    MovieFileOptions options;
    int error;
  };
  MovieFileOptions badSignature;
  badSignature.signature = "MXW";
  MovieFileOptions tooShort;
  tooShort.forcedLength = 7;
  MovieFileOptions huge;
  huge.forcedLength = 0xFFFFFFFFu;
  MovieFileOptions hugeCompressed = huge;
  hugeCompressed.compressed = true;
  MovieFileOptions firstTooLong;
  // One more than the longest length taken, which is 2^31 - 2; the next test uses that limit
  // itself.
  firstTooLong.forcedLength = kMaxMovieLength + 1;
  Case cases[] = {{"signature", badSignature, MovieStream::kBadHeader},
                  {"length below 8", tooShort, MovieStream::kBadHeader},
                  {"length 0xFFFFFFFF", huge, MovieStream::kBadHeader},
                  {"compressed 0xFFFFFFFF", hugeCompressed, MovieStream::kBadHeader},
                  {"length 2^31 - 1", firstTooLong, MovieStream::kBadHeader}};
  for (const Case& c : cases) {
    MovieStream stream;
    // With chunks of 5 the eight-byte header is complete on the second push, and later pushes keep
    // returning the same error.
    EXPECT_EQ(FeedInChunks(&stream, m.Build(c.options), 5), c.error) << c.what;
    EXPECT_FALSE(stream.headerRead()) << c.what;
    // A refused header must not lead to an allocation, whatever length it announces.
    EXPECT_EQ(stream.data(), nullptr) << c.what;
    // The error stays.
    uint8_t more = 0;
    EXPECT_EQ(stream.Push(&more, 1), c.error);
  }
}

TEST(MovieStream, LongestAnnouncedLengthIsTakenOrRefusedCleanly) {
  // A 2 GB announcement with a few bytes behind it: the buffer is reserved
  // (untouched pages cost nothing) or the load fails as out of memory.
  MovieFileOptions o;
  o.forcedLength = kMaxMovieLength;
  Bytes file = SampleMovie().Build(o);
  MovieStream stream;
  int result = FeedInChunks(&stream, file, 16);
  ASSERT_TRUE(result == MovieStream::kOk || result == MovieStream::kNoMemory) << result;
  if (result == MovieStream::kOk) {
    EXPECT_EQ(stream.loaded(), file.size());
    // Far fewer bytes than announced have arrived, so the stream keep waiting.
    EXPECT_FALSE(stream.complete());
  }
}

TEST(MovieStream, CompressedMovieOfOnlyTheHeaderIsComplete) {
  MovieBuilder m;
  MovieFileOptions o = Compressed();
  // Length 8 is the file header alone. The movie is complete as soon as the header is in, without
  // any inflated byte.
  o.forcedLength = 8;
  MovieStream stream;
  EXPECT_EQ(FeedInChunks(&stream, m.Build(o), 1), MovieStream::kOk);
  EXPECT_TRUE(stream.complete());
  EXPECT_EQ(stream.data()[0], 'M');
}

TEST(MovieStream, DamagedZlibStopsTheMovieWithTheFramesItHas) {
  MovieBuilder m = SampleMovie();
  Bytes plain = m.Build();
  // A bad header or block stops the inflation before all bytes are out. The checksum comes after
  // the last compressed data, so when it fails the whole movie is already in the buffer.
  struct Case {
    tools::ZlibDamage damage;
    bool allData;
  } cases[] = {{tools::ZlibDamage::kBadHeader, false},
               {tools::ZlibDamage::kBadBlock, false},
               {tools::ZlibDamage::kBadChecksum, true}};
  for (const Case& c : cases) {
    MovieFileOptions o = Compressed();
    o.damage = c.damage;
    Bytes packed = m.Build(o);
    MovieStream stream;
    // Damage is not reported as an error: the push answers kOk, and inflateFinished together with
    // complete tells whether anything is missing.
    EXPECT_EQ(FeedInChunks(&stream, packed, 2), MovieStream::kOk);
    EXPECT_TRUE(stream.inflateFinished());
    EXPECT_EQ(stream.complete(), c.allData);
    // Input after the failure is ignored.
    uint32_t loaded = stream.loaded();
    EXPECT_EQ(FeedInChunks(&stream, packed, 7), MovieStream::kOk);
    EXPECT_EQ(stream.loaded(), loaded);
    // What was inflated before the damage must be a true beginning of the plain file.
    EXPECT_EQ(Bytes(stream.data(), stream.data() + loaded), Bytes(plain.begin(), plain.begin() + loaded));
  }
}

TEST(MovieStream, ShorterAnnouncedLengthCutsTheInflatedData) {
  MovieBuilder m = SampleMovie();
  Bytes plain = m.Build();
  MovieFileOptions o = Compressed();
  o.forcedLength = 40;
  MovieStream stream;
  FeedInChunks(&stream, m.Build(o), 1);
  EXPECT_TRUE(stream.complete());
  EXPECT_EQ(stream.loaded(), 40u);
  // The length field starts at offset 4 and now holds 40, so the header differs from the plain
  // file and the comparison below starts at 8.
  EXPECT_EQ(stream.data()[4], 40);
  EXPECT_EQ(Bytes(stream.data() + 8, stream.data() + 40), Bytes(plain.begin() + 8, plain.begin() + 40));
}

// Walks the top-level tags (and each sprite's nested stream) of the loaded
// bytes; returns the last answer of ReadTagHeader: 0 for the End tag.
int WalkTags(const MovieStream& stream, int* tagsSeen) {
  MovieReader r;
  r.SetBuffer(stream.data(), static_cast<int32_t>(stream.loaded()), kFileHeaderSize, stream.header().version,
              static_cast<int32_t>(stream.expectedLength()));
  MovieHeader header;
  ReadMovieHeader(&r, &header);
  int32_t available = static_cast<int32_t>(stream.loaded());
  for (;;) {
    int code = r.ReadTagHeader(available);
    // Zero is the End tag and the negative answers mean incomplete or overrun. End is therefore
    // not counted in tagsSeen.
    if (code <= 0) return code;
    ++*tagsSeen;
    if (code == kTagSpriteDef) {
      // The copy walks the nested stream while r stays at the sprite tag. Two 16-bit fields come
      // before the nested tags, so the nested length is what remains from there to the tag end.
      MovieReader sprite = r;
      sprite.ReadU16();
      sprite.ReadU16();
      int32_t length = r.tagEnd() - sprite.position();
      sprite.SetBuffer(sprite.Current(), length, 0, r.version(), MovieReader::kNoEndLimit);
      int nested;
      while ((nested = sprite.ReadTagHeader(length)) > 0) sprite.SkipToTagEnd();
      // The outer tag was complete, so its nested stream has to be complete too, even in a cut
      // file.
      EXPECT_EQ(nested, kTagEnd);
    }
    r.SkipToTagEnd();
  }
}

TEST(MovieStream, EveryTruncationIsIncompleteNeverCorrupt) {
  MovieBuilder m = SampleMovie();
  Bytes plain = m.Build();
  int allTags = 0;
  {
    MovieStream whole;
    FeedInChunks(&whole, plain, plain.size());
    // The uncut movie gives the tag count that no shortened one may exceed.
    ASSERT_EQ(WalkTags(whole, &allTags), kTagEnd);
  }
  EXPECT_EQ(allTags, 9);
  for (bool compressed : {false, true}) {
    MovieFileOptions o;
    o.compressed = compressed;
    Bytes file = m.Build(o);
    for (size_t cut = 0; cut < file.size(); ++cut) {
      Bytes prefix(file.begin(), file.begin() + cut);
      MovieStream stream;
      FeedInChunks(&stream, prefix, 4);
      // Fewer than eight bytes hold no complete file header, and WalkTags needs its version and
      // length.
      if (!stream.headerRead()) {
        EXPECT_LT(cut, 8u);
        continue;
      }
      int tags = 0;
      // Cuts just behind the file header also get here, with the frame rectangle or rate still
      // missing. Reading those fields from too few bytes must still end in an incomplete tag.
      int last = WalkTags(stream, &tags);
      if (stream.complete()) {
        // Only the zlib trailer was cut: every byte of the movie is there.
        EXPECT_TRUE(compressed);
        EXPECT_EQ(last, kTagEnd);
        continue;
      }
      EXPECT_EQ(last, MovieReader::kIncomplete) << "cut at " << cut;
      EXPECT_LE(tags, allTags);
    }
  }
}

}  // namespace
}  // namespace vxm
