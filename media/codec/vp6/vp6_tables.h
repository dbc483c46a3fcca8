// The constant tables of the VP6 bitstream: quantiser steps, the defaults
// and update probabilities of the coefficient, mode and vector models, and
// the mode presets.
#pragma once

#include <cstdint>

namespace vxm {

extern const uint8_t kVp6AcQuant[64];
extern const uint8_t kVp6DcQuant[64];

extern const uint8_t kVp6DefaultReorder[64];
extern const uint8_t kVp6DcUpdateProbs[2][11];
extern const uint8_t kVp6ReorderUpdateProbs[64];
extern const uint8_t kVp6RunUpdateProbs[2][14];
extern const uint8_t kVp6AcUpdateProbs[3][2][6][11];
extern const uint8_t kVp6DefaultRunProbs[2][14];
// (a, b) of the DC context probabilities by node 0..4 and context 0..2.
extern const int16_t kVp6DcContextWeights[5][3][2];
// Band of each scan position 1..64 (entry 0 unused): bool and Huffman coding.
extern const uint8_t kVp6BoolBands[65];
extern const uint8_t kVp6HuffmanBands[65];

// Token values: base and extra-bit probabilities of CAT1..CAT6.
extern const uint16_t kVp6CategoryBase[6];
extern const uint8_t kVp6CategoryBits[6];
extern const uint8_t kVp6CategoryProbs[6][11];

// Pairs (same weight, new weight) for modes 0..9.
extern const uint8_t kVp6DefaultModeStats[3][10][2];
extern const uint8_t kVp6ModePresets[3][16][10][2];

extern const uint8_t kVp6VectorUpdateProbs[2][17];
extern const uint8_t kVp6DefaultVectorSign[2];
extern const uint8_t kVp6DefaultVectorLong[2];
extern const uint8_t kVp6DefaultVectorShort[2][7];
extern const uint8_t kVp6DefaultVectorLongBits[2][8];

// Reference frame of each macroblock mode: 0 none (intra), 1 previous, 2 golden.
extern const uint8_t kVp6ModeReference[10];

}  // namespace vxm
