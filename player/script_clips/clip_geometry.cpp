/*
 * Reads and writes a display object's script properties by index. Positions live in the matrix
 * translation as twips, alpha in the color transform and visibility in the flags, while scales,
 * rotation and extents are handed on. RunningOldRules picks between matrix arithmetic and stored
 * doubles from the script context on top at the time of the call, so one object can read
 * differently under two scripts. The position, alpha and visibility setters invalidate the object
 * only when the stored value changes.
 */
#include "player/script_clips/clip_geometry.h"

#include <cmath>

#include "core/base/double_helpers.h"
#include "core/base/float_to_int.h"
#include "player/script_clips/clip_properties.h"
#include "player/interpreter/player_settings.h"
#include "player/timeline/action_queue.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

// Twips to script pixels: a product, not a division (3 twips read 0.15000000000000002).
double Pixels(int64_t twips) { return static_cast<double>(twips) * 0.05; }

// Shapes, morphs and edit-text fields report the top-left corner of their
// own bounds (the text box for fields) as their position.
bool ReportsBoundsCorner(const DisplayObject* o) {
  const int k = o->kind();
  return k == kCharShape || k == kCharMorph || k == kCharTextField;
}

SPoint OwnCornerUnder(DisplayObject* o, bool delta) {
  const SRect own = o->GetOwnBounds(true);
  // Empty bounds have no usable corner, so the object's origin stands in.
  SPoint corner{own.IsEmpty() ? 0 : own.xmin, own.IsEmpty() ? 0 : own.ymin};
  SPoint out;
  if (delta) {
    // The delta form leaves out the translation and gives the corner's offset from tx, ty.
    SMatrix::DeltaTransformPoint(o->matrix, corner, &out);
  } else {
    SMatrix::TransformPoint(o->matrix, corner, &out);
  }
  return out;
}

double ReadRotation(double stored) {
  double r = SafeFmod(stored, 360.0);
  // Folds the angle into -180..180: 270 reads -90 and 450 reads 90, while 180 and -180 stay as
  // they are.
  if (r > 180) return r - 360;
  if (r < -180) return r + 360;
  return r;
}

void SetPosition(PlayerCore& player, DisplayObject* o, int index, double value) {
  int32_t twips = TruncateToLow32(value * 20.0);
  // A field is placed by its box, not by its origin.
  if (o->kind() == kCharTextField) {
    // The getter adds this offset back: with the corner at -40 twips, an x of 10 stores 200 + 40 =
    // 240 and reads 240 - 40 = 200 twips, again 10.
    const SPoint corner = OwnCornerUnder(o, true);
    twips = static_cast<int32_t>(static_cast<uint32_t>(twips) -
                                 static_cast<uint32_t>(index == kClipX ? corner.x : corner.y));
  }
  int32_t& slot = index == kClipX ? o->matrix.tx : o->matrix.ty;
  if (slot != twips) {
    slot = twips;
    o->Invalidate();
  }
  // Set even when the value did not change, so assigning the present position still marks the
  // object.
  o->flags |= kObjMovedByScript;
  RefreshFocusRect(player, o);
}

// trunc(value x 2.56) kept in 16 bits without a clamp: 12800 % wraps.
void SetAlpha(DisplayObject* o, double percent) {
  // 50 stores 128 and reads back 50, but 33 stores 84 and reads back 32.8125.
  const int16_t m = static_cast<int16_t>(static_cast<uint16_t>(TruncateToLow32(percent * 2.56)));
  if (m != o->extras().colorTransform.alphaMul) {
    SColorTransform t = o->extras().colorTransform;
    t.alphaMul = m;
    t.Classify();
    o->SetColorTransform(t);
    o->Invalidate();
  }
  o->flags |= kObjMovedByScript;
}

void SetVisible(PlayerCore& player, DisplayObject* o, bool visible) {
  if (((o->flags & kObjVisible) != 0) == visible) return;
  o->flags = visible ? (o->flags | kObjVisible) : (o->flags & ~uint32_t{kObjVisible});
  o->flags |= kObjPlacementChanged;
  // Hiding gives up the focus at or below the object; showing it again does not bring the focus
  // back.
  if (!visible) DropFocusInside(player, o);
  o->Invalidate();
}

}  // namespace

bool RunningOldRules(PlayerCore& player) {
  // With no display list or no running context the newer rules apply.
  if (!player.hasDisplayList()) return false;
  const ScriptContext* running = player.displayList().contextTop;
  return running != nullptr && running->oldRules != 0;
}

bool GetGeometricClipProperty(PlayerCore& player, DisplayObject* o, int index, ScriptValue* out) {
  if (o == nullptr) return false;
  switch (index) {
    case kClipX:
    case kClipY: {
      SPoint p{o->matrix.tx, o->matrix.ty};
      if (ReportsBoundsCorner(o)) p = OwnCornerUnder(o, false);
      out->SetNumber(player, Pixels(index == kClipX ? p.x : p.y));
      return true;
    }
    case kClipXScale:
    case kClipYScale:
      // Old rules measure the matrix columns; otherwise the stored doubles answer and the matrix
      // is not consulted.
      if (RunningOldRules(player)) {
        out->SetNumber(player, FixedScaleOf(player, o, index == kClipXScale));
      } else {
        out->SetNumber(player, index == kClipXScale ? o->xScale : o->yScale);
      }
      return true;
    case kClipRotation:
      out->SetNumber(player, RunningOldRules(player) ? FixedRotationOf(player, o) : ReadRotation(o->rotation));
      return true;
    case kClipAlpha:
      out->SetNumber(player, o->extras().colorTransform.alphaMul * 100 * 0.00390625);
      return true;
    case kClipVisible:
      out->SetBool((o->flags & kObjVisible) != 0);
      return true;
    default:
      // Extents and pointer positions are answered there; for an index it does not know, it writes
      // undefined and returns false.
      return GetClipExtentProperty(player, o, index, out);
  }
}

void SetClipPropertyByIndex(PlayerCore& player, TimelineThread* clip, int index, double number) {
  DisplayObject* o = clip->displayObject;
  switch (index) {
    case kClipX:
    case kClipY:
      SetPosition(player, o, index, number);
      return;
    case kClipAlpha:
      SetAlpha(o, number);
      return;
    case kClipVisible:
      SetVisible(player, o, number != 0);
      return;
    case kClipXScale:
    case kClipYScale:
    case kClipRotation:
    case kClipWidth:
    case kClipHeight:
      SetClipExtentProperty(player, o, index, number);
      return;
    // This case and the next two leave the clip alone and change a setting of the player.
    case kClipHighQuality:
      SetPlayerHighQuality(player, number);
      return;
    case kClipFocusRect:
      SetPlayerFocusRect(player, number != 0);
      return;
    case kClipSoundBufTime:
      SetPlayerSoundBufferTime(player, TruncateInt32(number));
      return;
    default:
      // The frame counters and the read-only texts take no number.
      return;
  }
}

}  // namespace vxm
