// Choosing the scale-9 mapper a display object is drawn with: its own grid
// over its content bounds, or the grid of the owner it is a shape inside.
#include <new>

#include "core/base/lerp.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/display/render_state.h"
#include "player/display/scale9_mapper.h"

namespace vxm {
namespace {

// Content of one object in its own coordinates, as the grid sees it.
SRect GridContent(DisplayObject* o) {
  const int k = o->kind();
  if (o->character == nullptr || k == kCharStaticText || k == kCharTextField) return SRect();
  if (k == kCharMorph) {
    SRect r;
    LerpRect(o->character->bounds, o->character->endBounds, o->extras().ratio, &r);
    return r;
  }
  return o->GetOwnBounds(false);
}

}  // namespace

const Scale9Mapper* DisplayObject::GetScale9Mapper(const RenderState& parentState, Scale9Mapper* buffer,
                                                   const Scale9Mapper* parentMapper) {
  const int k = kind();
  if (k != kCharShape && k != kCharMorph) parentMapper = nullptr;
  const SRect& grid = extras().scale9Grid;
  if (grid.xmin == kRectEmpty) {
    if (parentMapper == nullptr) return nullptr;
    Scale9Mapper* copy = new (buffer) Scale9Mapper(*parentMapper);
    copy->ChainInner(matrix);
    return copy;
  }
  SRect content;
  if (k == kCharButton) {
    GetStageBounds(&content, true);
  } else {
    content = GridContent(this);
    for (DisplayObject* child = firstChild; child != nullptr; child = child->next) {
      const SRect r = GridContent(child);
      SRect::Union(content, r, &content);
    }
  }
  Scale9Mapper* own = new (buffer) Scale9Mapper(Version8Rules(), parentState.matrix);
  if (own->Setup(grid, content, matrix)) return own;
  return parentMapper;
}

}  // namespace vxm
