// LayerStack: the blend layers that enclose the object being drawn (at most
// 24), with their layer numbers, modes and colour transforms, and the
// compositors that resolve them per span chunk or per pixel.
#pragma once

#include <cstdint>

#include "render/raster/blend_modes.h"
#include "render/raster/color_transform.h"
#include "render/raster/raster_types.h"

namespace vxm {

// A level's transform and its lookup table, built on first use.
struct LevelTransform {
  SColorTransform transform;
  ChannelTable* table;
};

struct LayerStack {
  static constexpr int kMaxLevels = 24;
  static constexpr uint8_t kFromLevelUp = 0x80;

  uint8_t count;
  uint8_t currentLevel;
  uint16_t layerNumbers[kMaxLevels];
  uint8_t modes[kMaxLevels];
  LevelTransform* transforms[kMaxLevels];

  // An empty stack with no records (for fresh storage).
  void Clear();
  // Pushes a level with no transform; false when 24 levels are held.
  bool Push(uint8_t mode, uint16_t layerNumber = 0);
  void ResetBuffers();
  void FreeBuffers();
  void FreeEntry(int level);
  void SetIdentityEntry(int level);
  void SetTransform(int level, const SColorTransform* transform);
  void CopyFrom(const LayerStack& other);
  bool EnsureTable(int level);
  // The table of the current level, or with kFromLevelUp and a cursor the
  // next level at or above current + cursor that has one.
  const ChannelTable* NextTable(int* cursor);
};

// The layer compositors: entries of the visible stack (topmost first) are
// taken from the bottom (count - 1) upward; level is -1 for the outermost
// call. They return how many entries remain.
int CompositeLayersSpan(FillRecord** stack, int count, int x1, int x2, LaneColor* buffer, int level);
int CompositeLayersPixel(FillRecord** stack, int count, int x, uint32_t key, LaneColor* colour, int level);

// Passes a colour through the fill's layer tables from its current level up.
void ApplyLayerTables(FillRecord* fill, LaneColor* colours, int n);

}  // namespace vxm
