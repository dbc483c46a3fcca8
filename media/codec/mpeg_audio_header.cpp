/*
 * Turns a four-byte MPEG audio header into frame length, sample count and format by table lookup
 * and integer arithmetic, and adds up the samples of consecutive frames in a buffer. The counter
 * calls the parser at each frame start and uses the length it reports to find the next one, so a
 * rejected header ends the count. Neither function keeps state between calls.
 */
#include "media/codec/mpeg_audio_header.h"

namespace vxm {

namespace {

// Kilobits per second by bitrate index 0..15; 0 marks free format and the
// reserved index, neither of which is accepted.
constexpr int kMpeg1Bitrates[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // layer III
};
constexpr int kMpeg2Bitrates[2][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},  // layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},       // layers II, III
};
// Holds only three rates: rate index 3 is rejected before the lookup.
constexpr int kBaseRates[3] = {44100, 48000, 32000};

}  // namespace

int ParseMpegAudioHeader(const uint8_t header[4], MpegAudioFrameInfo* info) {
  *info = MpegAudioFrameInfo{};
  const uint8_t b1 = header[1], b2 = header[2], b3 = header[3];
  if (header[0] != 0xFF || (b1 & 0xE0) != 0xE0) return 0;
  const int layerBits = (b1 >> 1) & 3;
  if (layerBits == 0) return 0;
  // The layer is coded downwards, so bits 3, 2 and 1 give layers I, II and III.
  const int layer = 4 - layerBits;
  const int versionBits = (b1 >> 3) & 3;
  if (versionBits == 1) return 0;
  const int version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
  const int bitrateIndex = b2 >> 4;
  const int rateIndex = (b2 >> 2) & 3;
  const int padding = (b2 >> 1) & 1;
  if (bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
  const int kbps = version == 0 ? kMpeg1Bitrates[layer - 1][bitrateIndex]
                                : kMpeg2Bitrates[layer == 1 ? 0 : 1][bitrateIndex];
  const int64_t bitrate = int64_t{kbps} * 1000;
  const int sampleRate = kBaseRates[rateIndex] >> version;  // halved for 2, quartered for 2.5
  uint32_t bits;
  int samples;
  if (layer == 1) {
    bits = static_cast<uint32_t>((12 * bitrate / sampleRate + padding) * 32);
    samples = 384;
  } else {
    const int k = (layer == 3 && version != 0) ? 72 : 144;
    // The division must truncate before the padding byte is added: layer III at 128 kbps and 44100
    // Hz gives 417 bytes, or 418 with padding.
    bits = static_cast<uint32_t>((k * bitrate / sampleRate + padding) * 8);
    samples = (layer == 3 && version != 0) ? 576 : 1152;
  }
  info->frameBits = bits;
  info->samplesPerFrame = samples;
  info->version = version;
  info->sampleRateIndex = rateIndex;
  info->sampleRate = sampleRate;
  info->channels = (b3 >> 6) == 3 ? 1 : 2;
  info->durationMs = static_cast<float>(samples * 1000.0 / sampleRate);
  return 1;
}

uint32_t CountMpegAudioSamples(const uint8_t* data, size_t length) {
  uint32_t samples = 0;
  // The length test comes before the subtraction, which would wrap around for fewer than 4 bytes.
  for (size_t at = 0; data != nullptr && length >= 4 && at <= length - 4;) {
    MpegAudioFrameInfo frame;
    // Requiring 32 bits makes each step at least 4 bytes, so the walk cannot stall. A last frame
    // whose body is cut off still counts in full.
    if (ParseMpegAudioHeader(data + at, &frame) == 0 || frame.frameBits < 32) break;
    samples += uint32_t(frame.samplesPerFrame);
    at += frame.frameBits / 8;
  }
  return samples;
}

}  // namespace vxm
