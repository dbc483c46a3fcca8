// A glyph's adaptively sampled signed distance field: one position-
// independent little-endian block holding a quadtree over the unit square
// whose leaves keep 16-bit distance samples, and its evaluation at a point.
// Distances are in field units, positive inside the glyph.
#pragma once

#include <cstdint>

namespace vxm {

constexpr uint32_t kFieldTag = 0x41444631;  // "1FDA"
constexpr uint32_t kFieldHeaderSize = 72;   // the root node word follows
constexpr uint32_t kFieldMaxSize = 0xFFFFFF;
constexpr uint32_t kFieldLeafBase = 0x1000000;  // node words from here are leaves

// Byte offsets of the header words.
enum FieldHeaderOffset : uint32_t {
  kFieldTagAt = 0,
  kFieldSizeAt = 4,
  kFieldRootAt = 8,
  kFieldCellCountAt = 12,
  kFieldGlyphAt = 16,
  kFieldScaleAt = 20,
  kFieldEmAt = 24,
  kFieldXOffsetAt = 28,
  kFieldYOffsetAt = 32,
  kFieldBoundsAt = 36,  // x min, y min, x max, y max
  kFieldReservedAt = 52,
};

// Leaf cell types (bits 24-31 of a leaf word).
constexpr uint32_t kCellPlain = 1;
constexpr uint32_t kCellTwoField = 2;
constexpr uint32_t kCellCornerInside = 3;
constexpr uint32_t kCellCornerOutside = 4;

constexpr float kSampleScale = 32768.0f;
constexpr float kTangentScale = 16384.0f;

// The header of a field, read out of its block.
struct FieldHeader {
  uint32_t size;
  uint32_t cellCount;
  uint32_t glyphCode;
  float scale;  // field units per outline unit
  float em;     // em square in field units
  float xOffset, yOffset;
  float xMin, yMin, xMax, yMax;
};

// Little-endian reads and writes inside a block.
uint32_t ReadFieldWord(const uint8_t* block, uint32_t offset);
float ReadFieldFloat(const uint8_t* block, uint32_t offset);
int16_t ReadFieldSample(const uint8_t* block, uint32_t offset);
void WriteFieldWord(uint8_t* block, uint32_t offset, uint32_t value);
void WriteFieldFloat(uint8_t* block, uint32_t offset, float value);
void WriteFieldSample(uint8_t* block, uint32_t offset, int16_t value);

// The header of a field block; false for null or a block without the tag.
bool ReadFieldHeader(const void* field, FieldHeader* header);

// Biquadratic Lagrange reconstruction of 9 samples (x fastest) at (u, v)
// in [0, 1] x [0, 1].
float EvaluateCell(const float samples[9], float u, float v);

// The signed distance at (x, y) in the unit square; -1 for a cell of an
// unknown type. The block must be one BuildDistanceField made.
float EvaluateField(uint32_t handle, const void* field, float x, float y);

}  // namespace vxm
