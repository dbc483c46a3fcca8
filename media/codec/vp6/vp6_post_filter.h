// Post-processing of decoded VP6 frames for display: a light loop filter on
// every block edge (level 1), deblocking (level 2), and deblocking followed
// by deringing (levels 3 and 4). The decoded frame is only read; the filters
// write a separate output frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/codec/vp6/vp6_frame_buffer.h"

namespace vxm {

extern const uint8_t kVp6PostFilterLimits[64];
extern const uint8_t kVp6DeblockQuantThresholds[64];
extern const uint8_t kVp6DeringLimits[64];
extern const int8_t kVp6DeringSharpen[64];

struct Vp6PostState {
  int level = 0;
  int quantizer = 0;  // 0..63
  int32_t* activity = nullptr;  // one counter per 8x8 block: Y, then U, then V
  size_t activityCount = 0;
  int32_t bounding[512] = {};
  const int32_t* boundCentre = bounding + 256;

  // Counters for a luma size; false without memory.
  bool Allocate(int lumaWidth, int lumaHeight);
  void Free();
};

// Bound(x, t) for x = -256..255 into `table512`; returns its centre.
const int32_t* BuildBoundingTable(int32_t* table512, int threshold);
// `p`: two samples left of the edge in the top line.
void PostLoopFilterVerticalEdge(uint8_t* p, ptrdiff_t stride, const int32_t* bound);
// `p`: the first sample below the edge in the leftmost column.
void PostLoopFilterHorizontalEdge(uint8_t* p, ptrdiff_t stride, const int32_t* bound);
// One band: the horizontal edge at `src`/`dst` (its first row) and the
// vertical edges of the band above it; `activity` indexes the band above.
void DeblockBand(Vp6PostState* state, const uint8_t* src, uint8_t* dst, ptrdiff_t stride,
                    int blockColumns, int activity, const uint8_t* qTable);
// In place when src == dst: each row's results are stored together.
void DeringBlockStrong(const uint8_t* src, uint8_t* dst, ptrdiff_t stride, int quantizer);
void DeringBlockWeak(const uint8_t* src, uint8_t* dst, ptrdiff_t stride, int quantizer);

// Frame filters; the state's level and quantiser are set by the caller.
void LoopFilterFrame(Vp6PostState* state, const Vp6FrameBuffer& src, Vp6FrameBuffer& out,
                        bool lumaOnly);
void DeblockFrame(Vp6PostState* state, const Vp6FrameBuffer& src, Vp6FrameBuffer& out,
                     bool lumaOnly);
void DeringFrame(Vp6PostState* state, const Vp6FrameBuffer& src, Vp6FrameBuffer& out,
                    bool lumaOnly);
// The whole step of a level: 0 nothing, 1 loop filter, 2 deblock, 3 and 4
// deblock, border extension, deringing in place.
void Vp6PostProcess(Vp6PostState* state, const Vp6FrameBuffer& src, Vp6FrameBuffer& out,
                    bool lumaOnly);

}  // namespace vxm
