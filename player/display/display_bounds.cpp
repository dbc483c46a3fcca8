// Bounds of display objects: own content with or without strokes, content
// under a matrix grown for strokes, and the subtree bounds that scripts and
// the focus rectangle ask for.
#include <algorithm>

#include "core/memory/garbage_collector.h"
#include "core/base/lerp.h"
#include "player/movie/button_records.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/display_walk.h"
#include "player/input/edit_text_hooks.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "render/display/display_surface.h"

namespace vxm {
namespace {

bool DrawsCommands(int kind) {
  return kind == kCharShape || kind == kCharSprite || kind == kCharLoadedMovie || kind == kCharRootDisplay;
}

int32_t Margin(const SRect& edges, const SRect& full) {
  if (edges.IsEmpty() || full.IsEmpty()) return 0;
  const int64_t m = std::max({int64_t{edges.xmin} - full.xmin, int64_t{full.xmax} - edges.xmax,
                              int64_t{edges.ymin} - full.ymin, int64_t{full.ymax} - edges.ymax, int64_t{0}});
  return static_cast<int32_t>(std::min<int64_t>(m, 0x3FFFFFFF));
}

}  // namespace

// Transforms the edges alone and then grows the result, because a stroke need not scale with the
// matrix. Without edges there is nothing to grow from, so the full bounds are transformed as they
// are.
void TransformBoundsWithStroke(const SRect& edgeBounds, const SRect& fullBounds, const SMatrix& matrix,
                               uint32_t flags, int factor, SRect* out) {
  if (edgeBounds.IsEmpty()) {
    SMatrix::TransformRect(matrix, fullBounds, out);
    return;
  }
  SMatrix::TransformRect(matrix, edgeBounds, out);
  const int32_t margin = Margin(edgeBounds, fullBounds);
  if (margin == 0 || out->IsEmpty()) return;
  // Bit 1 marks strokes that scale and bit 2 strokes of fixed width. 255, or neither bit, counts
  // as scaling, so only bit 2 without bit 1 switches it off.
  const bool scaling = flags == 255 || (flags & 1) != 0 || (flags & 3) == 0;
  int32_t grow = scaling ? SMatrix::TransformWidth(matrix, margin) : 0;
  // A fixed-width margin goes from twips to raster units: 40 twips at factor 4 give 8. With both
  // bits set the wider margin wins.
  if (flags != 255 && (flags & 2) != 0)
    grow = std::max(grow, static_cast<int32_t>(int64_t{margin} * std::max(factor, 1) / 20));
  // A margin that rounds to 0, such as a fixed 10 twips at factor 1, still grows the box by one
  // unit.
  SRect::Outset(std::max(grow, 1), out);
}

// Drawing commands take precedence over the character for the kinds that draw them, then a text
// field's live box, then the stored bounds. Below version 8, asking for no strokes still returns
// the bounds with strokes; an object without a timeline follows the version 8 rule.
SRect DisplayObject::GetOwnBounds(bool withStrokes) {
  const bool exact = timeline == nullptr || timeline->GetVersion() >= 8;
  DrawingCommands* commands = GetDrawingCommands();
  if (commands != nullptr && DrawsCommands(kind())) {
    if (withStrokes) return commands->Bounds();
    return exact ? commands->EdgeBounds() : commands->Bounds();
  }
  if (character == nullptr) return SRect();
  if (character->kind == kCharTextField && extras().editText != nullptr) return EditTextObjectBounds(extras().editText);
  if (withStrokes) return character->bounds;
  return exact ? character->edgeBounds : character->bounds;
}

// Below version 8 the full bounds go through the matrix in one step, so stroke margins always
// scale with it.
void DisplayObject::GetTransformedContentBounds(const SMatrix& m, SRect* out) {
  if (timeline == nullptr || timeline->GetVersion() >= 8) {
    GetContentBoundsUnder(m, out);
    return;
  }
  if (character == nullptr) {
    out->SetEmpty();
    return;
  }
  SRect content;
  // GetOwnBounds knows only a morph's start bounds, so the current ratio is interpolated here.
  if (kind() == kCharMorph) {
    LerpRect(character->bounds, character->endBounds, extras().ratio, &content);
  } else {
    content = GetOwnBounds(true);
  }
  SMatrix::TransformRect(m, content, out);
}

void DisplayObject::GetContentBoundsUnder(const SMatrix& m, SRect* out) {
  out->SetEmpty();
  DrawingCommands* commands = DrawsCommands(kind()) ? GetDrawingCommands() : nullptr;
  if (character == nullptr && commands == nullptr) return;
  const RasterContext* raster = GetRasterContext();
  const int factor = raster != nullptr ? raster->factor : 1;
  if (kind() == kCharMorph) {
    SRect edges, full;
    LerpRect(character->edgeBounds, character->endEdgeBounds, extras().ratio, &edges);
    LerpRect(character->bounds, character->endBounds, extras().ratio, &full);
    TransformBoundsWithStroke(edges, full, m, character->shapeFlags, factor, out);
    return;
  }
  const SRect a = GetOwnBounds(false);
  const SRect b = commands != nullptr ? commands->Bounds() : character->bounds;
  if (kind() == kCharShape && commands == nullptr) {
    TransformBoundsWithStroke(a, b, m, character->shapeFlags, factor, out);
    return;
  }
  // With edge and full bounds within one unit of each other, or a matrix near identity, separate
  // stroke growth is pointless and the full bounds are transformed directly.
  if (SRect::NearlyEqual(a, b, 1) || m.IsNearIdentity()) {
    SMatrix::TransformRect(m, b, out);
    return;
  }
  const uint32_t flags = commands != nullptr ? commands->styleFlags() : 255;
  TransformBoundsWithStroke(a, b, m, flags, factor, out);
}

// Walks the subtree with an explicit stack, each entry carrying its parent's accumulated matrix.
// useIdentity drops the starting object's own matrix only; descendants keep theirs. When the stack
// cannot grow, the result covers just the objects reached, or is empty if the first push fails.
void DisplayObject::GetBoundsRecursive(const SMatrix& parentMatrix, SRect* out, bool useIdentity, bool edgeBounds) {
  struct Entry {
    DisplayObject* object;
    SMatrix parent;
    bool identity;
  };
  out->SetEmpty();
  WalkStack<Entry> stack;
  Entry* first = stack.Push();
  if (first == nullptr) return;
  *first = {this, parentMatrix, useIdentity};
  while (!stack.empty()) {
    const Entry e = stack.Top();
    stack.Pop();
    DisplayObject* o = e.object;
    SMatrix m;
    if (e.identity) {
      SMatrix::SetIdentity(&m, o->Version8Rules());
    } else {
      SMatrix own = o->matrix, parent = e.parent;
      SMatrix::Concat(&own, &parent, &m);
    }
    SRect content;
    // The rectangle's size counts from the origin, not its scroll position: x 100..300 becomes
    // 0..200. Content and children are skipped even when the rectangle is empty.
    if (SRect scroll; o->GetScrollRect(&scroll)) {
      // Only the scroll rectangle shows.
      if (scroll.xmax > scroll.xmin && scroll.ymax > scroll.ymin) {
        SRect r;
        SMatrix::TransformRect(m, {0, scroll.xmax - scroll.xmin, 0, scroll.ymax - scroll.ymin}, &r);
        SRect::Union(*out, r, out);
      }
      continue;
    }
    // Text fields count with their own box (their character's may be empty).
    content = o->GetOwnBounds(!edgeBounds);
    if (!content.IsEmpty()) {
      SRect r;
      SMatrix::TransformRect(m, content, &r);
      SRect::Union(*out, r, out);
    }
    for (DisplayObject* child = o->firstChild; child != nullptr; child = child->next) {
      Entry* next = stack.Push();
      if (next == nullptr) break;
      *next = {child, m, false};
    }
  }
}

void DisplayObject::GetBounds(SRect* out, bool toStage, bool edgeBounds) {
  SMatrix m;
  SMatrix::SetIdentity(&m, Version8Rules());
  if (toStage) {
    // Starts at the parent because GetBoundsRecursive applies the object's own matrix itself;
    // starting at the object would apply it twice.
    for (DisplayObject* a = parent; a != nullptr && a->parent != nullptr; a = a->parent) a->ConcatAsAncestor(&m);
    if (displayList != nullptr) {
      SMatrix stage = displayList->stageMatrix, acc = m;
      SMatrix::Concat(&acc, &stage, &m);
    }
  }
  GetBoundsRecursive(m, out, false, edgeBounds);
}

// Kinds other than sprites, loaded movies, buttons and text fields leave out empty. For sprites,
// local means their own coordinates without strokes.
void DisplayObject::GetStageBounds(SRect* out, bool local) {
  out->SetEmpty();
  const int k = kind();
  if (k == kCharSprite || k == kCharLoadedMovie) {
    if (local) {
      GetBoundsRecursive(SMatrix(), out, true, true);
    } else {
      GetBounds(out, true, false);
    }
    return;
  }
  if ((k != kCharButton && k != kCharTextField) || displayList == nullptr) return;
  // G: the object's and its ancestors' matrices, then the stage's.
  SMatrix g;
  SMatrix::SetIdentity(&g, Version8Rules());
  // Unlike in GetBounds, the walk includes the object itself, since g is applied directly to
  // content below.
  for (const DisplayObject* a = this; a != nullptr && a->parent != nullptr; a = a->parent) a->ConcatAsAncestor(&g);
  {
    SMatrix acc = g, stage = displayList->stageMatrix;
    SMatrix::Concat(&acc, &stage, &g);
  }
  if (k == kCharTextField) {
    // The field's bounds on the stage.
    if (extras().editText != nullptr) SMatrix::TransformRect(g, EditTextObjectBounds(extras().editText), out);
    return;
  }
  // A button's box is the union over its hit state objects. Locally their own bounds are joined
  // without the record matrix, and both text kinds add nothing; on the stage the record matrix
  // applies first, then g.
  ForEachHitStateObject(false, [&](DisplayObject* temp, const Character* shown, const SMatrix& recordMatrix) {
    SRect r;
    if (local) {
      if (shown->kind != kCharStaticText && shown->kind != kCharTextField) r = temp->GetOwnBounds(true);
    } else {
      SMatrix m, own = recordMatrix, acc = g;
      SMatrix::Concat(&own, &acc, &m);
      temp->GetTransformedContentBounds(m, &r);
    }
    SRect::Union(*out, r, out);
    return true;
  });
}

}  // namespace vxm
