// The walk over a drawing-command list that builds its fills and strokes,
// for the render data of the owner or for exact bounds.
#include <new>

#include "player/display/drawing_commands.h"
#include "player/movie/shape_parser.h"
#include "render/display/stroker.h"
#include "render/raster/gradient_fill.h"
#include "render/raster/raster_context.h"

#include "render/bitmapdata/bitmap_data.h"
#include "render/pixels/bitmap_fill.h"
#include "render/pixels/bitmap_surface.h"
#include "player/movie/shape_parser.h"

namespace vxm {

// Replays the command list in one pass, feeding an EdgeBuilder with the sides of the current fill
// and a Stroker with the current line. Points stay in list coordinates until Device transforms
// them, so the test for a closed subpath compares exact values. Pen, fill and line state start
// from the member defaults, so an object serves a single Run.
class DrawingWalk {
 public:
  // With `boundsFill` every fill and stroke only collects bounds into it.
  DrawingWalk(DrawingCommands* list, const DrawingTarget& target, bool noStrokes, FillRecord* boundsFill)
      : list_(list),
        target_(target),
        noStrokes_(noStrokes),
        boundsFill_(boundsFill),
        fill_(target.owner, target.edges),
        stroke_(target.owner, target.edges, 0, 768) {
    if (boundsFill_) {
      fill_.boundsFlags = stroke_.boundsFlags = EdgeBuilder::kBoundsOnly | EdgeBuilder::kBoundsFirst;
    }
    fill_.ruleByte = 1;
  }

  void Run() {
    const int32_t n = list_->count_;
    for (int32_t i = 0; i < n; ++i) {
      DrawingCommand& c = list_->commands_[i];
      // For solid and gradient commands a nonzero a[5] marks the fill of a line, which changes
      // only the stroke and must leave the open subpath alone.
      const bool fillCommand = (c.code == DrawingCommand::kSolidFill || c.code == DrawingCommand::kGradientFill ||
                                c.code == DrawingCommand::kBitmapFill) && !c.a[5];
      // The closing side belongs to the old fill and the old start point, so it is added before
      // either is replaced below.
      if (fillCommand || c.code == DrawingCommand::kMove) CloseSubpath();
      switch (c.code) {
        case DrawingCommand::kMove:
          // The stroke ends with its subpath, so that the next segment after the move begins a new
          // one.
          EndStroke();
          start_ = rawPen_ = {c.a[0], c.a[1]};
          penAtStart_ = true;
          break;
        case DrawingCommand::kLine: Segment({}, {c.a[0], c.a[1]}, false, c.a[2] != 0); break;
        case DrawingCommand::kCurve: Segment({c.a[0], c.a[1]}, {c.a[2], c.a[3]}, true, true); break;
        case DrawingCommand::kLineStyle: SetLineStyle(c); break;
        case DrawingCommand::kEndFill:
          // With an open subpath the slot just passed becomes a line back to the start. For a
          // start of (0, 0) and a pen at (100, 100) it is a line to (0, 0), drawn at once because
          // the slot itself was skipped. A later walk meets that line in place, finds the pen at
          // the start here and adds nothing more.
          if (fillActive_ && !penAtStart_ && i > 0 && list_->commands_[i - 1].code == DrawingCommand::kCloseSlot) {
            // The closing side becomes part of the list.
            DrawingCommand& slot = list_->commands_[i - 1];
            slot.code = DrawingCommand::kLine;
            slot.a[0] = start_.x, slot.a[1] = start_.y, slot.a[2] = 1;
            Segment({}, start_, false, true);
          } else {
            CloseSubpath();
          }
          SetFill(nullptr);
          break;
        case DrawingCommand::kSolidFill:
        case DrawingCommand::kGradientFill: StyleFill(c); break;
        case DrawingCommand::kBitmapFill: BitmapFill(c); break;
        default: break;
      }
    }
    CloseSubpath();
    EndStroke();
  }

 private:
  SPoint Device(const SPoint& p) const {
    SPoint out;
    SMatrix::TransformPoint(target_.matrix, p, &out);
    return out;
  }

  void SetFill(FillRecord* f) {
    fill_.fill0 = f;
    fill_.fill1 = nullptr;
    fillActive_ = f != nullptr;
  }

  // Adds the missing side to the fill alone, never to the stroke. The pen stays where it is, and
  // penAtStart_ makes a second call do nothing until another segment is added.
  void CloseSubpath() {
    if (!fillActive_ || penAtStart_) return;
    fill_.AddCurve(Curve::MakeLine(Device(rawPen_), Device(start_)));
    penAtStart_ = true;
  }

  void EndStroke() {
    if (strokeStarted_) stroke_.EndStroke();
    strokeStarted_ = false;
  }

  FillRecord* NewRecord() {
    if (boundsFill_) return boundsFill_;
    FillRecord* f = NewFillRecord(target_.raster);
    if (!f) return nullptr;
    f->chain = *target_.fills;
    *target_.fills = f;
    // Records are linked at the head of the chain while the key counts up, so three records with
    // keys 0, 1 and 2 stand in the chain as 2, 1, 0.
    f->key = order_++;
    return f;
  }

  void Prepare(FillRecord* f) {
    if (!boundsFill_ && f && target_.raster && target_.raster->surface) f->Prepare();
  }

  void Segment(const SPoint& control, const SPoint& end, bool curve, bool movePen) {
    const Curve c = curve ? Curve::Make(Device(rawPen_), Device(control), Device(end))
                          : Curve::MakeLine(Device(rawPen_), Device(end));
    penAtStart_ = end == start_;
    if (lineActive_) {
      // The stroke's record is made at the first segment, not at the line style, because a line
      // fill command may still come between the two. A style that no segment follows makes no
      // record.
      if (!strokeStarted_) {
        FillRecord* f = NewRecord();
        if (f && !boundsFill_) {
          if (lineFill_ == DrawingCommand::kGradientFill && lineFillCommand_) MakeGradient(f, *lineFillCommand_);
          else if (lineFill_ == DrawingCommand::kSolidFill && lineFillCommand_) MakeSolid(f, *lineFillCommand_);
          else SetStyleColour(f, lineColour_, target_.colorTransform);
          Prepare(f);
        }
        stroke_.style = static_cast<uint16_t>(lineFlags_ & ~0x08u);
        stroke_.miterLimit = static_cast<uint16_t>(lineMiter_ ? lineMiter_ : 768);
        stroke_.SetWidth(lineWidth_, f);
        strokeStarted_ = true;
      }
      if (!noStrokes_) stroke_.AddCurve(c);
    }
    if (fillActive_) fill_.AddCurve(c);
    if (movePen) rawPen_ = end;
  }

  void SetLineStyle(const DrawingCommand& c) {
    EndStroke();
    // A line fill lasts until the next line style; a move keeps it, so later subpaths are stroked
    // with it too.
    lineFill_ = -1;
    lineFillCommand_ = nullptr;
    if (c.a[3]) {
      lineActive_ = false;
      return;
    }
    lineActive_ = true;
    lineFlags_ = uint32_t(c.a[4]);
    lineMiter_ = c.a[5];
    const uint32_t noScale = lineFlags_ & 6;
    // The value 2 takes the width from the x component, 4 from the y component, and 6 ignores the
    // matrix. For a width of 20 under a plain scale of 2 by 3 the first two give 40 and 60; with a
    // factor of 4 the last gives 20 * 4 / 20 = 4.
    if (noScale) {
      SPoint v;
      SMatrix::DeltaTransformPoint(target_.matrix, {c.a[0], c.a[0]}, &v);
      const int32_t factor = target_.raster ? target_.raster->factor : 1;
      lineWidth_ = noScale == 2 ? v.x : noScale == 4 ? v.y : c.a[0] * factor / 20;
      if (lineWidth_ < 1) lineWidth_ = 1;
    } else {
      lineWidth_ = SMatrix::TransformWidth(target_.matrix, c.a[0]);
    }
    lineColour_ = LaneColor::Make(c.a[1] & 0xFF, (c.a[1] >> 8) & 0xFF, (c.a[1] >> 16) & 0xFF, c.a[2] / 100);
  }

  void MakeSolid(FillRecord* f, const DrawingCommand& c) {
    SetStyleColour(f, LaneColor::Make(c.a[1] & 0xFF, (c.a[1] >> 8) & 0xFF, (c.a[1] >> 16) & 0xFF, c.a[2] / 100),
                   target_.colorTransform);
  }

  void MakeGradient(FillRecord* f, const DrawingCommand& c) {
    // A plain colour is set first, so that a missing matrix, a missing gradient or a failed
    // allocation still leaves the record with a defined fill.
    f->AllocKindData(kFillSolid);
    f->colour = LaneColor::Make(0, 0, 255, 255);
    if (!c.matrix || !c.gradient) return;
    GradientRecord* g = AllocGradientRecord(f);
    if (!g) return;
    // The word holds a signed focal ratio in its low 9 bits and the flags in the 4 bits above. For
    // 0x3F0 the flags are 1, and the low bits 0x1F0 = 496 have the sign bit set, giving 496 - 512
    // = -16.
    const uint8_t nibble = uint8_t(uint32_t(c.a[4]) >> 9);
    int32_t focal = c.a[4] & 0x1FF;
    if (focal & 0x100) focal -= 0x200;
    g->flags = nibble & 15;
    const bool radial = !c.a[2];
    // A nonzero focal ratio selects the focal kind even for a linear command, and a radial
    // gradient with spread bits uses it with a ratio of 0.
    g->kind = focal != 0 || (radial && (g->flags & kGradientSpreadMask)) ? kGradientFocal
              : radial                                                  ? kGradientRadial
                                                                        : kGradientLinear;
    g->focalRatio = int16_t(focal);
    uint32_t words[16];
    uint8_t count = c.gradient->count > 16 ? 16 : c.gradient->count;
    for (int i = 0; i < count; ++i) {
      const uint8_t* k = c.gradient->colors[i];
      words[i] = k[0] | k[1] << 8 | k[2] << 16 | uint32_t(k[3]) << 24;
    }
    if (target_.colorTransform.flags) target_.colorTransform.ApplyToRamp(words, &count);
    g->stops.count = count;
    for (int i = 0; i < count; ++i) {
      g->stops.ratios[i] = c.gradient->ratios[i];
      g->stops.colors[i] = {uint8_t(words[i]), uint8_t(words[i] >> 8), uint8_t(words[i] >> 16),
                            uint8_t(words[i] >> 24)};
      // Tested after the colour transform, since that can change the alpha of a stop.
      if ((words[i] >> 24) < 255) f->transparent = 1;
    }
    if (target_.raster) {
      const int32_t version = target_.owner ? target_.owner->version : 8;
      GradientFillInverse(*c.matrix, target_.matrix, *target_.raster, version,
                          (g->flags & kGradientSpreadMask) != 0, nullptr, false, &g->matrix);
    }
  }

  // A script bitmap under the command's matrix, repeated unless clipped;
  // a disposed bitmap fills nothing.
  void BitmapFill(const DrawingCommand& c) {
    BitmapSurface* view = c.bitmap != nullptr ? c.bitmap->View() : nullptr;
    if (view == nullptr || c.matrix == nullptr) {
      SetFill(nullptr);
      return;
    }
    FillRecord* f = NewRecord();
    if (f && !boundsFill_) {
      if (target_.isMask) {
        f->kind = kFillClipMask;
        f->transparent = 1;
      } else if (BitmapFillRecord* record = AllocBitmapFillRecord(f)) {
        record->modeFlags = uint8_t((c.a[0] ? BitmapFillRecord::kClamped : 0) | (c.a[1] ? 0 : BitmapFillRecord::kNoSmoothing));
        record->bitmap = view;
        record->transform = target_.colorTransform;
        BitmapFillInverse(target_.matrix, *c.matrix, target_.raster != nullptr ? target_.raster->factor : 1,
                          &record->matrix, true);
        // The fill counts as opaque only when the pixels have no alpha, alphaMul is at least 256
        // and alphaAdd is not negative.
        f->transparent = view->hasAlpha || target_.colorTransform.alphaMul < 256 || target_.colorTransform.alphaAdd < 0;
      }
      Prepare(f);
    }
    SetFill(f);
  }

  void StyleFill(const DrawingCommand& c) {
    if (c.a[5]) {
      // The line fill of the current line style.
      lineFill_ = c.code;
      // Points into the list's own array, so nothing may be appended while the walk runs.
      lineFillCommand_ = &c;
      return;
    }
    if (c.a[0]) {
      SetFill(nullptr);
      return;
    }
    FillRecord* f = NewRecord();
    if (f && !boundsFill_) {
      if (target_.isMask) {
        f->kind = kFillClipMask;
        f->transparent = 1;
      } else if (c.code == DrawingCommand::kGradientFill) {
        MakeGradient(f, c);
      } else {
        MakeSolid(f, c);
      }
      Prepare(f);
    }
    SetFill(f);
  }

  DrawingCommands* list_;
  DrawingTarget target_;
  bool noStrokes_;
  FillRecord* boundsFill_;
  EdgeBuilder fill_;
  Stroker stroke_;
  SPoint rawPen_{0, 0};
  SPoint start_{0, 0};
  bool penAtStart_ = true;
  bool fillActive_ = false;
  bool lineActive_ = false;
  bool strokeStarted_ = false;
  uint32_t order_ = 0;
  uint32_t lineFlags_ = 0;
  int32_t lineMiter_ = 0;
  int32_t lineWidth_ = 0;
  LaneColor lineColour_{0, 0};
  int32_t lineFill_ = -1;
  const DrawingCommand* lineFillCommand_ = nullptr;
};

void DrawingCommands::BuildEdges(const DrawingTarget& target, bool noStrokes) {
  if (!target.raster || !target.raster->surface || !target.edges || !target.fills) return;
  DrawingWalk walk(this, target, noStrokes, nullptr);
  walk.Run();
}

// Runs the same walk with one collecting record and reads the box from it, so the result is in the
// space of the matrix and includes strokes. Without a raster context, line widths that ignore the
// matrix use a factor of 1. As in BuildEdges, an end fill may rewrite its slot.
SRect DrawingCommands::ComputeBounds(const SMatrix& matrix) {
  FillRecord collector(nullptr);
  collector.kind = kFillGradient;
  collector.colour = LaneColor::Make(0, 0, 0, 255);
  SRect* rects = collector.Bounds();
  SRect out;
  if (!rects) return out;
  EdgeOwner owner;
  owner.version = owner_ ? owner_->DrawingMovieVersion() : 8;
  RasterEdge* none = nullptr;
  DrawingTarget target;
  target.owner = &owner;
  target.edges = &none;
  target.matrix = matrix;
  DrawingWalk walk(this, target, false, &collector);
  walk.Run();
  out = rects[0];
  return out;
}

}  // namespace vxm
