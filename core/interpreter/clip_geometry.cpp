/*
 * Reads and writes a display object's properties by index, converting between script numbers and
 * the stored forms: twips for position, a multiplier where 256 is 100 percent for alpha, a flag
 * bit for visibility. Reads of size and pointer position, and writes of size, scale and rotation,
 * are passed on to the extent functions. Position, alpha and visibility are written here, setting
 * kObjMovedByScript and invalidating the object when its look changes.
 */
#include "core/interpreter/clip_geometry.h"

#include <cmath>

#include "core/float_to_int.h"
#include "core/interpreter/clip_properties.h"
#include "core/interpreter/player_settings.h"
#include "player/display_object.h"
#include "player/player_core.h"
#include "player/timeline_thread.h"

namespace vxm {

namespace {

constexpr double kTwipsPerPixel = 20.0;

double AlphaPercent(const SColorTransform& t) {
  return (t.flags & SColorTransform::kHasMultiply) != 0 ? t.alphaMul * 100.0 / 256.0 : 100.0;
}

// Stores 50 percent as 128. Truncation loses precision: 33 percent scales to 84.48, is stored as
// 84 and reads back as 32.8125. The clamp keeps the value within int16_t before the cast.
void SetAlpha(DisplayObject* o, double percent) {
  SColorTransform t = o->extras().colorTransform;
  double scaled = percent * 256.0 / 100.0;
  if (scaled > 32767) scaled = 32767;
  if (scaled < -32768) scaled = -32768;
  t.alphaMul = static_cast<int16_t>(TruncateInt32(scaled));
  t.Classify();
  if (t.Equals(o->extras().colorTransform)) return;
  o->SetColorTransform(t);
  o->Invalidate();
}

}  // namespace

bool GetGeometricClipProperty(PlayerCore& player, DisplayObject* o, int index, ScriptValue* out) {
  switch (index) {
    case kClipX:
      out->SetNumber(player, o->matrix.tx / kTwipsPerPixel);
      return true;
    case kClipY:
      out->SetNumber(player, o->matrix.ty / kTwipsPerPixel);
      return true;
    case kClipXScale:
      out->SetNumber(player, o->xScale);
      return true;
    case kClipYScale:
      out->SetNumber(player, o->yScale);
      return true;
    case kClipRotation:
      out->SetNumber(player, o->rotation);
      return true;
    case kClipAlpha:
      out->SetNumber(player, AlphaPercent(o->extras().colorTransform));
      return true;
    case kClipVisible:
      out->SetBool((o->flags & kObjVisible) != 0);
      return true;
    default:
      return GetClipExtentProperty(player, o, index, out);
  }
}

void SetClipPropertyByIndex(PlayerCore& player, TimelineThread* clip, int index, double number) {
  DisplayObject* o = clip->displayObject;
  switch (index) {
    case kClipX:
    case kClipY: {
      int32_t twips = NearestInt32(number * kTwipsPerPixel);
      int32_t& slot = index == kClipX ? o->matrix.tx : o->matrix.ty;
      // An equal position is skipped only once the object is marked as moved by script, so a first
      // write of the current position still sets the flag.
      if (slot == twips && (o->flags & kObjMovedByScript) != 0) return;
      slot = twips;
      o->flags |= kObjMovedByScript;
      o->Invalidate();
      return;
    }
    case kClipAlpha:
      SetAlpha(o, number);
      o->flags |= kObjMovedByScript;
      return;
    case kClipVisible: {
      bool visible = number != 0;
      // Unlike position and alpha, writing the current visibility leaves kObjMovedByScript as it
      // was.
      if (((o->flags & kObjVisible) != 0) == visible) return;
      o->flags = visible ? (o->flags | kObjVisible) : (o->flags & ~kObjVisible);
      o->flags |= kObjMovedByScript;
      o->Invalidate();
      return;
    }
    case kClipXScale:
    case kClipYScale:
    case kClipRotation:
    case kClipWidth:
    case kClipHeight:
      SetClipExtentProperty(player, o, index, number);
      return;
    // This and the sound buffer time are settings of the whole player; the clip plays no part in
    // them.
    case kClipHighQuality:
      SetPlayerHighQuality(player, TruncateInt32(number));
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
