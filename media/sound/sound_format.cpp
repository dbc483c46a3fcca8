/*
 * Derives the rate, block or sound length and duration from the packed format byte. Init stores
 * the byte on reset, then SampleCountFor fills in the count on which DurationMs depends.
 */
#include "media/sound/sound_format.h"

namespace vxm {

uint32_t SampleRateOf(uint32_t format) {
  switch (SoundCodecOf(format)) {
    case kCodecSpeech16k: return 16000;
    case kCodecSpeech8k: return 8000;
    default: return kSoundRates[RateIndexOf(format)];
  }
}

uint32_t SampleCountFor(uint32_t format, int32_t length) {
  int shift = RateShiftOf(format);
  switch (SoundCodecOf(format)) {
    case kCodecPcm:
    case kCodecPcmAlt:
      // 4000 bytes of 16-bit stereo are 1000 frames; with no length, a 22050 Hz block is 1024 >> 1
      // = 512.
      return length > 0 ? uint32_t(length) / uint32_t(BytesPerFrame(format)) : 1024u >> shift;
    case kCodecAdpcm:
      return 2048u >> shift;
    case kCodecMp3:
      return 1152;
    case kCodecSpeech16k:
      // Whole 64-byte units count 256 samples each, so 200 bytes give 3 * 256 = 768 and the
      // remainder is dropped.
      return length > 0 ? uint32_t(length) / 64 * 256 : 768;
    case kCodecSpeech8k:
      return length > 0 ? uint32_t(length) / 64 * 256 : 256;
    case kCodecSpeech: {
      if (length > 0) return uint32_t(length) / 64 * 256;
      uint32_t rate = kSoundRates[RateIndexOf(format)];
      uint32_t count = 256;
      // The tests accumulate: 5512 Hz keeps 256, 11025 gives 512, 22050 gives 1024 and 44100 gives
      // 2048.
      if (rate > 11000) count *= 2;
      if (rate > 20000) count *= 2;
      if (rate > 40000) count *= 2;
      return count;
    }
    default:
      return 1024;
  }
}

void SoundFormat::Init(uint32_t formatByte, int32_t length, bool reset) {
  if (reset) {
    format = formatByte;
    sampleCount = 0;
    data = nullptr;
    dataLength = 0;
    skipCount = 0;
  }
  // Uses the stored format, so without reset the formatByte argument has no effect.
  sampleCount = SampleCountFor(format, length);
}

uint32_t SoundFormat::DurationMs() const {
  // In 32 bits the product would overflow after about 97 seconds at 44100 Hz.
  return uint32_t(uint64_t(sampleCount) * 1000 / SampleRate());
}

}  // namespace vxm
