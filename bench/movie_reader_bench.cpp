// bench-links: vxm_builtins vxm_tools
// Reading the tags of a 10,000-frame movie with 1,000 placements per frame:
// the loading buffer, the tag headers and each placement's fields.
#include <benchmark/benchmark.h>

#include "bench/placement_frames.h"
#include <algorithm>

#include "player/movie/movie_header.h"
#include "player/movie/movie_reader.h"
#include "player/movie/movie_stream.h"
#include "player/movie/tag_codes.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm {
namespace {

// Builds a movie of placement tags in memory, then times loading it into a MovieStream and walking
// its tags with a MovieReader. The plain and the compressed benchmark share LoadAndRead, so they
// differ in the size of the movie and in the unpacking. Items are tags of any kind, not just
// placements.
tools::Bytes PlacementMovie(int frames, int placements, bool compressed) {
  tools::MovieBuilder m(8);
  AddPlacementFrames(m, frames, placements);
  tools::MovieFileOptions options;
  options.compressed = compressed;
  return m.Build(options);
}

// Loads the file in 64 KB chunks and reads every placement; returns the tag count.
int64_t LoadAndRead(const tools::Bytes& file) {
  MovieStream stream;
  for (size_t at = 0; at < file.size(); at += 65536)
    stream.Push(file.data() + at, std::min<size_t>(65536, file.size() - at));
  MovieReader r;
  // The reader works on the stream's own memory, so it is set up after the last Push, and the
  // stream must outlive it.
  r.SetBuffer(stream.data(), static_cast<int32_t>(stream.loaded()), kFileHeaderSize, 8,
              static_cast<int32_t>(stream.expectedLength()));
  MovieHeader header;
  // Must come before the loop: it moves the reader past the movie header to the first tag.
  ReadMovieHeader(&r, &header);
  int64_t tags = 0;
  int32_t available = static_cast<int32_t>(stream.loaded());
  SMatrix matrix;
  // A code of 0 or less ends the loop. The skip also runs after continue, so a tag may be left
  // unread or half read.
  for (int code; (code = r.ReadTagHeader(available)) > 0; r.SkipToTagEnd()) {
    ++tags;
    if (code != kTagPlaceCharacter2) continue;
    uint8_t flags = r.ReadU8();
    benchmark::DoNotOptimize(r.ReadU16());
    // The fields follow one another in the file, so the order of these reads matters: flags,
    // depth, then the character and the matrix if their bits are set.
    if (flags & 0x02) benchmark::DoNotOptimize(r.ReadU16());
    if (flags & 0x04) r.ReadMatrix(&matrix);
    benchmark::DoNotOptimize(matrix.tx);
  }
  return tags;
}

void BM_PlainMovieOfTenMillionPlacements(benchmark::State& state) {
  // Static, because the library may call this function several times to settle the iteration
  // count.
  static const tools::Bytes file = PlacementMovie(10000, 1000, false);
  int64_t tags = 0;
  for (auto _ : state) tags = LoadAndRead(file);
  state.counters["tags"] = static_cast<double>(tags);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
  state.SetItemsProcessed(state.iterations() * tags);
}
BENCHMARK(BM_PlainMovieOfTenMillionPlacements)->Unit(benchmark::kMillisecond);

void BM_CompressedMovieOfOneMillionPlacements(benchmark::State& state) {
  static const tools::Bytes file = PlacementMovie(1000, 1000, true);
  int64_t tags = 0;
  for (auto _ : state) tags = LoadAndRead(file);
  state.counters["tags"] = static_cast<double>(tags);
  // This is the compressed size, so the byte rate is not comparable with that of the plain movie.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
  state.SetItemsProcessed(state.iterations() * tags);
}
BENCHMARK(BM_CompressedMovieOfOneMillionPlacements)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
