// The part of a SoundInfo record that a sound channel keeps: sync flags,
// in and out points, loop count and at most eight envelope points.
#pragma once

#include <cstdint>

namespace vxm {

struct SoundEnvelopePoint {
  uint32_t position = 0;  // 44.1 kHz samples
  uint16_t left = 0;
  uint16_t right = 0;
};

struct SoundInfo {
  static constexpr int kMaxEnvelopePoints = 8;
  enum Flags : uint8_t { kHasInPoint = 1, kHasOutPoint = 2, kHasLoops = 4, kHasEnvelope = 8 };

  uint8_t flags = 0;      // the record's flag byte; bits 7..4 are the sync flags
  uint32_t inPoint = 0;   // 44.1 kHz samples
  uint32_t outPoint = 0;
  uint16_t loops = 0;
  int envelopeCount = 0;  // at most kMaxEnvelopePoints
  SoundEnvelopePoint envelope[kMaxEnvelopePoints];

  uint8_t SyncFlags() const { return flags >> 4; }
};

}  // namespace vxm
