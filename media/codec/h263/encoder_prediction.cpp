/*
 * Builds the motion-compensated prediction of a macroblock and codes 8x8 blocks with or without
 * it. PrepareReference has to run on a reference frame first: it fills the borders and precomputes
 * the luma half-sample phases that both macroblock predictors copy from. Chroma is interpolated on
 * the fly instead, with a vector derived from the luma vectors. CodeInterBlock expects the
 * prediction already in its reconstruction buffer and turns it into the decoded block in place,
 * while CodeIntraBlock works from the source alone.
 */
#include "media/codec/h263/encoder_prediction.h"

#include <cstring>

#include "media/codec/dct.h"
#include "media/codec/pixel_kernels.h"
#include "media/codec/h263/quant_tables.h"

namespace vxm {

namespace {

// Rows are copied outward first, then the side fills run over the border rows too, so each corner
// takes the value of the nearest corner sample. `stride` has to be at least width + 2 * border, or
// the side fills would run into neighbouring rows.
void ExtendBorders(uint8_t* plane, int width, int height, ptrdiff_t stride, int border) {
  for (int r = 1; r <= border; ++r) {
    std::memcpy(plane - r * stride, plane, width);
    std::memcpy(plane + (height - 1 + r) * stride, plane + (height - 1) * stride, width);
  }
  for (int r = -border; r < height + border; ++r) {
    uint8_t* row = plane + r * stride;
    std::memset(row - border, row[0], border);
    std::memset(row + width, row[width - 1], border);
  }
}

// Copies a size x size block from the reference chroma plane with the
// half-sample kernel of the chroma vector (cx, cy).
void PredictChroma(const uint8_t* reference, uint8_t* current, ptrdiff_t stride, int x, int y,
                   int cx, int cy) {
  // Vectors count half samples: the arithmetic shift floors to the whole-sample part and the low
  // bit adds the half. For cx = -3 that is -2 and 1, which together mean -1.5.
  const uint8_t* src = reference + (y + (cy >> 1)) * stride + x + (cx >> 1);
  uint8_t* dst = current + y * stride + x;
  if (cx & 1)
    (cy & 1) ? AverageBlock8HV(dst, stride, src) : AverageBlock8H(dst, stride, src);
  else
    (cy & 1) ? AverageBlock8V(dst, stride, src) : CopyBlock8(dst, stride, src);
}

void CopyLuma(const EncoderFrame& reference, const EncoderFrameLayout& layout, int size, int x,
              int y, int vx, int vy, uint8_t* current) {
  const ptrdiff_t stride = layout.lumaStride;
  // No interpolation happens here, because the low bits of the vector pick a phase that
  // PrepareReference has already computed. A block may start outside the picture as long as it
  // stays within the border.
  const uint8_t* src = reference.LumaPhase(layout, (vy & 1) * 2 + (vx & 1)) +
                       (y + (vy >> 1)) * stride + x + (vx >> 1);
  uint8_t* dst = current + y * stride + x;
  for (int r = 0; r < size; ++r) std::memcpy(dst + r * stride, src + r * stride, size);
}

void PredictChromaPair(const EncoderFrame& reference, const EncoderFrameLayout& layout, int x,
                       int y, int cx, int cy, const EncoderFrame& current) {
  for (int p = 1; p < 3; ++p)
    PredictChroma(reference.planes[p], current.planes[p], layout.chromaStride, x / 2, y / 2, cx,
                  cy);
}

}  // namespace

void PrepareReference(const EncoderFrameLayout& layout, const EncoderFrame& reference) {
  // Borders come first because the interpolation below covers the whole buffer, border included.
  // In the other order, vectors pointing outside the picture would read phases made from old
  // border samples.
  ExtendBorders(reference.planes[0], layout.width, layout.height, layout.lumaStride, layout.border);
  for (int p = 1; p < 3; ++p)
    ExtendBorders(reference.planes[p], layout.chromaWidth, layout.chromaHeight, layout.chromaStride,
                  layout.chromaBorder);
  const ptrdiff_t stride = layout.lumaStride;
  const int rows = layout.lumaRows, columns = layout.lumaStride;
  const uint8_t* base = reference.buffers[0];
  // The phases follow the whole-sample plane in the order horizontal, vertical, both, matching the
  // index (vy & 1) * 2 + (vx & 1) that CopyLuma asks for.
  uint8_t* h = reference.buffers[0] + layout.lumaPlaneSize;
  uint8_t* v = h + layout.lumaPlaneSize;
  uint8_t* hv = v + layout.lumaPlaneSize;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* a = base + r * stride;
    for (int c = 0; c < columns; ++c) {
      const bool lastRow = r == rows - 1, lastColumn = c == columns - 1;
      // The last column has no right neighbour and the last row none below, so the phases that
      // need them leave those samples unwritten. Halves round up: 10 and 11 give 11.
      if (!lastColumn) h[r * stride + c] = static_cast<uint8_t>((a[c] + a[c + 1] + 1) >> 1);
      if (!lastRow) v[r * stride + c] = static_cast<uint8_t>((a[c] + a[c + stride] + 1) >> 1);
      if (!lastRow && !lastColumn)
        hv[r * stride + c] =
            static_cast<uint8_t>((a[c] + a[c + 1] + a[c + stride] + a[c + stride + 1] + 2) >> 2);
    }
  }
}

// Chroma has half the luma resolution, so the vector is halved, and a result between two
// half-sample positions is moved to the odd one. 4 gives 2, while 5, 6 and 7 all give 3; working
// on the magnitude makes -6 give -3.
int ChromaVectorFromLuma(int v) {
  if (v == 0) return 0;
  if (v % 4 == 0) return v / 2;
  int magnitude = ((v < 0 ? -v : v) / 2) | 1;
  return v < 0 ? -magnitude : magnitude;
}

// The sum of four half-sample luma components counts sixteenths of a chroma sample, so each full
// 16 adds two half samples and the table rounds the rest. 21 gives 1 + 2 = 3. Four equal
// components of 5 sum to 20 and also give 3, as ChromaVectorFromLuma(5) does.
int ChromaVectorFromSum(int s) {
  static const int kT[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
  int magnitude = s < 0 ? -s : s;
  int c = kT[magnitude % 16] + 2 * (magnitude / 16);
  return s < 0 ? -c : c;
}

int PredictMacroblock16(const EncoderFrame& reference, const EncoderFrameLayout& layout,
                        const MotionRecord* motion, int index, int x, int y,
                        const EncoderFrame& current) {
  const int vx = motion[index].v[0][0], vy = motion[index].v[0][1];
  CopyLuma(reference, layout, 16, x, y, vx, vy, current.planes[0]);
  PredictChromaPair(reference, layout, x, y, ChromaVectorFromLuma(vx), ChromaVectorFromLuma(vy),
                    current);
  return 0;
}

int PredictMacroblock4V(const EncoderFrame& reference, const EncoderFrameLayout& layout,
                        const MotionRecord* motion, int index, int x, int y,
                        const EncoderFrame& current) {
  int sx = 0, sy = 0;
  for (int b = 0; b < 4; ++b) {
    // Element 0 is the vector of the whole macroblock, so the four blocks use elements 1 to 4 in
    // raster order.
    const int vx = motion[index].v[b + 1][0], vy = motion[index].v[b + 1][1];
    CopyLuma(reference, layout, 8, x + (b & 1) * 8, y + (b >> 1) * 8, vx, vy, current.planes[0]);
    sx += vx;
    sy += vy;
  }
  PredictChromaPair(reference, layout, x, y, ChromaVectorFromSum(sx), ChromaVectorFromSum(sy),
                    current);
  return 0;
}

int CodeIntraBlock(const uint8_t* source, ptrdiff_t sourceStride, uint8_t* reconstruction,
                   ptrdiff_t reconstructionStride, int quantiser, int32_t* levels) {
  alignas(16) int16_t samples[64];
  alignas(16) int32_t f[64];
  LoadBlock(source, sourceStride, samples);
  ForwardDct(samples, f);
  int dc = (f[0] + 4) >> 3;
  // The DC level stays within 1..254, so f[0] = 2040 gives 255 and is stored as 254.
  // WriteMacroblockBlocks depends on this, as it sends 255 in place of 128.
  levels[0] = dc < 1 ? 1 : dc > 254 ? 254 : dc;
  int32_t sum = 0;
  for (int i = 1; i < 64; ++i) {
    levels[i] = Quantise(quantiser, f[i]);
    // An OR is zero only when all levels are zero; adding would let 3 and -3 cancel.
    sum |= levels[i];
  }
  // With DC alone the block is flat, so it is filled with the level and the inverse transform is
  // skipped. The 0 returned speaks for the AC levels only: levels[0] still has to be sent.
  if (sum == 0) {
    for (int r = 0; r < 8; ++r)
      std::memset(reconstruction + r * reconstructionStride, levels[0], 8);
    return 0;
  }
  f[0] = levels[0] * 8;
  for (int i = 1; i < 64; ++i) f[i] = Dequantise(quantiser, levels[i]);
  alignas(16) int16_t out[64];
  InverseDct8x8(f, out);
  StoreClampBlock(out, reconstruction, reconstructionStride);
  return 1;
}

int CodeInterBlock(const uint8_t* source, ptrdiff_t sourceStride, uint8_t* reconstruction,
                   ptrdiff_t reconstructionStride, int quantiser, int32_t* levels) {
  alignas(16) int16_t residual[64];
  alignas(16) int32_t f[64];
  SubtractBlock(source, sourceStride, reconstruction, reconstructionStride, residual);
  ForwardDct(residual, f);
  int32_t any = 0;
  // Coefficient 0 goes through the quantiser like the others here and counts towards the result,
  // unlike the intra DC.
  for (int i = 0; i < 64; ++i) {
    levels[i] = Quantise(quantiser, f[i]);
    any |= levels[i];
  }
  // The prediction already in `reconstruction` serves as the decoded block, so nothing needs
  // writing.
  if (any == 0) return 0;
  for (int i = 0; i < 64; ++i) f[i] = Dequantise(quantiser, levels[i]);
  alignas(16) int16_t out[64];
  InverseDct8x8(f, out);
  AddClampBlock(out, reconstruction, reconstructionStride);
  return 1;
}

}  // namespace vxm
