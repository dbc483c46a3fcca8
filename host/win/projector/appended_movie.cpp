/*
 * Finds, reads and writes a movie stored at the end of a program file. Reading starts from the
 * trailer in the last 8 bytes, whose length tells how far back the movie begins; writing puts the
 * movie first and the trailer after it.
 */
#include "host/win/projector/appended_movie.h"

#include "platform/system/file_io.h"

namespace vxm {
namespace {

// Assembled byte by byte, so neither the alignment of p nor the machine's byte order matters.
uint32_t ReadLittle32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void WriteLittle32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
}

bool ReadTrailer(FileHandle file, AppendedMovie* movie) {
  const uint32_t size = FileGetSize(file);
  // Checked first, because the unsigned subtractions below would wrap for a shorter file.
  if (size < kAppendedTrailerSize) return false;
  if (FileSeek(file, int32_t(size - kAppendedTrailerSize), kSeekBegin) != size - kAppendedTrailerSize) return false;
  uint8_t trailer[kAppendedTrailerSize];
  if (FileRead(file, trailer, sizeof trailer) != sizeof trailer) return false;
  if (ReadLittle32(trailer) != kAppendedMovieMagic) return false;
  const uint32_t length = ReadLittle32(trailer + 4);
  // A length past the start of the file would read the program as a movie.
  if (length > size - kAppendedTrailerSize) return false;
  movie->length = length;
  // In a file of 5000 bytes with a length of 1200, the movie starts at 5000 - 8 - 1200 = 3792.
  movie->offset = size - kAppendedTrailerSize - length;
  return true;
}

}  // namespace

bool FindAppendedMovie(const char* programPath, AppendedMovie* movie) {
  FileHandle file;
  if (!FileOpen(&file, programPath, kFileRead)) return false;
  const bool found = ReadTrailer(file, movie);
  FileClose(file);
  return found;
}

// A trailer that announces an empty movie gives 0, not -1, and the sink is not called.
long FeedAppendedMovie(const char* programPath, AppendedMovieSink sink, void* context) {
  FileHandle file;
  if (sink == nullptr || !FileOpen(&file, programPath, kFileRead)) return -1;
  AppendedMovie movie;
  if (!ReadTrailer(file, &movie) || FileSeek(file, int32_t(movie.offset), kSeekBegin) != movie.offset) {
    FileClose(file);
    return -1;
  }
  uint8_t chunk[kAppendedChunkSize];
  uint32_t remaining = movie.length;
  long fed = 0;
  while (remaining > 0) {
    // Never asks for more than is left, which keeps the trailer from the sink: 2500 bytes are
    // requested as 1024, 1024 and 452.
    const size_t want = remaining < kAppendedChunkSize ? remaining : kAppendedChunkSize;
    const size_t got = FileRead(file, chunk, want);
    if (got == 0) break;
    sink(chunk, got, context);
    fed += long(got);
    remaining -= uint32_t(got);
  }
  FileClose(file);
  return fed;
}

bool AppendMovieWithTrailer(const char* path, const uint8_t* movie, uint32_t length) {
  FileHandle file;
  if (!FileOpen(&file, path, kFileAppend)) return false;
  uint8_t trailer[kAppendedTrailerSize];
  WriteLittle32(trailer, kAppendedMovieMagic);
  WriteLittle32(trailer + 4, length);
  // The trailer is written only after the whole movie, so a failed movie write adds no trailer
  // that would announce it.
  const bool ok = FileSeek(file, 0, kSeekEnd) != 0xFFFFFFFFu &&
                  (length == 0 || FileWrite(file, movie, length) == length) &&
                  FileWrite(file, trailer, sizeof trailer) == sizeof trailer;
  // FileClose comes first so that it runs even after a failed write, and its own failure counts
  // too.
  return FileClose(file) && ok;
}

}  // namespace vxm
