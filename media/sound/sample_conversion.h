// In-place conversions of raw PCM between sound formats: octave halving and
// doubling, 8/16-bit width, mono/stereo.
#pragma once

#include <cstdint>

namespace vxm {

// Converts count44 44-kHz units of audio from one raw format to another in
// place; previous is the source frame that precedes the buffer (for doubling).
void ConvertSamples(uint8_t* buffer, int32_t count44, uint32_t sourceFormat, uint32_t targetFormat,
                    const uint8_t* previous);

// n frames in, (n + 1) / 2 out.
void HalveRate8(uint8_t* buffer, int32_t frames, bool stereo);
void HalveRate16(int16_t* buffer, int32_t frames, bool stereo);
// n frames in, 2n out; output frame 0 is the mean of previous and frame 0.
void DoubleRate8(uint8_t* buffer, int32_t frames, bool stereo, const uint8_t* previous);
void DoubleRate16(int16_t* buffer, int32_t frames, bool stereo, const int16_t* previous);

void Widen8To16(uint8_t* buffer, int32_t frames, bool stereo);
void Narrow16To8(uint8_t* buffer, int32_t frames, bool stereo);
void StereoToMono8(uint8_t* buffer, int32_t frames);
void StereoToMono16(int16_t* buffer, int32_t frames);
void MonoToStereo8(uint8_t* buffer, int32_t frames);
void MonoToStereo16(int16_t* buffer, int32_t frames);

}  // namespace vxm
