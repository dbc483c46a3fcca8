// Transform codec for speech sound: 256 mono 16-bit samples <-> 64 bytes,
// with an encoder or decoder handle that carries the overlap between blocks.
#pragma once

#include <cstdint>

namespace vxm {

enum SpeechCodecResult : int16_t {
  kSpeechOk = 0,
  kSpeechNoMemory = 6000,
  kSpeechBadHandle = 6100,
  kSpeechNotEncoder = 6110,
  kSpeechNotDecoder = 6115,
  kSpeechNullSamples = 6125,
  kSpeechNullBytes = 6130,
  kSpeechBadReadBit = 6135,
  kSpeechBadWriteBit = 6140,
  kSpeechBadReadByte = 6145,
  kSpeechBadWriteByte = 6150,
  kSpeechNullRequest = 6170,
};

inline constexpr int kSpeechBlockSamples = 256;
inline constexpr int kSpeechBlockBytes = 64;

using SpeechClock = uint32_t (*)();

struct SpeechKernels;

struct SpeechCodecHandle {
  uint32_t magic;  // 0xFACE while valid
  uint32_t kind;   // 10 encoder, 11 decoder
  float* state;    // 64 floats of overlap
  SpeechClock noiseClock;  // the clock that picks the noise sign
  const SpeechKernels* kernels;  // the process's level when created
};

struct SpeechRequest {
  int16_t* samples = nullptr;
  uint16_t sampleCount = 0;
  uint8_t* bytes = nullptr;
  uint16_t byteCount = 0;
  uint16_t readByte = 0;
  uint8_t readBit = 0;
  uint16_t writeByte = 0;
  uint8_t writeBit = 0;
};

namespace SpeechCodec {

inline constexpr uint32_t kMagic = 0xFACE;
inline constexpr uint32_t kEncoderKind = 10;
inline constexpr uint32_t kDecoderKind = 11;

int16_t CreateEncoder(SpeechCodecHandle** handle);
int16_t CreateDecoder(SpeechCodecHandle** handle);
int16_t DestroyEncoder(SpeechCodecHandle** handle);
int16_t DestroyDecoder(SpeechCodecHandle** handle);
int16_t Encode(SpeechCodecHandle* handle, SpeechRequest* request);
int16_t Decode(SpeechCodecHandle* handle, SpeechRequest* request);
// The decoder's noise sign follows this clock (timeGetTime by default).
void SetNoiseClock(SpeechCodecHandle* handle, SpeechClock clock);

}  // namespace SpeechCodec
}  // namespace vxm
