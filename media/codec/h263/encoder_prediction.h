// Reference preparation, motion-compensated prediction and the coding of 8x8
// blocks (transform, quantisation and reconstruction) of the H.263-style encoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/codec/h263/encoder_frame.h"

namespace vxm {

// Border replication of the three planes and the three half-sample phases.
void PrepareReference(const EncoderFrameLayout& layout, const EncoderFrame& reference);

// Chroma vector component of a one-vector macroblock's luma component, and of
// the sum of a four-vector macroblock's block components.
int ChromaVectorFromLuma(int v);
int ChromaVectorFromSum(int s);

// Write the prediction of macroblock `index` at (x, y) into `current`.
int PredictMacroblock16(const EncoderFrame& reference, const EncoderFrameLayout& layout,
                        const MotionRecord* motion, int index, int x, int y,
                        const EncoderFrame& current);
int PredictMacroblock4V(const EncoderFrame& reference, const EncoderFrameLayout& layout,
                        const MotionRecord* motion, int index, int x, int y,
                        const EncoderFrame& current);

// Quantised levels in natural order (intra: element 0 is the DC level) and the
// reconstruction written in place; the result is the pattern bit (1 when the
// block has levels to send, intra: AC levels).
int CodeIntraBlock(const uint8_t* source, ptrdiff_t sourceStride, uint8_t* reconstruction,
                   ptrdiff_t reconstructionStride, int quantiser, int32_t* levels);
// `reconstruction` holds the prediction on entry.
int CodeInterBlock(const uint8_t* source, ptrdiff_t sourceStride, uint8_t* reconstruction,
                   ptrdiff_t reconstructionStride, int quantiser, int32_t* levels);

}  // namespace vxm
