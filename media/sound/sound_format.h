// The sound format byte (codec nibble, rate index, width, channels) and the
// record that carries it with the position and size of a sound's data.
#pragma once

#include <cstdint>

namespace vxm {

enum SoundCodec : uint32_t {
  kCodecPcm = 0x00,
  kCodecAdpcm = 0x10,
  kCodecMp3 = 0x20,
  kCodecPcmAlt = 0x30,
  kCodecSpeech16k = 0x40,
  kCodecSpeech8k = 0x50,
  kCodecSpeech = 0x60,
};

inline constexpr uint32_t kSoundRates[4] = {5512, 11025, 22050, 44100};
inline constexpr int kRateShifts[4] = {3, 2, 1, 0};

// Output of the mixer and devices: PCM 44100 Hz, 16-bit, stereo.
inline constexpr uint32_t kFormat44Stereo16 = 0x0F;

inline uint32_t SoundCodecOf(uint32_t format) { return format & 0xF0; }
inline uint32_t RateIndexOf(uint32_t format) { return (format >> 2) & 3; }
inline bool Is16Bit(uint32_t format) { return (format & 2) != 0; }
inline bool IsStereo(uint32_t format) { return (format & 1) != 0; }
inline int RateShiftOf(uint32_t format) { return kRateShifts[RateIndexOf(format)]; }
inline int BytesPerFrame(uint32_t format) {
  return (Is16Bit(format) ? 2 : 1) * (IsStereo(format) ? 2 : 1);
}
inline bool IsSpeechCodec(uint32_t format) {
  uint32_t codec = SoundCodecOf(format);
  return codec == kCodecSpeech16k || codec == kCodecSpeech8k || codec == kCodecSpeech;
}
// Codec nibbles 0 to 6 are formats; the rest are not.
inline bool IsValidSoundFormat(uint32_t format) { return (format & 0xFF) < 0x70; }
// 16000 for nibble 4, 8000 for nibble 5, else the rate of the rate index.
uint32_t SampleRateOf(uint32_t format);

struct SoundFormat {
  uint32_t format = 0;
  uint32_t sampleCount = 0;
  const uint8_t* data = nullptr;
  uint32_t dataLength = 0;
  int32_t skipCount = 0;

  // With reset, clears the record and stores the format byte; then computes
  // the sample count from the format and the data length (<= 0: none).
  void Init(uint32_t formatByte, int32_t length, bool reset);
  void SetData(const uint8_t* pointer) { data = pointer; }
  uint32_t SampleRate() const { return SampleRateOf(format); }
  uint32_t DurationMs() const;
};

// Samples per block (stream) or of the sound for `format` and a data length.
uint32_t SampleCountFor(uint32_t format, int32_t length);

}  // namespace vxm
