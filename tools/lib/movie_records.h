// Primitive records of the movie format as the builder writes them: RECT,
// MATRIX, colour transforms, RGB/RGBA and SoundInfo. A field size of -1 is
// computed from the values; any other size is written as given (values are
// cut to it), which makes deliberately malformed records.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/lib/movie_bytes.h"

namespace vxm::tools {

struct RectRecord {
  int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  int bits = -1;
};

struct MatrixRecord {
  bool hasScale = false;
  int32_t scaleX = 0x10000, scaleY = 0x10000;  // 16.16
  bool hasRotate = false;
  int32_t rotateSkew0 = 0, rotateSkew1 = 0;  // 16.16
  int32_t translateX = 0, translateY = 0;    // twips
  int scaleBits = -1, rotateBits = -1, translateBits = -1;

  static MatrixRecord Translate(int32_t tx, int32_t ty);
  static MatrixRecord ScaleTranslate(int32_t sx, int32_t sy, int32_t tx, int32_t ty);
};

struct ColorTransformRecord {
  bool hasMultipliers = false, hasAdditions = false;
  // Red, green, blue, alpha; multipliers in 8.8 (256 = 1.0).
  int32_t multipliers[4] = {256, 256, 256, 256};
  int32_t additions[4] = {0, 0, 0, 0};
  int bits = -1;
};

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct EnvelopePoint {
  uint32_t position = 0;
  uint16_t left = 0, right = 0;
};

struct SoundInfoRecord {
  uint8_t syncFlags = 0;  // bits 7..4 of the flag byte, given as 0..15
  std::optional<uint32_t> inPoint, outPoint;
  std::optional<uint16_t> loops;
  std::optional<std::vector<EnvelopePoint>> envelope;
};

void WriteRect(ByteWriter& w, const RectRecord& rect);
void WriteMatrix(ByteWriter& w, const MatrixRecord& matrix);
void WriteColorTransform(ByteWriter& w, const ColorTransformRecord& ct, bool withAlpha);
void WriteRgb(ByteWriter& w, Rgba color);
void WriteRgba(ByteWriter& w, Rgba color);
void WriteColor(ByteWriter& w, Rgba color, bool withAlpha);
void WriteSoundInfo(ByteWriter& w, const SoundInfoRecord& info);

}  // namespace vxm::tools
