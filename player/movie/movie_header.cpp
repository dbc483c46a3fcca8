/*
 * Decodes the two headers at the start of a movie: the fixed eight bytes straight from memory, the
 * rest through a MovieReader.
 */
#include "player/movie/movie_header.h"

#include "player/movie/movie_reader.h"

namespace vxm {

bool ParseFileHeader(const uint8_t bytes[kFileHeaderSize], FileHeader* out) {
  if (bytes[1] != 'X' || bytes[2] != 'V' || (bytes[0] != 'M' && bytes[0] != 'C')) return false;
  out->compressed = bytes[0] == 'C';
  out->version = bytes[3];
  out->length = uint32_t{bytes[4]} | (uint32_t{bytes[5]} << 8) | (uint32_t{bytes[6]} << 16) |
                (uint32_t{bytes[7]} << 24);
  return true;
}

uint32_t FrameIntervalForRate(uint32_t rate16) { return rate16 == 0 ? 1 : 65536000u / rate16; }

void ReadMovieHeader(MovieReader* reader, MovieHeader* out) {
  reader->ReadRect(&out->frameRect);
  // A stored 0x1800 (24.0) becomes 0x180000, and 65536000 / 1572864 is cut to 41 milliseconds.
  out->frameRate = uint32_t{reader->ReadU16()} << 8;
  out->frameInterval = FrameIntervalForRate(out->frameRate);
  out->frameCount = reader->ReadU16();
  out->firstTagPosition = reader->position();
}

}  // namespace vxm
