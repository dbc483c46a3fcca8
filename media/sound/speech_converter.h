// Turns streamed speech-codec audio at 8 and 16 kHz into raw 16-bit mono PCM
// at 11025 and 22050 Hz, which every mixer path plays without resampling
// surprises: each 64-byte block of 256 samples becomes 352 samples.
#pragma once

#include <cstdint>

#include "media/sound/sound_decompressor.h"
#include "media/sound/sound_format.h"

namespace vxm {

struct StreamMessage;

class SpeechConverter {
 public:
  static constexpr uint32_t kInitialFormat = 82;  // speech at 8000 Hz, 16-bit mono
  static constexpr uint32_t kBlockBytes = 64;
  static constexpr uint32_t kConvertedBlockBytes = 704;

  SpeechConverter();
  ~SpeechConverter();
  SpeechConverter(const SpeechConverter&) = delete;
  SpeechConverter& operator=(const SpeechConverter&) = delete;

  // A message of codec nibble 4 or 5 comes back as a new PCM message (format
  // byte 10 or 6) and the original is freed; any other message, and one that
  // cannot be converted for want of memory, comes back as it is.
  StreamMessage* Convert(StreamMessage* message);

 private:
  SoundDecompressor* decompressor_ = nullptr;
  SoundFormat format_;
};

// In-place linear resampling of 16-bit mono: n samples to m (m >= n),
// keeping the first and last samples.
void ResampleInPlace(int16_t* samples, int32_t n, int32_t m);

}  // namespace vxm
