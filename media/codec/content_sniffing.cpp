/*
 * Classifies loaded data by its leading bytes. Most tests check the length and then compare a
 * fixed prefix, while the MP3 test searches the data for a frame header. Four header-like bytes
 * can occur by chance, so a candidate counts only when its frame length is confirmed by what
 * follows it.
 */
#include "media/codec/content_sniffing.h"

#include <cstring>

#include "media/codec/mpeg_audio_header.h"

namespace vxm {

namespace {

char Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? char(c - 32) : char(c); }

// The length check comes first, so data shorter than the prefix gives false and is not read.
bool StartsNoCase(size_t length, const uint8_t* bytes, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (length < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (Upper(bytes[i]) != Upper(uint8_t(prefix[i]))) return false;
  }
  return true;
}

// The frame length in bytes of a header at p, or 0.
uint32_t FrameBytesAt(const uint8_t* p) {
  if (p[0] != 0xFF) return 0;
  MpegAudioFrameInfo info;
  if (ParseMpegAudioHeader(p, &info) == 0) return 0;
  return info.frameBits / 8;
}

}  // namespace

bool IsPngSignature(size_t length, const uint8_t* bytes) {
  static const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  return length >= 8 && bytes != nullptr && std::memcmp(bytes, kSignature, 8) == 0;
}

bool IsGifSignature(size_t length, const uint8_t* bytes) {
  return length >= 6 && bytes != nullptr && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

int64_t FindFirstMp3Frame(size_t length, const uint8_t* bytes) {
  if (length < 4 || bytes == nullptr) return -1;
  // The condition subtracts instead of adding to the offset, so it cannot overflow, and
  // FrameBytesAt always has four bytes to read.
  for (size_t at = 0; length - at >= 4; ++at) {
    const uint32_t frame = FrameBytesAt(bytes + at);
    if (frame == 0) continue;
    const size_t remaining = length - at;
    if (frame == remaining) return int64_t(at);
    // A frame of 417 bytes with 1000 remaining needs 421 of them, so that the next header can be
    // read whole. With 419 remaining, the scan moves on.
    if (size_t(frame) + 4 <= remaining && FrameBytesAt(bytes + at + frame) != 0) return int64_t(at);
  }
  return -1;
}

uint32_t Mp3FrameLength(const uint8_t* bytes) { return bytes != nullptr ? FrameBytesAt(bytes) : 0; }

bool IsMp3Data(size_t length, const uint8_t* bytes) {
  if (length < 4 || bytes == nullptr || StartsNoCase(length, bytes, "RIFF")) return false;
  return FindFirstMp3Frame(length, bytes) >= 0;
}

bool IsMovieOrXml(size_t length, const uint8_t* bytes) {
  if (length < 3 || bytes == nullptr) return false;
  return StartsNoCase(length, bytes, "MXV") || StartsNoCase(length, bytes, "CXV") || StartsNoCase(length, bytes, "<?");
}

}  // namespace vxm
