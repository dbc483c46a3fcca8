/*
 * Turns a block of 256 samples into the spectra of two frames, codes one set of band gains for
 * both, and quantises the coefficients with the bits those gains earn; decoding runs the path
 * backwards. Bit counts are not sent: both sides derive them from the quantised gains, so those
 * steps must match exactly. A block takes 6 + 22 * 5 bits of gains and 2 * 198 of coefficients,
 * 512 bits or 64 bytes. The handle carries overlap from block to block, so each stream needs its
 * own handle and its blocks in order.
 */
#include "media/sound/speech_codec.h"

#include <cmath>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/base/random.h"
#include "media/sound/speech_bit_allocation.h"
#include "media/sound/speech_codec_tables.h"
#include "media/sound/speech_kernels.h"
#include "media/sound/speech_transform.h"
#include "platform/system/clock.h"

namespace vxm {
namespace {

// Fields packed least significant bit first; the byte index wraps at the count.
struct BitCursor {
  uint8_t* bytes;
  uint16_t count;
  // Both positions point into the request, so a finished call leaves them where the next one goes
  // on.
  uint16_t* byteIndex;
  uint8_t* bitIndex;

  void Advance(int bits) {
    int bit = *bitIndex + bits;
    while (bit >= 8) {
      bit -= 8;
      if (++*byteIndex >= count) *byteIndex = 0;
    }
    *bitIndex = uint8_t(bit);
  }
  void Write(uint32_t value, int bits) {
    value &= (1u << bits) - 1;
    uint16_t at = *byteIndex;
    int bit = *bitIndex;
    // Starting a byte overwrites it, which clears stale bits; a start in mid-byte keeps what is
    // there, so the bits above must already be zero.
    if (bit == 0) bytes[at] = uint8_t(value);
    else bytes[at] = uint8_t(bytes[at] | (value << bit));
    // The overflow goes into one more byte, so a field may have 8 bits at most: 5 bits written at
    // bit 6 put 2 here and 3 in the next byte.
    if (bit + bits > 8) {
      uint16_t next = uint16_t(at + 1 >= count ? 0 : at + 1);
      bytes[next] = uint8_t(value >> (8 - bit));
    }
    Advance(bits);
  }
  uint32_t Read(int bits) {
    uint16_t at = *byteIndex;
    int bit = *bitIndex;
    uint32_t value = uint32_t(bytes[at]) >> bit;
    if (bit + bits > 8) {
      uint16_t next = uint16_t(at + 1 >= count ? 0 : at + 1);
      value |= uint32_t(bytes[next]) << (8 - bit);
    }
    Advance(bits);
    return value & ((1u << bits) - 1);
  }
};

int16_t Create(SpeechCodecHandle** out, uint32_t kind) {
  if (out == nullptr) return kSpeechNullRequest;
  *out = nullptr;
  auto* handle = static_cast<SpeechCodecHandle*>(MemAlloc(sizeof(SpeechCodecHandle)));
  auto* state = static_cast<float*>(MemAlloc(kSpeechOverlap * sizeof(float)));
  // Both allocations are tested together, so a failure of either releases the other and leaves
  // *out null.
  if (handle == nullptr || state == nullptr) {
    MemFree(handle);
    MemFree(state);
    return kSpeechNoMemory;
  }
  // Zeroed overlap makes the first block blend with silence.
  for (int i = 0; i < kSpeechOverlap; ++i) state[i] = 0;
  handle->magic = SpeechCodec::kMagic;
  handle->kind = kind;
  handle->state = state;
  handle->noiseClock = &timeGetTime;
  handle->kernels = &SpeechSelectedKernels();
  *out = handle;
  return kSpeechOk;
}

int16_t Destroy(SpeechCodecHandle** pointer, uint32_t kind) {
  if (pointer == nullptr) return kSpeechNullRequest;
  SpeechCodecHandle* handle = *pointer;
  if (handle == nullptr || handle->magic != SpeechCodec::kMagic) return kSpeechBadHandle;
  if (handle->kind != kind) return kSpeechNotEncoder;
  // The magic is cleared before the memory goes and the caller's pointer is nulled afterwards, so
  // a second destroy through it returns kSpeechBadHandle.
  handle->magic = 0;
  handle->kind = 0;
  MemFree(handle->state);
  MemFree(handle);
  *pointer = nullptr;
  return kSpeechOk;
}

// Both cursors are tested, though Encode moves just the write one and Decode the read one. A
// byteCount of 0 fails as kSpeechBadReadByte. The caller must supply room for 256 samples, as
// sampleCount is not looked at.
int16_t Validate(const SpeechCodecHandle* handle, const SpeechRequest* request, uint32_t kind,
                 int16_t wrongKind) {
  if (handle == nullptr || handle->magic != SpeechCodec::kMagic) return kSpeechBadHandle;
  if (handle->kind != kind) return wrongKind;
  if (request == nullptr) return kSpeechNullRequest;
  if (request->bytes == nullptr) return kSpeechNullBytes;
  if (request->samples == nullptr) return kSpeechNullSamples;
  if (request->readByte >= request->byteCount) return kSpeechBadReadByte;
  if (request->writeByte >= request->byteCount) return kSpeechBadWriteByte;
  if (request->readBit > 7) return kSpeechBadReadBit;
  if (request->writeBit > 7) return kSpeechBadWriteBit;
  return kSpeechOk;
}

// Index of the entry nearest to value (first on ties).
int NearestEntry(const float* table, int count, float value) {
  int best = 0;
  float bestDistance = (table[0] - value) * (table[0] - value);
  for (int i = 1; i < count; ++i) {
    float d = (table[i] - value) * (table[i] - value);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Nearest quantiser level (lower index on a tie; beyond the ends the end).
int NearestLevel(const float* levels, int count, float x) {
  // The negated test also sends NaN to level 0; the search below needs ascending levels.
  if (!(x > levels[0])) return 0;
  if (x >= levels[count - 1]) return count - 1;
  int lo = 0, hi = count - 1;  // levels[lo] < x <= levels[hi]
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (levels[mid] < x) lo = mid;
    else hi = mid;
  }
  return (x - levels[lo]) <= (levels[hi] - x) ? lo : hi;
}

void ExpandGains(const float* bandGains, float* gains, float* scales, bool inverse) {
  for (int b = 0; b < kSpeechBands; ++b) {
    // Gains are logarithmic, 2048 per doubling: 4096 means a scale of 4, or 0.25 when inverted for
    // the encoder.
    float scale = std::exp2(bandGains[b] / 2048.0f);
    if (inverse) scale = 1.0f / scale;
    for (int j = kSpeechBandStart[b]; j < kSpeechBandStart[b + 1]; ++j) {
      gains[j] = bandGains[b];
      scales[j] = scale;
    }
  }
}

int16_t ToSample(float value) {
  if (value >= 32767.0f) return 32767;
  // NaN fails this test and lands on -32768; within range, the cast truncates toward zero.
  if (!(value >= -32768.0f)) return -32768;
  return int16_t(value);
}

}  // namespace

namespace SpeechCodec {

int16_t CreateEncoder(SpeechCodecHandle** handle) { return Create(handle, kEncoderKind); }
int16_t CreateDecoder(SpeechCodecHandle** handle) { return Create(handle, kDecoderKind); }
int16_t DestroyEncoder(SpeechCodecHandle** handle) { return Destroy(handle, kEncoderKind); }
int16_t DestroyDecoder(SpeechCodecHandle** handle) { return Destroy(handle, kDecoderKind); }

void SetNoiseClock(SpeechCodecHandle* handle, SpeechClock clock) {
  if (handle != nullptr) handle->noiseClock = clock != nullptr ? clock : &timeGetTime;
}

int16_t Encode(SpeechCodecHandle* handle, SpeechRequest* request) {
  int16_t result = Validate(handle, request, kEncoderKind, kSpeechNotEncoder);
  if (result != kSpeechOk) return result;

  float input[kSpeechBlockSamples];
  for (int i = 0; i < kSpeechBlockSamples; ++i) input[i] = request->samples[i];
  float a[kSpeechFrame], b[kSpeechFrame];
  // Frame a must be transformed before b, since both work on the same overlap state.
  SpeechForwardTransform(input, handle->state, a, *handle->kernels);
  SpeechForwardTransform(input + kSpeechFrame, handle->state, b, *handle->kernels);

  BitCursor out{request->bytes, request->byteCount, &request->writeByte, &request->writeBit};
  float bandGains[kSpeechBands];
  for (int band = 0; band < kSpeechBands; ++band) {
    int start = kSpeechBandStart[band], end = kSpeechBandStart[band + 1];
    float energy = 0;
    for (int j = start; j < end; ++j) energy += a[j] * a[j] + b[j] * b[j];
    energy /= float(2 * (end - start));
    // Silence and NaN count as energy 1, which keeps the logarithm at 0 or above.
    if (!(energy > 1.0f)) energy = 1.0f;
    // The factor is 2048 / (2 ln 2), so g is 2048 times log2 of the band's RMS value: energy 16
    // gives 4096.
    float g = std::floor(std::log(energy) * 1477.3197f + 0.5f);
    if (band == 0) {
      int index = NearestEntry(kSpeechBand0Gains, 64, g);
      out.Write(uint32_t(index), 6);
      bandGains[0] = kSpeechBand0Gains[index];
    } else {
      // The difference is taken from the previous gain as coded, not as measured, so the decoder's
      // running sum agrees and errors do not pile up.
      int index = NearestEntry(kSpeechGainDifferences, 32, g - bandGains[band - 1]);
      out.Write(uint32_t(index), 5);
      bandGains[band] = bandGains[band - 1] + kSpeechGainDifferences[index];
    }
  }
  float gains[kSpeechCodedCoefficients], inverseScales[kSpeechCodedCoefficients];
  ExpandGains(bandGains, gains, inverseScales, true);
  uint8_t bits[kSpeechCodedCoefficients];
  int padding = SpeechBitAllocation(gains, bits, *handle->kernels);

  for (const float* frame : {a, b}) {
    for (int j = 0; j < kSpeechCodedCoefficients; ++j) {
      if (bits[j] == 0) continue;
      int index = NearestLevel(kSpeechLevels[bits[j]], 1 << bits[j], frame[j] * inverseScales[j]);
      out.Write(uint32_t(index), bits[j]);
    }
    // Zero padding brings each frame to 198 bits, in fields of up to 8: 11 left over go out as 8
    // and 3.
    for (int left = padding; left > 0; left -= 8) out.Write(0, left > 8 ? 8 : left);
  }
  return kSpeechOk;
}

int16_t Decode(SpeechCodecHandle* handle, SpeechRequest* request) {
  int16_t result = Validate(handle, request, kDecoderKind, kSpeechNotDecoder);
  if (result != kSpeechOk) return result;

  BitCursor in{request->bytes, request->byteCount, &request->readByte, &request->readBit};
  float bandGains[kSpeechBands];
  bandGains[0] = kSpeechBand0Gains[in.Read(6)];
  for (int band = 1; band < kSpeechBands; ++band)
    bandGains[band] = bandGains[band - 1] + kSpeechGainDifferences[in.Read(5)];
  float gains[kSpeechCodedCoefficients], scales[kSpeechCodedCoefficients];
  ExpandGains(bandGains, gains, scales, false);
  uint8_t bits[kSpeechCodedCoefficients];
  int padding = SpeechBitAllocation(gains, bits, *handle->kernels);

  float output[kSpeechBlockSamples];
  for (int frame = 0; frame < 2; ++frame) {
    float c[kSpeechFrame];
    for (int j = 0; j < kSpeechCodedCoefficients; ++j) {
      if (bits[j] > 0) {
        c[j] = kSpeechLevels[bits[j]][in.Read(bits[j])] * scales[j];
      } else {
        // A coefficient without bits gets noise at 0.7071 of its band scale instead of a hole in
        // the spectrum; the mask keeps the clock value non-negative as an int32_t.
        int32_t noise = NoiseHash(int32_t(handle->noiseClock() & 0x7FFFFFFF));
        c[j] = (noise >= 16384 ? -0.7071f : 0.7071f) * scales[j];
      }
    }
    // Nothing above the 124 coded coefficients is in the stream, so it decodes as zero.
    for (int j = kSpeechCodedCoefficients; j < kSpeechFrame; ++j) c[j] = 0;
    // Skipping the padding puts the cursor on the next frame's first field.
    for (int left = padding; left > 0; left -= 8) in.Read(left > 8 ? 8 : left);
    SpeechInverseTransform(c, handle->state, output + frame * kSpeechFrame, *handle->kernels);
  }
  for (int i = 0; i < kSpeechBlockSamples; ++i) request->samples[i] = ToSample(output[i]);
  request->sampleCount = kSpeechBlockSamples;
  return kSpeechOk;
}

}  // namespace SpeechCodec
}  // namespace vxm
