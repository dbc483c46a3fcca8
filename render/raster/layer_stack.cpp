/*
 * Keeps an owned colour transform per blend level and builds its lookup table when EnsureTable
 * first needs it. A null entry means the level has no transform. Clear and ResetBuffers drop the
 * pointers without freeing them, so they suit fresh or borrowed storage; FreeBuffers is what
 * releases records.
 */
#include "render/raster/layer_stack.h"

#include <cstring>

#include "render/raster/raster_memory.h"

namespace vxm {

void LayerStack::Clear() {
  count = 0;
  currentLevel = 0;
  std::memset(layerNumbers, 0, sizeof layerNumbers);
  std::memset(modes, 0, sizeof modes);
  for (auto& t : transforms) t = nullptr;
}

bool LayerStack::Push(uint8_t mode, uint16_t layerNumber) {
  if (count >= kMaxLevels) return false;
  layerNumbers[count] = layerNumber;
  modes[count] = mode;
  transforms[count] = nullptr;
  ++count;
  return true;
}

void LayerStack::ResetBuffers() {
  for (int i = 0; i < count; ++i) transforms[i] = nullptr;
}

void LayerStack::FreeEntry(int level) {
  LevelTransform* t = transforms[level];
  if (!t) return;
  RasterFree(t->table);
  RasterFree(t);
  transforms[level] = nullptr;
}

void LayerStack::FreeBuffers() {
  for (int i = 0; i < count; ++i) FreeEntry(i);
}

void LayerStack::SetIdentityEntry(int level) {
  LevelTransform*& t = transforms[level];
  if (!t) {
    t = static_cast<LevelTransform*>(RasterAlloc(sizeof(LevelTransform)));
    if (!t) return;
    t->table = nullptr;
  }
  t->transform.SetIdentity();
}

// Null removes the level's transform. When allocation fails the entry stays null and the level has
// no transform.
void LayerStack::SetTransform(int level, const SColorTransform* transform) {
  if (!transform) {
    FreeEntry(level);
    return;
  }
  SetIdentityEntry(level);
  if (transforms[level]) {
    // The old table was built from the old transform, so it goes and EnsureTable builds a new one.
    RasterFree(transforms[level]->table);
    transforms[level]->table = nullptr;
    transforms[level]->transform = *transform;
  }
}

void LayerStack::CopyFrom(const LayerStack& other) {
  if (other.count == 0) {
    count = 0;
    return;
  }
  for (int i = other.count; i < count; ++i) FreeEntry(i);
  // Entries above the old count may be stale, and SetTransform would take them for live records.
  for (int i = count; i < other.count; ++i) transforms[i] = nullptr;
  count = other.count;
  currentLevel = other.currentLevel;
  std::memcpy(layerNumbers, other.layerNumbers, sizeof layerNumbers);
  std::memcpy(modes, other.modes, sizeof modes);
  for (int i = 0; i < count; ++i) {
    // Copies the transform but not its table, so the two stacks never share memory.
    if (other.transforms[i]) SetTransform(i, &other.transforms[i]->transform);
    else FreeEntry(i);
  }
}

bool LayerStack::EnsureTable(int level) {
  LevelTransform* t = transforms[level];
  // A transform with no flags counts as none.
  if (!t || t->transform.flags == 0) return false;
  if (t->table) return true;
  t->table = static_cast<ChannelTable*>(RasterAlloc(sizeof(ChannelTable)));
  // Without its table the level is composited without its transform.
  if (!t->table) return false;
  *t->table = ChannelTable{};
  BuildTransformTable(t->transform, t->table, true);
  return true;
}

const ChannelTable* LayerStack::NextTable(int* cursor) {
  int level = currentLevel & 0x7F;
  if (!(currentLevel & kFromLevelUp) || !cursor) {
    return level < count && EnsureTable(level) ? transforms[level]->table : nullptr;
  }
  // The cursor is an offset from the current level. With tables at levels 2 and 4 and current
  // level 2, the calls return level 2 (cursor 1), then level 4 (cursor 3), then null.
  for (int i = level + *cursor; i < count; ++i) {
    if (EnsureTable(i)) {
      *cursor = i - level + 1;
      return transforms[i]->table;
    }
  }
  *cursor = count;
  return nullptr;
}

}  // namespace vxm
