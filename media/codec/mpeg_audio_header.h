// The 4-byte MPEG audio frame header: frame length, samples, rate, channels
// and duration of one MPEG-1, MPEG-2 or MPEG-2.5 audio frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

struct MpegAudioFrameInfo {
  uint32_t frameBits;       // frame length in bits
  int32_t samplesPerFrame;  // 384, 1152 or 576
  int32_t version;          // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
  int32_t sampleRateIndex;  // 0..2 as coded
  int32_t sampleRate;       // Hz
  int32_t channels;         // 1 or 2
  float durationMs;
};

// 1 when the header is accepted, else 0 with every field 0.
int ParseMpegAudioHeader(const uint8_t header[4], MpegAudioFrameInfo* info);

// Samples of the MPEG audio frames that follow one another from the start of
// data, each frame advancing by its length; counting stops at the first place
// that holds no frame header (or fewer than 4 bytes).
uint32_t CountMpegAudioSamples(const uint8_t* data, size_t length);

}  // namespace vxm
