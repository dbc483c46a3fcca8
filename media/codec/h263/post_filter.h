// Deblocking post-filter of decoded H.263-style pictures: the block-edge
// filter with a strength by quantiser, split across the caller and one
// persistent worker thread on machines with more than one processor.
//
// All horizontal edges come before any vertical edge, but a row's vertical
// edges read only that row, and each edge touches only the four rows (or
// columns) around it: so the filter goes down the picture once, eight rows
// at a time, copying a row just before its first use, filtering the
// horizontal edges the rows need and then the rows' vertical edges, with
// results equal to filtering the two directions whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/codec/h263/h263_decoder.h"

namespace vxm {

// Strength by quantiser 0..31.
extern const uint8_t kPostFilterStrength[32];

// One position across an edge (B and C touch it); divisions truncate.
void FilterEdgeSamples(int strength, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d);
// Eight positions `step` samples apart along an edge; divisions by 8 and 4
// and the halving of |d1| round towards minus infinity (the grouped form
// every build uses).
void FilterEdgeGroup(int strength, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d,
                     ptrdiff_t step);
// The same for step 1, eight lanes at once; equal to FilterEdgeGroup.
void FilterEdgeGroupSse2(int strength, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d);

struct H263DecoderKernels;

// Filters `source` into `destination` (rows copied first when they differ)
// with the edge filters of `kernels` (null: the table of the vector-form
// setting below).
void PostFilterFrame(const H263Frame& source, const H263Frame& destination, int lumaStride,
                     int chromaStride, int alignedWidth, int alignedHeight,
                     const int32_t* quantisers, int macroblockCount,
                     const H263DecoderKernels* kernels = nullptr);
// The definition the filter keeps to: the frame copied whole, then every
// horizontal edge, then every vertical one, plain and on the calling thread.
void PostFilterFrameInTwoPasses(const H263Frame& source, const H263Frame& destination,
                                int lumaStride, int chromaStride, int alignedWidth,
                                int alignedHeight, const int32_t* quantisers, int macroblockCount);

// The processor count the filter splits by (asked of the system on first use).
// Tests set it to compare single and split runs.
void SetPostFilterProcessorCount(int count);
// Whether calls without a kernel table use the selected kernels (1) or the
// plain ones (0); -1: the selected ones from the next frame.
void SetPostFilterVectorForm(int useVector);
// Stops and joins the worker thread if one runs; a later split starts a new one.
void ShutdownPostFilterWorker();

// Worker side (post_filter_worker.cpp): runs job(0, workerEnd) on the worker
// while the caller runs job(workerEnd, callerEnd), and returns once both are
// done. Runs everything on the caller when the worker cannot be started.
struct PostFilterJob {
  void (*function)(const PostFilterJob& job, int first, int end);
  const H263Frame* frame;  // the destination
  int lumaStride, chromaStride;
  int alignedWidth, alignedHeight;
  const int32_t* quantisers;
  int columns, rows;
  const H263Frame* source;
  const H263DecoderKernels* kernels;
};
void RunSplitJob(const PostFilterJob& job, int workerEnd, int callerEnd);

}  // namespace vxm
