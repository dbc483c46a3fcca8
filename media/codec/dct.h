// The 8x8 integer transforms of the H.263-style codec (13-bit constants,
// 32-bit intermediates): the encoder's forward and inverse transforms and the
// decoder's inverse transform into biased 16-bit samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

// 64 i16 in row order to 64 orthonormal coefficients (DC = 8 x mean).
void ForwardDct8x8(const int16_t* in, int32_t* out);
// Same results; both buffers 16-byte aligned.
void ForwardDct8x8Sse2(const int16_t* in, int32_t* out);

// Coefficients (overwritten) to samples or residuals, neither offset nor clamped.
void InverseDct8x8(int32_t* coefficients, int16_t* out);

// Coefficients (overwritten) to value + 256 clamped to 0..511, rows `stride`
// samples apart; a row with only its first value set after the column pass is
// written unclamped. The SSE2 form equals the plain one for coefficients in
// -2048..2047.
void InverseDct8x8Biased(int32_t* coefficients, uint16_t* out, ptrdiff_t stride);
void InverseDct8x8BiasedSse2(int32_t* coefficients, uint16_t* out, ptrdiff_t stride);
// The AVX2 form (dct_avx2.cpp, for processors with AVX2) equals the plain
// one wherever the plain form's 32-bit sums do not overflow, coefficients in
// -2048..2047 included.
void InverseDct8x8BiasedAvx2(int32_t* coefficients, uint16_t* out, ptrdiff_t stride);

// The forms the process uses, by the Sse2Usable flag at each call.
void ForwardDct(const int16_t* in, int32_t* out);
void InverseDctBiased(int32_t* coefficients, uint16_t* out, ptrdiff_t stride);

}  // namespace vxm
