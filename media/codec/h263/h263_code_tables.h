// The code tables of the H.263-style bitstream (equal to ITU-T H.263 tables
// 7, 8, 13, 14 and 16) as 16-bit source lists, with the TCOEF run and level
// of each symbol, the zigzag scan and the DQUANT steps.
#pragma once

#include <cstdint>

namespace vxm {

// Source list: count N, first symbol S, then N pairs (length, code).
extern const int16_t kIntraMcbpcSource[];  // 0..7, 8 stuffing
extern const int16_t kInterMcbpcSource[];  // 4 x type + CBPC, 20 stuffing
extern const int16_t kCbpySource[];        // intra form of the pattern
extern const int16_t kMvdSource[];         // -32..31 half samples
extern const int16_t kTcoefSource[];       // 0..57 LAST 0, 58..101 LAST 1, 102 escape

constexpr int kIntraMcbpcStuffing = 8;
constexpr int kInterMcbpcStuffing = 20;
constexpr int kTcoefLastOneFirst = 58;
constexpr int kTcoefEscape = 102;

extern const uint8_t kTcoefRun[102];
extern const uint8_t kTcoefLevel[102];
// Scan position to raster index.
extern const uint8_t kZigzag[64];
// DQUANT code 0..3 to the quantiser change.
extern const int8_t kDquantDelta[4];

}  // namespace vxm
