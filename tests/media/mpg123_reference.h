// MP3 frames decoded by libmpg123 itself, outside the player's sound code:
// the reference that what the player played is held against. Every sample
// of every frame comes out (no gapless trimming), 16-bit.
#pragma once

#include <mpg123.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace vxm::test {

inline std::vector<int16_t> DecodeWithMpg123(const std::vector<uint8_t>& mp3) {
  static std::once_flag initOnce;
  std::call_once(initOnce, [] { mpg123_init(); });
  std::vector<int16_t> pcm;
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return pcm;
  mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET, 0);
  mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(handle) == MPG123_OK && mpg123_feed(handle, mp3.data(), mp3.size()) == MPG123_OK) {
    for (;;) {
      off_t frame = 0;
      unsigned char* audio = nullptr;
      size_t bytes = 0;
      const int status = mpg123_decode_frame(handle, &frame, &audio, &bytes);
      if (status == MPG123_NEW_FORMAT) continue;
      if (status != MPG123_OK) break;
      const size_t at = pcm.size();
      pcm.resize(at + bytes / 2);
      std::memcpy(pcm.data() + at, audio, bytes / 2 * 2);
    }
  }
  mpg123_delete(handle);
  return pcm;
}

}  // namespace vxm::test
