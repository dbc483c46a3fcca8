// Resolving blend layers per span chunk and per anti-aliased pixel, without
// off-screen surfaces.
#include <cstring>

#include "render/raster/fill_record.h"
#include "render/raster/layer_stack.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_tables.h"

namespace vxm {

namespace {

// First level from `from` upward whose mode is not normal (count when none).
inline int FirstBlendLevel(const LayerStack& s, int from) {
  int b = from;
  while (b < s.count && s.modes[b] == kBlendNormal) ++b;
  return b;
}

inline bool HasAlphaOrEraseFrom(const LayerStack& s, int b) {
  for (int i = b; i < s.count; ++i)
    if (s.modes[i] == kBlendAlpha || s.modes[i] == kBlendErase) return true;
  return false;
}

inline bool SameLayerAt(const FillRecord* f, const FillRecord* g, int b) {
  return g->layers && f->layers->count > b && g->layers->count > b &&
         f->layers->layerNumbers[b] == g->layers->layerNumbers[b];
}

inline bool DroppedForAlpha(const FillRecord* f, int b, int level) {
  return level < 0 && b < f->layers->count && HasAlphaOrEraseFrom(*f->layers, b) && f->context &&
         !f->context->targetHasAlpha;
}

// Resolves the group of fills on top of the stack that share the bottom
// fill's layer at level (0 for a negative level): each fill is dropped (an
// alpha or erase level drawn into a target without alpha), nested as a group
// of its own where it shares its next blend level with the fill below
// (nest(layers, blendLevel, mode, count) answers the count left), or drawn
// with its mode (draw(fill, layers, blendLevel, mode)). Answers the count of
// fills left below the group.
template <typename Nest, typename Draw>
inline int CompositeGroup(FillRecord** stack, int count, int level, Nest nest, Draw draw) {
  const int lvl = level < 0 ? 0 : level;
  FillRecord* bottom = stack[count - 1];
  if (!bottom->layers || bottom->layers->count <= lvl) return count;
  const uint16_t number = bottom->layers->layerNumbers[lvl];
  while (count > 0) {
    FillRecord* f = stack[count - 1];
    LayerStack* s = f->layers;
    if (!s || s->count <= lvl || s->layerNumbers[lvl] != number) return count;
    const int b = FirstBlendLevel(*s, level + 1);
    const uint8_t mode = b < s->count ? s->modes[b] : uint8_t(kBlendNormal);
    if (DroppedForAlpha(f, b, level)) {
      --count;
      continue;
    }
    if (count > 1 && SameLayerAt(f, stack[count - 2], b)) {
      count = nest(s, b, mode, count);
      continue;
    }
    draw(f, s, b, mode);
    --count;
  }
  return count;
}

}  // namespace

void ApplyLayerTables(FillRecord* fill, LaneColor* colours, int n) {
  if (!fill->layers) return;
  int cursor = 0;
  while (const ChannelTable* table = fill->layers->NextTable(&cursor)) {
    ApplyChannelTables(*table, colours, n);
    if (!(fill->layers->currentLevel & LayerStack::kFromLevelUp)) break;
  }
}

int CompositeLayersSpan(FillRecord** stack, int count, int x1, int x2, LaneColor* buffer, int level) {
  const int n = x2 - x1;
  return CompositeGroup(
      stack, count, level,
      [&](LayerStack* s, int b, uint8_t mode, int left) {
        LaneColor temp[RasterContext::kChunk];
        std::memset(temp, 0, sizeof(LaneColor) * size_t(n));
        left = CompositeLayersSpan(stack, left, x1, x2, temp, b);
        s->currentLevel = uint8_t(b);
        if (const ChannelTable* table = s->NextTable(nullptr)) ApplyChannelTables(*table, temp, n);
        BlendSpan(temp, buffer, n, mode, false);
        return left;
      },
      [&](FillRecord* f, LayerStack* s, int b, uint8_t mode) {
        const uint8_t saved = f->transparent;
        f->transparent = mode;
        s->currentLevel = uint8_t(b | LayerStack::kFromLevelUp);
        f->pixel(f, x1, x2, buffer);
        f->transparent = saved;
      });
}

int CompositeLayersPixel(FillRecord** stack, int count, int x, uint32_t key, LaneColor* colour, int level) {
  return CompositeGroup(
      stack, count, level,
      [&](LayerStack* s, int b, uint8_t mode, int left) {
        LaneColor temp{0, 0};
        left = CompositeLayersPixel(stack, left, x, key, &temp, b);
        s->currentLevel = uint8_t(b);
        if (const ChannelTable* table = s->NextTable(nullptr)) ApplyChannelTables(*table, &temp, 1);
        *colour = BlendPixel(temp, *colour, mode);
        return left;
      },
      [&](FillRecord* f, LayerStack* s, int b, uint8_t mode) {
        if (f->cacheKey != key && f->kind != kFillSolid) {
          gPointColorFunctions[f->kind < 5 ? f->kind : 0](f, x, &f->colour);
          f->cacheKey = key;
        }
        LaneColor c = f->colour;
        s->currentLevel = uint8_t(b | LayerStack::kFromLevelUp);
        ApplyLayerTables(f, &c, 1);
        *colour = BlendPixel(c, *colour, mode);
      });
}

}  // namespace vxm
