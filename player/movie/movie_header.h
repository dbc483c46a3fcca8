// The 8-byte file header of a movie and the movie header after it (frame
// rectangle, 8.8 frame rate, frame count).
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

class MovieReader;

constexpr int kFileHeaderSize = 8;
// Longest file the player takes: every offset into it must fit the reader's
// signed 32-bit positions, one byte past the end included.
constexpr uint32_t kMaxMovieLength = 0x7FFFFFFE;

struct FileHeader {
  bool compressed = false;  // "CXV": everything after the 8 bytes is one zlib stream
  uint8_t version = 0;
  uint32_t length = 0;      // whole file after decompression, header included
};

// False unless the bytes start with "MXV" or "CXV".
bool ParseFileHeader(const uint8_t bytes[kFileHeaderSize], FileHeader* out);

struct MovieHeader {
  SRect frameRect;             // twips
  uint32_t frameRate = 0;      // 16.16 (the stored 8.8 value shifted left by 8)
  uint32_t frameInterval = 1;  // milliseconds
  uint16_t frameCount = 0;
  int32_t firstTagPosition = 0;
};

// 65536000 / rate, and 1 for a rate of 0 (12.0 frames per second gives 83).
uint32_t FrameIntervalForRate(uint32_t rate16);

// Reads the movie header at the reader's position; the reader is left at
// the first tag.
void ReadMovieHeader(MovieReader* reader, MovieHeader* out);

}  // namespace vxm
