// AVX2 form of StepEdgeLanes, four slots a vector: the positions step by
// their slopes, the columns of curves with a row table come by a gather
// (slots that do not step read the dummy entry), and the slots that do not
// step keep their values by blends: masked stores and gathers are slow on
// some processors. Compiled with AVX2 for this file alone and chosen at
// run time.
#include "render/raster/edge_lanes.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include <cstdint>

namespace vxm {

void StepEdgeLanesAvx2(const EdgeLaneArrays& lanes, int count, int nextY) {
  const __m128i next = _mm_set1_epi32(nextY);
  const __m256i half = _mm256_set1_epi64x(0x8000);
  // The low 32 bits of each 64-bit lane, in order.
  const __m256i lowWords = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  const __m256i noTable = _mm256_set1_epi64x(int64_t(reinterpret_cast<uintptr_t>(&kNoRowTable)));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i endY = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.endY + i));
    const __m128i steps = _mm_cmpgt_epi32(endY, next);
    if (_mm_movemask_epi8(steps) == 0) continue;
    const __m256i steps64 = _mm256_cvtepi32_epi64(steps);
    auto* positions = reinterpret_cast<__m256i*>(lanes.xPosition + i);
    const __m256i old = _mm256_loadu_si256(positions);
    const __m256i position = _mm256_add_epi64(old, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.dx + i)));
    // (position + 0x8000) >> 16 keeps bits 16 to 47, which a logical shift
    // leaves in the low word as an arithmetic one would.
    const __m256i rounded = _mm256_srli_epi64(_mm256_add_epi64(position, half), 16);
    const __m128i lineX = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(rounded, lowWords));
    auto* rows = reinterpret_cast<__m256i*>(lanes.rowX + i);
    const __m256i entries = _mm256_loadu_si256(rows);
    const __m128i advance = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.rowAdvance + i));
    // Slots that do not step read the dummy entry: their tables may end here.
    const __m256i read = _mm256_blendv_epi8(noTable, entries, steps64);
    alignas(32) const int32_t* at[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), read);
    const __m128i tableX = _mm_setr_epi32(*at[0], *at[1], *at[2], *at[3]);
    const __m128i hasTable = _mm_xor_si128(_mm_cmpeq_epi32(advance, _mm_setzero_si128()), _mm_set1_epi32(-1));
    const __m128i x = _mm_blendv_epi8(lineX, tableX, hasTable);
    const __m256i nextEntries = _mm256_add_epi64(entries, _mm256_slli_epi64(_mm256_cvtepi32_epi64(advance), 2));
    auto* columns = reinterpret_cast<__m128i*>(lanes.x + i);
    _mm256_storeu_si256(positions, _mm256_blendv_epi8(old, position, steps64));
    _mm256_storeu_si256(rows, _mm256_blendv_epi8(entries, nextEntries, steps64));
    _mm_storeu_si128(columns, _mm_blendv_epi8(_mm_loadu_si128(columns), x, steps));
  }
  if (i < count) {
    const EdgeLaneArrays rest{lanes.xPosition + i, lanes.dx + i, lanes.rowX + i, lanes.rowAdvance + i, lanes.x + i,
                              lanes.endY + i};
    StepEdgeLanes(rest, count - i, nextY);
  }
}

}  // namespace vxm

#endif  // __AVX2__
