// Tests on the first bytes of loaded content: movie or XML text, PNG, GIF
// and MP3 frames.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

// "MXV", "CXV" or "<?" (ASCII case ignored), at least 3 bytes.
bool LooksLikeMovieOrXml(const uint8_t* data, size_t n);
bool HasPngSignature(const uint8_t* data, size_t n);
// "GIF87a" or "GIF89a".
bool HasGifSignature(const uint8_t* data, size_t n);
// Offset of the first 0xFF that starts a valid MPEG audio frame header
// whose frame fills the rest of the data or is followed by another valid
// header; -1 when there is none.
int64_t FindFirstMp3Frame(const uint8_t* data, size_t n);
// At least 4 bytes, not "RIFF", and a first frame as above.
bool LooksLikeMp3(const uint8_t* data, size_t n);
// The frame length in bytes of a valid header at data (4 bytes there), else 0.
uint32_t Mp3FrameLength(const uint8_t* data);

}  // namespace vxm
