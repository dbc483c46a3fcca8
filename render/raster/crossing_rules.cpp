// Crossing rules, the active-fill list, and the scan of one scanline.
#include "render/raster/crossing_rules.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "render/raster/edge_steppers.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_edge.h"
#include "render/raster/raster_run.h"

namespace vxm {

namespace {

// a where cond holds, else b, by a conditional move: never a branch.
template <typename T>
inline T SelectIf(bool cond, T a, T b) {
#if defined(__x86_64__)
  asm("testb %1, %1\n\tcmovnz %2, %0" : "+r"(b) : "q"(cond), "r"(a) : "cc");
  return b;
#else
  using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
  Bits mask = -Bits(cond);
  asm("" : "+r"(mask));
  Bits ab, bb;
  std::memcpy(&ab, &a, sizeof a);
  std::memcpy(&bb, &b, sizeof b);
  const Bits r = (ab & mask) | (bb & ~mask);
  std::memcpy(&b, &r, sizeof b);
  return b;
#endif
}

inline bool IsOpaque(const FillRecord* f) { return f->transparent == 0 && !f->clipMaskChain && !f->layers; }

// The place of f in the list, ordered by key, largest first: after the
// last fill whose key is at least f's (null: at the head), found from the
// nearer end.
inline FillRecord* InsertionPoint(const RasterContext* c, const FillRecord* f) {
  FillRecord* head = c->fillHead;
  FillRecord* tail = c->fillTail;
  if (tail && f->key <= tail->key) return tail;
  if (!head || f->key > head->key) return nullptr;
  FillRecord* after = nullptr;
  if (f->key - tail->key < head->key - f->key) {
    after = tail;
    while (after->key < f->key) after = after->prev;
  } else {
    after = head;
    while (after->next && f->key <= after->next->key) after = after->next;
  }
  return after;
}

inline void LinkAfter(RasterContext* c, FillRecord* f, FillRecord* after) {
  f->prev = after;
  f->next = after ? after->next : c->fillHead;
  if (f->next) f->next->prev = f;
  else c->fillTail = f;
  if (after) after->next = f;
  else c->fillHead = f;
}

inline void UnlinkFromList(RasterContext* c, FillRecord* f) {
  if (f->prev) f->prev->next = f->next;
  else c->fillHead = f->next;
  if (f->next) f->next->prev = f->prev;
  else c->fillTail = f->prev;
  f->next = f->prev = nullptr;
}

// An opaque fill lies above the insertion point exactly when the first
// opaque fill's key is at least the new fill's key; the context keeps that
// first opaque fill.
void LinkOn(RasterContext* c, FillRecord* f, int x) {
  FillRecord* after = InsertionPoint(c, f);
  FillRecord* firstOpaque = c->firstOpaqueFill;
  const bool opaqueAbove = firstOpaque && firstOpaque->key >= f->key;
  if (!opaqueAbove) c->FlushSpan(x);
  if (!opaqueAbove && IsOpaque(f)) c->firstOpaqueFill = f;
  LinkAfter(c, f, after);
}

void Unlink(RasterContext* c, FillRecord* f, int x) {
  FillRecord* firstOpaque = c->firstOpaqueFill;
  bool opaqueAbove = false;
  if (firstOpaque && firstOpaque != f && firstOpaque->key >= f->key) {
    opaqueAbove = firstOpaque->key > f->key;
    // Of equal keys only the order tells.
    for (FillRecord* g = firstOpaque; !opaqueAbove && g && g->key == f->key; g = g->next)
      if (g == f) opaqueAbove = true;
  }
  if (!opaqueAbove) c->FlushSpan(x);
  if (firstOpaque == f) {
    FillRecord* g = f->next;
    while (g && !IsOpaque(g)) g = g->next;
    c->firstOpaqueFill = g;
  }
  UnlinkFromList(c, f);
}

inline void Toggle(RasterContext* c, FillRecord* f, int x) {
  if (!f) return;
  if (f->inside) {
    Unlink(c, f, x);
    f->inside = 0;
  } else {
    LinkOn(c, f, x);
    f->inside = 1;
  }
}

}  // namespace

void CrossBothFills(RasterContext* c, ActiveEdge* e) {
  Toggle(c, e->fill0, e->x);
  Toggle(c, e->fill1, e->x);
}

void CrossEvenOdd(RasterContext* c, ActiveEdge* e) { Toggle(c, e->fill0, e->x); }

void CrossWinding(RasterContext* c, ActiveEdge* e) {
  FillRecord* f = e->fill0;
  if (!f) return;
  // The count is kept wide: a byte would wrap back to 0 after 256
  // overlapping contours of one direction and drop the fill.
  int32_t count = f->inside + e->direction;
  if (f->inside == 0) {
    LinkOn(c, f, e->x);
    f->inside = e->direction;
  } else if (count != 0) {
    f->inside = count;
  } else {
    Unlink(c, f, e->x);
    f->inside = 0;
  }
}

void RasterContext::CrossScanline(int y) {
  bool crossing = true;
  if (factor == 1) {
    SetRow(y);
  } else {
    if (!runList) {
      RasterRun* run = AllocRun();
      if (run) {
        run->ClearHeader(rasterClip.xmin, rasterClip.xmax);
        runList = run;
      }
    }
    runCursor = runList;
    // Without any run the scanline is not crossed; its edges still advance.
    crossing = runList != nullptr;
  }
  ClearActiveFills();
  AdvanceActiveEdges(y, crossing);
}

namespace {

// The inline pass holds the fills below the first opaque fill apart, on
// the ring of RasterContext::fillsBelow: nothing of theirs shows while that
// fill is on, so they join and leave the ring without a branch and without
// finding their place by key, and are sorted only when that fill goes. The
// list from the head is what a span shows, in the order the plain list has;
// the ring keeps fills of equal keys in that order too.

inline void SetFirstOpaque(RasterContext* c, FillRecord* f) {
  c->firstOpaqueFill = f;
  c->firstOpaqueKey = f ? int64_t(f->key) : -1;
}

inline void LeaveRing(FillRecord* f) {
  f->prev->next = f->next;
  f->next->prev = f->prev;
  f->next = f->prev = nullptr;
  f->belowOpaque = 0;
}

// The first opaque fill, the list's tail, has gone: the fills below it come
// up in key order (of equal keys the earlier switched on first) until one
// is opaque, which becomes the first opaque fill.
void RaiseFillsBelow(RasterContext* c) {
  FillRecord* const end = &c->fillsBelow;
  SetFirstOpaque(c, nullptr);
  while (end->next != end) {
    // The largest key so far stays in a register: read through top, each
    // comparison would wait for the one before.
    FillRecord* top = end->next;
    uint32_t topKey = top->key;
    for (FillRecord* g = top->next; g != end; g = g->next) {
      const uint32_t key = g->key;
      const bool above = key > topKey;
      top = SelectIf(above, g, top);
      topKey = SelectIf(above, key, topKey);
    }
    LeaveRing(top);
    LinkAfter(c, top, c->fillTail);
    if (IsOpaque(top)) {
      SetFirstOpaque(c, top);
      return;
    }
  }
}

// f, switched on, shows or lies above the first opaque fill.
void LinkOnShown(RasterContext* c, FillRecord* f, int x) {
  c->FlushSpan(x);
  LinkAfter(c, f, InsertionPoint(c, f));
  if (!IsOpaque(f)) return;
  // The fills after f go below it, ahead of those there (they were on
  // before them or lie above them).
  SetFirstOpaque(c, f);
  FillRecord* first = f->next;
  if (!first) return;
  FillRecord* last = c->fillTail;
  for (FillRecord* g = first; g; g = g->next) g->belowOpaque = 1;
  FillRecord* const end = &c->fillsBelow;
  last->next = end->next;
  end->next->prev = last;
  end->next = first;
  first->prev = end;
  f->next = nullptr;
  c->fillTail = f;
}

// f, switched off, is in the list.
void UnlinkShown(RasterContext* c, FillRecord* f, int x) {
  c->FlushSpan(x);
  UnlinkFromList(c, f);
  if (f == c->firstOpaqueFill) RaiseFillsBelow(c);
}

// f's count goes from was to now at x. Most crossings switch a fill below
// the first opaque fill; they take no branch of their own.
inline void SwitchFill(RasterContext* c, FillRecord* f, int32_t was, int32_t now, int x) {
  const bool on = was == 0;
  const bool off = now == 0;
  // False as well for a winding count that stays on (neither on nor off).
  uint32_t below = (uint32_t(on) & uint32_t(int64_t(f->key) <= c->firstOpaqueKey)) |
                   (uint32_t(off) & uint32_t(f->belowOpaque != 0));
  // Held in a register, so that the two tests stay one branch: split, each
  // would follow whether the crossing switches its fill on or off.
  asm("" : "+r"(below));
  if (__builtin_expect(!below, 0)) {
    if (on) LinkOnShown(c, f, x);
    else if (off) UnlinkShown(c, f, x);
    f->inside = now;
    return;
  }
  // Onto the ring's end: links (last, f) and (f, end); off it: links
  // (f->prev, f->next) twice. Chosen by conditional moves, not a branch:
  // left to itself the compiler turns the selects back into one.
  FillRecord* const end = &c->fillsBelow;
  const auto pick = [on](FillRecord* ifOn, FillRecord* ifOff) { return SelectIf(on, ifOn, ifOff); };
  FillRecord* p = pick(end->prev, f->prev);
  FillRecord* n = pick(f, f->next);
  p->next = n;
  n->prev = p;
  p = pick(f, p);
  n = pick(end, n);
  p->next = n;
  n->prev = p;
  f->belowOpaque = uint8_t(on);
  f->inside = now;
}

inline void ToggleSplit(RasterContext* c, FillRecord* f, int x) {
  if (!f) return;
  const int32_t was = f->inside;
  SwitchFill(c, f, was, int32_t(was == 0), x);
}

// The handlers' rules inline: one test on the rule instead of a call
// through the table, and one branch for whether the crossing can show.
inline void CrossByRule(RasterContext* c, ActiveEdge* e) {
  if (e->rule == 0) {
    ToggleSplit(c, e->fill0, e->x);
    ToggleSplit(c, e->fill1, e->x);
    return;
  }
  FillRecord* f = e->fill0;
  if (!f) return;
  const int32_t was = f->inside;
  // Even-odd switches between 0 and 1; winding counts the direction. The
  // rule picks one without a branch: a branch on it would follow the shapes.
  const int32_t now = SelectIf(e->rule == 1, int32_t(was == 0), was + e->direction);
  SwitchFill(c, f, was, now, e->x);
}

// One walk over the active edges in x order: each is crossed at its x
// (when the scanline is crossed), then retired after its last row or
// stepped and moved back into order among the edges kept so far. Inline:
// the rules and steppers by the edge's fields; otherwise through the
// edge's handler and stepper.
template <bool kInline, bool kCrossing>
[[gnu::always_inline]] inline void AdvanceEdge(RasterContext* c, ActiveEdge* e, int nextY, ActiveEdge**& kept) {
  if constexpr (kCrossing) {
    if constexpr (kInline) CrossByRule(c, e);
    else e->handler(c, e);
  }
  if (e->endY <= nextY) {
    c->ReturnActiveEdge(e);
    return;
  }
  if constexpr (kInline) StepInline(e, nextY);
  else e->stepper(e, nextY);
  // Back among the edges kept so far, as the next scanline's sort would.
  InsertByX(kept, e);
  ++kept;
}

template <bool kInline, bool kCrossing>
void AdvanceEdges(RasterContext* c, int y) {
  if (c->activeEdgeCount == 0) return;
  ActiveEdge** const order = c->activeEdges;
  ActiveEdge** const last = order + c->activeEdgeCount - 1;
  ActiveEdge** kept = order;
  const int nextY = y + 1;
  // The last edge apart: every other has a next one, whose fill is wanted
  // soon and seldom in the first cache. The edges kept never reach past the
  // one being advanced.
  for (ActiveEdge** it = order; it != last; ++it) {
    if constexpr (kInline && kCrossing) __builtin_prefetch(it[1]->fill0);
    AdvanceEdge<kInline, kCrossing>(c, *it, nextY, kept);
  }
  AdvanceEdge<kInline, kCrossing>(c, *last, nextY, kept);
  c->activeEdgeCount = int(kept - order);
}

}  // namespace

void RasterContext::AdvanceActiveEdges(int y, bool crossing) {
  if (plainScan) crossing ? AdvanceEdges<false, true>(this, y) : AdvanceEdges<false, false>(this, y);
  else crossing ? AdvanceEdges<true, true>(this, y) : AdvanceEdges<true, false>(this, y);
  edgesSorted = true;
}

void RasterContext::FlushSpan(int x) {
  int prev = lastCrossingX;
  lastCrossingX = x;
  if (!fillHead) return;
  if (factor > 1) {
    runCursor = RasterRun::RecordSpan(this, runCursor, prev, x);
    return;
  }
  if (prev < deviceClip.xmin) prev = deviceClip.xmin;
  if (x > deviceClip.xmax) x = deviceClip.xmax;
  if (x <= prev) return;
  FillRecord* stack[kVisibleStackLimit];
  int count = 0;
  for (FillRecord* f = fillHead; f; f = f->next) {
    if (FillIsMaskedOut(f)) continue;
    if (count < kVisibleStackLimit) stack[count++] = f;
    else stack[kVisibleStackLimit - 1] = f;
    if (f->transparent == 0) break;
  }
  if (count == 0) return;
  if (stack[0]->transparent == 0) stack[0]->paint(stack[0], prev, x);
  else PaintStack(prev, x, stack, count);
}

}  // namespace vxm
