// Reading a distance-field block and reconstructing the distance at a point:
// a pointer-free descent of the quadtree to the leaf, then the leaf's
// biquadratic patch (or the pair of patches of a two-field or corner cell).
#include "text/antialias/distance_field.h"

#include <cmath>
#include <cstring>

namespace vxm {
namespace {

constexpr float kSampleUnit = 1.0f / kSampleScale;
constexpr float kTangentUnit = 1.0f / kTangentScale;
// Deeper than any field this system builds; a guard against a bad block.
constexpr int kMaxDescent = 24;

void ReadSamples(const uint8_t* data, float out[9]) {
  for (int i = 0; i < 9; ++i) out[i] = static_cast<float>(ReadFieldSample(data, 2 * i)) * kSampleUnit;
}

// Compares magnitudes but returns the signed value, so the inside or outside answer of the nearer
// patch survives. On a tie the second wins.
float SmallerMagnitude(float first, float second) {
  return std::fabs(first) < std::fabs(second) ? first : second;
}

}  // namespace

// Assembled byte by byte, so the offset needs no alignment and the result is the same on any host.
uint32_t ReadFieldWord(const uint8_t* block, uint32_t offset) {
  const uint8_t* p = block + offset;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

float ReadFieldFloat(const uint8_t* block, uint32_t offset) {
  const uint32_t bits = ReadFieldWord(block, offset);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int16_t ReadFieldSample(const uint8_t* block, uint32_t offset) {
  const uint8_t* p = block + offset;
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

void WriteFieldWord(uint8_t* block, uint32_t offset, uint32_t value) {
  uint8_t* p = block + offset;
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

void WriteFieldFloat(uint8_t* block, uint32_t offset, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteFieldWord(block, offset, bits);
}

void WriteFieldSample(uint8_t* block, uint32_t offset, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  block[offset] = static_cast<uint8_t>(bits);
  block[offset + 1] = static_cast<uint8_t>(bits >> 8);
}

// Only the tag is checked, and *header is left untouched on false. The size read here is not
// compared with the real length of the memory.
bool ReadFieldHeader(const void* field, FieldHeader* header) {
  if (field == nullptr) return false;
  const auto* b = static_cast<const uint8_t*>(field);
  if (ReadFieldWord(b, kFieldTagAt) != kFieldTag) return false;
  header->size = ReadFieldWord(b, kFieldSizeAt);
  header->cellCount = ReadFieldWord(b, kFieldCellCountAt);
  header->glyphCode = ReadFieldWord(b, kFieldGlyphAt);
  header->scale = ReadFieldFloat(b, kFieldScaleAt);
  header->em = ReadFieldFloat(b, kFieldEmAt);
  header->xOffset = ReadFieldFloat(b, kFieldXOffsetAt);
  header->yOffset = ReadFieldFloat(b, kFieldYOffsetAt);
  header->xMin = ReadFieldFloat(b, kFieldBoundsAt);
  header->yMin = ReadFieldFloat(b, kFieldBoundsAt + 4);
  header->xMax = ReadFieldFloat(b, kFieldBoundsAt + 8);
  header->yMax = ReadFieldFloat(b, kFieldBoundsAt + 12);
  return true;
}

float EvaluateCell(const float samples[9], float u, float v) {
  // Weights of the samples at 0, 0.5 and 1. At u = 0.25 they are 0.375, 0.75 and -0.125, which add
  // up to 1; at a sample position one weight is 1 and the others 0, so the patch passes through
  // its samples.
  const float lu[3] = {2.0f * (u - 0.5f) * (u - 1.0f), -4.0f * u * (u - 1.0f), 2.0f * u * (u - 0.5f)};
  const float lv[3] = {2.0f * (v - 0.5f) * (v - 1.0f), -4.0f * v * (v - 1.0f), 2.0f * v * (v - 0.5f)};
  float d = 0.0f;
  for (int j = 0; j < 3; ++j) {
    const float* row = samples + 3 * j;
    const float across = lu[0] * row[0] + lu[1] * row[1] + lu[2] * row[2];
    d += lv[j] * across;
  }
  return d;
}

float EvaluateField(uint32_t /*handle*/, const void* field, float x, float y) {
  const auto* block = static_cast<const uint8_t*>(field);
  const uint32_t size = ReadFieldWord(block, kFieldSizeAt);
  // The block must at least hold the root word. This also keeps size - 16 in the descent from
  // wrapping below zero.
  if (size < kFieldHeaderSize + 4) return -1.0f;
  uint32_t word = ReadFieldWord(block, kFieldHeaderSize);
  float x0 = 0.0f, y0 = 0.0f, side = 1.0f;
  for (int depth = 0; word < kFieldLeafBase; ++depth) {
    // A word below the leaf base is the offset of four child words, 16 bytes that must lie inside
    // the block. The depth limit ends a descent whose offsets form a loop.
    if (depth == kMaxDescent || word > size - 16) return -1.0f;
    const float half = side * 0.5f;
    const float mx = x0 + half, my = y0 + half;
    uint32_t child = 0;
    // Bit 0 picks the half with larger x, bit 1 the half with larger y. For (0.7, 0.2) the root
    // step takes child 1 and the origin becomes (0.5, 0). A point on the midline belongs to the
    // higher half, so each point reaches one leaf.
    if (x >= mx) child += 1, x0 = mx;
    if (y >= my) child += 2, y0 = my;
    side = half;
    word = ReadFieldWord(block, word + 4 * child);
  }
  const uint32_t type = word >> 24;
  const uint32_t at = word & 0xFFFFFF;
  // Nine 16-bit samples take 18 bytes and two sets take 36; a corner cell adds a point and two
  // directions, six more values, for 48. The size is tested by subtraction after at > size, so it
  // can't wrap.
  const uint32_t cellBytes = type == kCellPlain ? 18 : type == kCellTwoField ? 36 : 48;
  if (type < kCellPlain || type > kCellCornerOutside || at > size || size - at < cellBytes) return -1.0f;
  const uint8_t* data = block + at;
  const float u = (x - x0) / side, v = (y - y0) / side;
  float first[9];
  ReadSamples(data, first);
  if (type == kCellPlain) return EvaluateCell(first, u, v);
  float second[9];
  ReadSamples(data + 18, second);
  if (type == kCellTwoField) return SmallerMagnitude(EvaluateCell(first, u, v), EvaluateCell(second, u, v));

  // The corner lies in unit square coordinates, not cell coordinates, and the two directions use
  // their own, coarser scale.
  const float cx = static_cast<float>(ReadFieldSample(data, 36)) * kSampleUnit;
  const float cy = static_cast<float>(ReadFieldSample(data, 38)) * kSampleUnit;
  const float t1x = static_cast<float>(ReadFieldSample(data, 40)) * kTangentUnit;
  const float t1y = static_cast<float>(ReadFieldSample(data, 42)) * kTangentUnit;
  const float t2x = static_cast<float>(ReadFieldSample(data, 44)) * kTangentUnit;
  const float t2y = static_cast<float>(ReadFieldSample(data, 46)) * kTangentUnit;
  const float ex = (x - cx) / side, ey = (y - cy) / side;
  // Each test asks whether the point lies ahead of the corner along that direction, which decides
  // whether the matching patch applies. Dividing by side changes no sign.
  const bool a = t1x * ex + t1y * ey > 0.0f;
  const bool b = t2x * ex + t2y * ey > 0.0f;
  // Behind both directions the corner itself is the nearest point, so the distance is radial and
  // exact up to rounding, and the cell type supplies the sign.
  if (!a && !b) {
    const float d = std::sqrt(ex * ex + ey * ey) * side;
    return type == kCellCornerOutside ? -d : d;
  }
  if (!a) return EvaluateCell(second, u, v);
  if (!b) return EvaluateCell(first, u, v);
  return SmallerMagnitude(EvaluateCell(first, u, v), EvaluateCell(second, u, v));
}

}  // namespace vxm
