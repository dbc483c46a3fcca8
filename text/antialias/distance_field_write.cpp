// Serialising a finished quadtree: the header, the root word, the child
// blocks in visiting order and then every leaf's samples, 16-bit each.
#include <cmath>
#include <cstring>

#include "text/antialias/distance_field.h"
#include "text/antialias/distance_field_work.h"

namespace vxm {
namespace {

// trunc(value x scale), held inside the 16-bit range.
int16_t Quantise(float value, float scale) {
  const float scaled = std::trunc(value * scale);
  // The negated test also catches NaN, which fails every ordered comparison and so becomes -32768
  // instead of reaching the integer cast, where the result would be undefined.
  if (!(scaled > -32768.0f)) return -32768;
  if (scaled > 32767.0f) return 32767;
  return static_cast<int16_t>(scaled);
}

}  // namespace

void* WriteFieldBlock(const FieldWork& work, const GlyphOutline& outline, const FieldFrame& frame) {
  const uint64_t nodeWords = work.cellCount;
  // One 4-byte node word per cell, the root included, and 2 bytes per sample, summed in 64 bits so
  // that the limit test sees the true size. sampleWords must match what the loop below writes, 9,
  // 18 or 24 per leaf; a smaller count would let samples run past the block.
  const uint64_t size = kFieldHeaderSize + 4 * nodeWords + 2 * uint64_t{work.sampleWords};
  if (size > kFieldMaxSize) return nullptr;
  auto* block = static_cast<uint8_t*>(MemAlloc(size));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, size);
  WriteFieldWord(block, kFieldTagAt, kFieldTag);
  WriteFieldWord(block, kFieldSizeAt, static_cast<uint32_t>(size));
  WriteFieldWord(block, kFieldRootAt, kFieldHeaderSize);
  WriteFieldWord(block, kFieldCellCountAt, work.cellCount);
  WriteFieldWord(block, kFieldGlyphAt, outline.glyphCode);
  WriteFieldFloat(block, kFieldScaleAt, frame.scale);
  WriteFieldFloat(block, kFieldEmAt, frame.em);
  WriteFieldFloat(block, kFieldXOffsetAt, frame.xOffset);
  WriteFieldFloat(block, kFieldYOffsetAt, frame.yOffset);
  WriteFieldFloat(block, kFieldBoundsAt, frame.scale * outline.xMin + frame.xOffset);
  WriteFieldFloat(block, kFieldBoundsAt + 4, frame.scale * outline.yMin + frame.yOffset);
  WriteFieldFloat(block, kFieldBoundsAt + 8, frame.scale * outline.xMax + frame.xOffset);
  WriteFieldFloat(block, kFieldBoundsAt + 12, frame.scale * outline.yMax + frame.yOffset);
  for (uint32_t z = 0; z < 3; ++z) WriteFieldWord(block, kFieldReservedAt + 4 * z, outline.zones[z]);

  auto data = static_cast<uint32_t>(kFieldHeaderSize + 4 * nodeWords);
  for (uint32_t c = 0; c < work.cellCount; ++c) {
    const FieldCell& cell = work.cells[c];
    if (cell.type == 0) {
      // Skips the root word, then 16 bytes for each earlier block of four child words: block 2
      // starts 36 bytes after the header.
      WriteFieldWord(block, cell.wordAt, kFieldHeaderSize + 4 + 16 * cell.block);
      continue;
    }
    // The type takes the top byte and the sample offset the lower 24 bits: type 2 at offset 100
    // gives 0x02000064. A longer offset would change the type.
    WriteFieldWord(block, cell.wordAt, uint32_t{cell.type} << 24 | data);
    if (cell.type == kCellPlain) {
      for (uint32_t k = 0; k < 9; ++k) {
        // Row by row from the lower corner: k = 5 is column 2, row 1. The grid is read directly,
        // not through GridSample, so these points must already be computed.
        const uint32_t i = cell.i0 + (k % 3) * cell.spacing, j = cell.j0 + (k / 3) * cell.spacing;
        WriteFieldSample(block, data + 2 * k, Quantise(work.grid[GridIndex(work, i, j)], kSampleScale));
      }
      data += 18;
      continue;
    }
    const float* values = work.special + cell.special;
    for (uint32_t k = 0; k < 18; ++k) WriteFieldSample(block, data + 2 * k, Quantise(values[k], kSampleScale));
    data += 36;
    if (cell.type == kCellTwoField) continue;
    // Leaves that get here carry six more values after the 18, two in the sample scale and four in
    // the tangent scale, 48 bytes in all.
    WriteFieldSample(block, data, Quantise(values[18], kSampleScale));
    WriteFieldSample(block, data + 2, Quantise(values[19], kSampleScale));
    for (uint32_t k = 0; k < 4; ++k) WriteFieldSample(block, data + 4 + 2 * k, Quantise(values[20 + k], kTangentScale));
    data += 12;
  }
  return block;
}

}  // namespace vxm
