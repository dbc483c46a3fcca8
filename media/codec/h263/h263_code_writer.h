// Writing of the H.263-style bitstream: picture header, macroblock headers,
// motion vector differences and coefficient events with this format's escape.
#pragma once

#include <cstdint>

#include "media/codec/h263/encoder_frame.h"

namespace vxm {

struct BitBuffer;

enum H263EncodeResult : int {
  kEncodeOk = 0,
  kEncodeNoMemory = 1,
  kEncodeNoRoom = 2,
  kEncodeBadSymbol = 13,
  kEncodeBadType = 44,
  kEncodeBadQuantChange = 47,
  kEncodeBadVector = 48,
  kEncodeNoEncoder = 49,
};

// Run/level to TCOEF symbol + 1 (0: no code), rebuilt idempotently.
void BuildRunLevelIndex();
// TCOEF symbol of (last, run, |level|), or -1 when it has no code.
int TcoefSymbol(int last, int run, int level);

void WritePictureHeader(const H263PictureInfo& info, BitBuffer* buffer, int quantiser);
// 0 or 47.
int WriteMacroblockHeader(int cod, int pattern, bool interPicture, int type, BitBuffer* buffer,
                          int quantiserChange);
// 0 or 48.
int WriteMotionVectors(const MotionRecord* motion, bool fourVectors, int index, int columns,
                       bool firstRow, BitBuffer* buffer);
// Levels of six blocks, 64 each in natural order; 0 or 44.
int WriteMacroblockBlocks(int pattern, const int32_t (*levels)[64], int type, BitBuffer* buffer);

}  // namespace vxm
