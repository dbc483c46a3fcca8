// What the first bytes of a load are: the signature tests the player core
// uses to pick image, sound, movie or text handling.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

bool IsPngSignature(size_t length, const uint8_t* bytes);
bool IsGifSignature(size_t length, const uint8_t* bytes);
// Two MPEG audio frame headers one frame apart, or one frame that exactly
// fills the data; never a "RIFF" file.
bool IsMp3Data(size_t length, const uint8_t* bytes);
// The offset of the first frame header that passes the test above; -1 when
// there is none.
int64_t FindFirstMp3Frame(size_t length, const uint8_t* bytes);
// The length in bytes of the MPEG audio frame whose valid header is at
// bytes (4 bytes there), else 0.
uint32_t Mp3FrameLength(const uint8_t* bytes);
// "MXV", "CXV" or "<?" (case ignored).
bool IsMovieOrXml(size_t length, const uint8_t* bytes);

}  // namespace vxm
