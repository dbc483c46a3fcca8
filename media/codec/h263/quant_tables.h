// The process-wide quantisation (encoder) and dequantisation (encoder and
// decoder) tables of the H.263-style codec, built once per process.
#pragma once

#include <cstdint>

namespace vxm {

// Row of quantiser q (1..31), indexed by coefficient + 2048 (-2048..2047).
const int32_t* QuantRow(int q);
// Row of quantiser q (1..31), indexed by level + 1024 (-1024..1023).
const int32_t* DequantRow(int q);

inline int32_t Quantise(int q, int32_t coefficient) {
  if (coefficient < -2048) coefficient = -2048;
  if (coefficient > 2047) coefficient = 2047;
  return QuantRow(q)[coefficient + 2048];
}
inline int32_t Dequantise(int q, int32_t level) {
  if (level < -1024) level = -1024;
  if (level > 1023) level = 1023;
  return DequantRow(q)[level + 1024];
}

// Both are idempotent and safe to call from several threads.
void BuildQuantTable();
void BuildDequantTable();

}  // namespace vxm
