// Motion search, macroblock mode decision, similarity measure and forced
// intra refresh of the H.263-style encoder.
#pragma once

#include <cstdint>

#include "media/codec/h263/encoder_frame.h"

namespace vxm {

constexpr int kRefreshPeriod = 132;

// Searches every macroblock of an inter picture against `reference` (whose
// phases are prepared unless zeroMotion is set) and fills motion, modes and
// the refresh counters; the similarity when `similarity` is not null.
int EstimateMotion(const uint8_t* inputLuma, const EncoderFrame& reference,
                   const EncoderFrameLayout& layout, const H263PictureInfo& info, bool zeroMotion,
                   MotionRecord* motion, int16_t* modes, int32_t* refreshCounters, float frameRate,
                   int32_t* similarity);

// Similarity of a key picture against the frame it is about to overwrite.
int MeasureKeySimilarity(const uint8_t* inputLuma, const uint8_t* frameLuma,
                         const EncoderFrameLayout& layout, const H263PictureInfo& info,
                         float frameRate, int32_t* similarity);

// 0..100 from the largest zero-vector sum and the frame rate; `n` is 56064
// for inter pictures and 65280 for key pictures.
int32_t SimilarityFromSum(uint32_t largestSum, uint32_t n, float frameRate);

// Gives every counter at 0 a pseudo-random start so refreshes spread out.
void SeedRefreshCounters(int macroblockCount, int32_t* refreshCounters);
// The process-wide generator behind SeedRefreshCounters (starts at 13381).
void ResetRefreshSeed();

}  // namespace vxm
