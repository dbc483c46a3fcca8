// The bitmap-cache accessors of MovieClip.prototype: cacheAsBitmap,
// opaqueBackground, scrollRect and filters.
#include "builtins/clip/movie_clip_natives.h"

#include "builtins/bitmap/filter_script_arrays.h"
#include "builtins/language/geometry_makers.h"

#include "core/script/conversions.h"
#include "player/script_clips/geometry_readers.h"
#include "player/interpreter/native_call.h"
#include "core/script/script_object.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"
#include "render/display/cached_bitmap.h"
#include "render/filters/filter_list.h"

namespace vxm {

namespace {

// Backs the four property pairs with the clip's CachedBitmap. MovieClipCacheAccessor finds the
// clip's display object and picks the accessor by index, with filters handled ahead of the rest
// because reading them must work without a cache. Setters change the request bits and the stored
// values, and Rebuild then marks the cache for redraw and invalidates the object. A request bit
// decides whether a stored value counts, so the getters for the background and the scroll
// rectangle test their bit first and leave the result untouched when it is clear.
enum CacheAccessor : int {
  kCacheAsBitmapGet = 401,
  kCacheAsBitmapSet = 402,
  kOpaqueBackgroundGet = 403,
  kOpaqueBackgroundSet = 404,
  kScrollRectGet = 405,
  kScrollRectSet = 406,
  kFiltersGet = 417,
  kFiltersSet = 418,
};

// Both steps are needed: the state bit has the cached pixels drawn again, the invalidation has the
// object itself updated. Callers change the request bits and values before calling this.
void Rebuild(DisplayObject* object, CachedBitmap* cache) {
  cache->stateFlags |= kCacheRedraw;
  object->Invalidate();
}

// Only a number turns the background on. A missing argument, undefined, null or even a numeric
// string such as "255" turns it off.
void SetOpaqueBackground(NativeCall* call, DisplayObject* object, CachedBitmap* cache) {
  ScriptValue arg = call->argc >= 1 ? call->argv[0].LookThrough() : ScriptValue::Undefined();
  if (arg.IsInt() || arg.IsDouble()) {
    cache->requestedFlags |= kCacheOpaqueBackground;
    call->player->displayList().needsUpdate = true;
    // The conversion goes through a signed 32-bit integer and the mask keeps the low 24 bits, so
    // -1 is stored as 0xFFFFFF and 0x80FF0000 as 0xFF0000.
    const uint32_t v = static_cast<uint32_t>(ValueToInt32(*call->player, arg));
    cache->opaqueColor = v & 0xFFFFFF;
  } else {
    // Only the request bit goes; opaqueColor keeps its old value, which the getter no longer
    // reports.
    cache->requestedFlags &= ~uint32_t{kCacheOpaqueBackground};
  }
  Rebuild(object, cache);
}

// The stored rectangle is in twips, 20 to a pixel, so a stored width of 2000 is reported as 100.
void GetScrollRect(NativeCall* call, CachedBitmap* cache) {
  if ((cache->requestedFlags & kCacheScrollRect) == 0) return;
  NewScriptRectangle(call, cache->scrollX / 20, cache->scrollY / 20, cache->scrollWidth / 20, cache->scrollHeight / 20);
}

// An object sets the rectangle and any other value removes it. A change of position alone takes a
// cheaper path than a change of size, which ends in Rebuild.
void SetScrollRect(NativeCall* call, DisplayObject* object, CachedBitmap* cache) {
  ScriptValue arg = call->argc >= 1 ? call->argv[0].LookThrough() : ScriptValue::Undefined();
  if (arg.IsObject()) {
    // Read before the next line sets the bit. Otherwise a rectangle set after a removal would look
    // like a mere scroll whenever its size matched the old stored one.
    const bool had = (cache->requestedFlags & kCacheScrollRect) != 0;
    cache->requestedFlags |= kCacheScrollRect;
    call->player->displayList().needsUpdate = true;
    ScriptRectRecord rect;
    // A missing member leaves the bit set and the previous rectangle.
    if (!ReadRectObject(*call->player, arg, &rect)) return;
    // Pixels become twips in 64 bits and the low 32 bits are kept, so the product itself cannot
    // overflow: 100 gives 2000.
    const int32_t width = static_cast<int32_t>(int64_t{rect.width} * 20);
    const int32_t height = static_cast<int32_t>(int64_t{rect.height} * 20);
    // Compared with the old size before the new one is stored below; after the store the two would
    // always match.
    const bool resized = !had || width != cache->scrollWidth || height != cache->scrollHeight;
    cache->scrollX = static_cast<int32_t>(int64_t{rect.x} * 20);
    cache->scrollY = static_cast<int32_t>(int64_t{rect.y} * 20);
    cache->scrollWidth = width;
    cache->scrollHeight = height;
    if (!resized) {
      // Only scrolled: the cache shifts its pixels where it can.
      object->Invalidate();
      return;
    }
  } else {
    // The old numbers stay in the cache, but with the bit clear the next rectangle counts as
    // resized and forces a rebuild.
    cache->requestedFlags &= ~uint32_t{kCacheScrollRect};
  }
  Rebuild(object, cache);
}

}  // namespace

void MovieClipCacheAccessor(NativeCall* call, int index) {
  Player& player = *call->player;
  TimelineThread* clip = ThisClip(call);
  if (clip == nullptr) return;
  DisplayObject* object = clip->displayObject;
  if (index == kFiltersGet) {
    // Fresh filter objects holding copies: changing them changes nothing
    // until the array is assigned back.
    const CachedBitmap* cache = object->extras().cacheSurface;
    // An empty list stands in when the clip has no cache, so reading filters never creates one.
    FilterList none;
    FilterListToScriptArray(call, cache != nullptr ? cache->filters : none);
    return;
  }
  if (index == kFiltersSet) {
    if (call->argc < 1) return;
    CachedBitmap* cache = object->EnsureCache();
    if (cache == nullptr) return;
    FilterListFromScriptArray(player, call->argv[0], &cache->filters);
    // The bit follows the number of filters left after conversion, so assigning an array that
    // yields none switches filtering off.
    if (cache->filters.count > 0) cache->requestedFlags |= kCacheFilters;
    else cache->requestedFlags &= ~uint32_t{kCacheFilters};
    cache->stateFlags |= kCacheFiltersChanged;
    call->player->displayList().needsUpdate = true;
    Rebuild(object, cache);
    return;
  }
  // From here on getters also create the cache and ask for a display list update, not just
  // setters.
  CachedBitmap* cache = object->EnsureCache();
  if (cache == nullptr) return;
  call->player->displayList().needsUpdate = true;
  switch (index) {
    case kCacheAsBitmapGet:
      call->result.SetBool(object->GetCacheAsBitmap());
      return;
    case kCacheAsBitmapSet:
      if (call->argc < 1) return;
      object->SetCacheAsBitmap(ToBoolean(player, call->argv[0]));
      return;
    case kOpaqueBackgroundGet:
      if ((cache->requestedFlags & kCacheOpaqueBackground) != 0) {
        call->result.SetInt(player, static_cast<int32_t>(cache->opaqueColor & 0xFFFFFF));
      }
      return;
    case kOpaqueBackgroundSet:
      SetOpaqueBackground(call, object, cache);
      return;
    case kScrollRectGet:
      GetScrollRect(call, cache);
      return;
    case kScrollRectSet:
      SetScrollRect(call, object, cache);
      return;
    default:
      return;
  }
}

}  // namespace vxm
