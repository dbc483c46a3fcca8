/*
 * Checks that the sample movies parse to their End tags and together contain every tag code the
 * player classifies as a definition or control tag. Each file is pushed through a stream, its
 * header read, and its tags walked into one set shared by all movies. The classification itself is
 * then checked for overlap and size.
 */
#include <gtest/gtest.h>

#include <set>

#include "player/movie/movie_header.h"
#include "player/movie/movie_reader.h"
#include "player/movie/movie_stream.h"
#include "player/movie/tag_codes.h"
#include "tools/lib/sample_movies.h"

namespace vxm {
namespace {

// Walks a tag stream to its End, nested sprite streams included.
void CollectCodes(MovieReader r, int32_t available, std::set<int>* codes) {
  for (;;) {
    int code = r.ReadTagHeader(available);
    ASSERT_GE(code, 0) << "after " << codes->size() << " codes";
    codes->insert(code);
    if (code == kTagEnd) return;
    if (code == kTagSpriteDef) {
      // A copy reads into the sprite, so r stays on the sprite's own tag and can skip it whole
      // afterwards.
      MovieReader body = r;
      body.ReadU16();
      body.ReadU16();
      // Two 16-bit fields come before the nested tags; what remains up to the tag's end bounds the
      // nested reader.
      int32_t length = r.tagEnd() - body.position();
      MovieReader sprite;
      sprite.SetBuffer(body.Current(), length, 0, r.version(), MovieReader::kNoEndLimit);
      CollectCodes(sprite, length, codes);
    }
    r.SkipToTagEnd();
  }
}

TEST(SampleMovies, ReadToTheirEndAndUseEveryTagThePlayerReads) {
  std::set<int> codes;
  for (const tools::SampleMovie& movie : tools::SampleMovies()) {
    MovieStream stream;
    ASSERT_EQ(stream.Push(movie.file.data(), movie.file.size()), MovieStream::kOk) << movie.name;
    ASSERT_TRUE(stream.complete()) << movie.name;
    MovieReader r;
    r.SetBuffer(stream.data(), static_cast<int32_t>(stream.loaded()), kFileHeaderSize, stream.header().version,
                static_cast<int32_t>(stream.expectedLength()));
    MovieHeader header;
    // Must run before the walk: it moves r past the movie header to the first tag.
    ReadMovieHeader(&r, &header);
    CollectCodes(r, static_cast<int32_t>(stream.loaded()), &codes);
    EXPECT_FALSE(r.error()) << movie.name;
  }
  // Coverage is judged over all samples together, so a single movie need not use every tag.
  for (int code = 0; code < 1024; ++code)
    if (IsDefinitionTag(code) || IsControlTag(code)) {
      EXPECT_TRUE(codes.count(code)) << "tag code " << code;
    }
  EXPECT_TRUE(codes.count(200));  // and an unknown one
}

TEST(TagCodes, DefinitionsAndControlTagsAreDisjoint) {
  int definitions = 0, controls = 0;
  for (int code = 0; code < 1024; ++code) {
    EXPECT_FALSE(IsDefinitionTag(code) && IsControlTag(code)) << code;
    definitions += IsDefinitionTag(code);
    controls += IsControlTag(code);
    if (code >= 85) {
      EXPECT_FALSE(IsDefinitionTag(code));
    }
  }
  // These totals pin both sets: a tag added to or dropped from either one must change the number
  // here.
  EXPECT_EQ(definitions, 40);
  EXPECT_EQ(controls, 17);
  EXPECT_TRUE(IsDefinitionTag(kTagScriptLimitSettings));
  EXPECT_TRUE(IsControlTag(kTagInitActions));
  EXPECT_FALSE(IsDefinitionTag(16));
}

}  // namespace
}  // namespace vxm
