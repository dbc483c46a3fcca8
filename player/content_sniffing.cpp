/*
 * Recognises content by length-checked comparisons of its leading bytes, except for MP3, which is
 * found by searching for a frame header that the data after it confirms.
 */
#include "player/content_sniffing.h"

#include <cstring>

#include "media/codec/mpeg_audio_header.h"

namespace vxm {

namespace {

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

bool PrefixNoCase(const uint8_t* data, size_t n, const char* prefix) {
  size_t k = std::strlen(prefix);
  if (n < k) return false;
  for (size_t i = 0; i < k; ++i) {
    if (Upper(data[i]) != Upper(static_cast<uint8_t>(prefix[i]))) return false;
  }
  return true;
}

}  // namespace

bool LooksLikeMovieOrXml(const uint8_t* data, size_t n) {
  if (n < 3) return false;
  return PrefixNoCase(data, n, "MXV") || PrefixNoCase(data, n, "CXV") || (data[0] == '<' && data[1] == '?');
}

bool HasPngSignature(const uint8_t* data, size_t n) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return n >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool HasGifSignature(const uint8_t* data, size_t n) {
  return n >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

uint32_t Mp3FrameLength(const uint8_t* data) {
  if (data[0] != 0xFF) return 0;
  MpegAudioFrameInfo info;
  if (ParseMpegAudioHeader(data, &info) == 0) return 0;
  return info.frameBits / 8;
}

int64_t FindFirstMp3Frame(const uint8_t* data, size_t n) {
  // Mp3FrameLength does not check for room itself, so the loop stops where fewer than 4 bytes
  // remain.
  for (size_t i = 0; i + 4 <= n; ++i) {
    uint32_t length = Mp3FrameLength(data + i);
    if (length == 0) continue;
    size_t rest = n - i;
    if (length == rest) return static_cast<int64_t>(i);
    // A chance match is unlikely to be followed by a second header. With 1000 bytes, a 417-byte
    // frame at 100 needs one at 517. Testing length < rest first keeps the unsigned subtraction
    // from wrapping.
    if (length < rest && rest - length >= 4 && Mp3FrameLength(data + i + length) != 0) {
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

bool LooksLikeMp3(const uint8_t* data, size_t n) {
  // RIFF data is refused up front because the search would accept frames at any offset inside it.
  if (n < 4 || PrefixNoCase(data, n, "RIFF")) return false;
  return FindFirstMp3Frame(data, n) >= 0;
}

}  // namespace vxm
