// A movie appended to the program file: the movie's bytes, then the trailer
// {u32 0xFA123456, u32 length} (little-endian) at the very end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

constexpr uint32_t kAppendedMovieMagic = 0xFA123456u;
constexpr uint32_t kAppendedTrailerSize = 8;
constexpr size_t kAppendedChunkSize = 1024;

struct AppendedMovie {
  uint32_t offset = 0;  // of the movie's first byte
  uint32_t length = 0;
};

// Receives the movie in chunks of at most 1024 bytes.
using AppendedMovieSink = void (*)(const uint8_t* bytes, size_t count, void* context);

// Reads the trailer of the file: false when the file cannot be read, has no
// trailer (short read or another magic) or announces more bytes than the
// file holds before its trailer.
bool FindAppendedMovie(const char* programPath, AppendedMovie* movie);
// Feeds the appended movie to the sink: the bytes fed, or -1 when there is
// none. A read error stops the feeding (the sink has what was read).
long FeedAppendedMovie(const char* programPath, AppendedMovieSink sink, void* context);
// Appends a movie and its trailer to a file (the projector writer's step).
bool AppendMovieWithTrailer(const char* path, const uint8_t* movie, uint32_t length);

}  // namespace vxm
