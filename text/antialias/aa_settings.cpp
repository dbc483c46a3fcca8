/*
 * Keeps the text antialiasing engine and its two glyph caches in one settings object per
 * PlayerGlobals. GetTextAaSettings builds that object on the first request and hands out the same
 * one until ReleaseTextAaSettings deletes it, both under contextLock. The caches too are created
 * on first use, and a changed sprite level empties them.
 */
#include "text/antialias/aa_settings.h"

#include <mutex>

#include "core/memory/mem_alloc.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "text/layout/device_font_names.h"
#include "text/antialias/glyph_cache.h"
#include "text/player_text_calls.h"

namespace vxm {

AaSettings::AaSettings(int version) : movieVersion(version) {
  engine = OpenEngine();
  subPixel = IsClearTypeOn() ? 1 : 0;
  ImportBuiltinFontTables(&builtinTables);
}

AaSettings::~AaSettings() {
  // The caches go first, because destroying them still needs the open engine.
  DestroyCache(engine, fieldCache);
  DestroyCache(engine, imageCache);
  fieldCache = imageCache = nullptr;
  CloseEngine(engine);
}

// Being noexcept, a null from here makes the new expression skip the constructor and yield null.
void* AaSettings::operator new(size_t size) noexcept { return MemAlloc(size); }
void AaSettings::operator delete(void* pointer) { MemFree(pointer); }

GlyphCache* AaSettings::OpenDistanceFieldCache() {
  if (fieldCache != nullptr) return fieldCache;
  GlyphCacheParams params = kFieldCacheParams;
  // The budget is read only at creation; changing it later leaves an existing cache as it is.
  params.budget = fieldCacheBudget;
  fieldCache = CreateCache(engine, params);
  return fieldCache;
}

GlyphCache* AaSettings::OpenGlyphImageCache() {
  if (imageCache != nullptr) return imageCache;
  GlyphCacheParams params = kImageCacheParams;
  params.budget = imageCacheBudget;
  imageCache = CreateCache(engine, params);
  return imageCache;
}

void AaSettings::FlushCaches() {
  // globals is null until GetTextAaSettings fills it in after construction.
  PlayerGlobals* g = globals != nullptr ? globals : ProcessPlayerGlobals();
  std::lock_guard<std::recursive_mutex> hold(g->contextLock);
  ClearCache(engine, fieldCache);
  ClearCache(engine, imageCache);
}

void AaSettings::SetMaxLevel(uint32_t level, Sprite* sprite) {
  if (sprite == nullptr || sprite->aaMaxLevel == level) return;
  // Other levels are ignored: a sprite at 3 asked for 5 stays at 3 and nothing is flushed.
  if (level != 3 && level != 4 && level != 7) return;
  sprite->aaMaxLevel = level;
  if (sprite->displayObject != nullptr) sprite->displayObject->Invalidate();
  FlushCaches();
}

PlayerGlobals* AaGlobalsOf(PlayerCore* player) {
  Player* full = player != nullptr ? player->AsPlayer() : nullptr;
  PlayerGlobals* g = full != nullptr ? full->globals() : nullptr;
  return g != nullptr ? g : ProcessPlayerGlobals();
}

AaSettings* GetTextAaSettings(PlayerCore* player) {
  PlayerGlobals* g = AaGlobalsOf(player);
  std::lock_guard<std::recursive_mutex> hold(g->contextLock);
  if (g->aaSettings == nullptr) {
    Sprite* level0 = player != nullptr ? player->levelZero() : nullptr;
    auto* settings = new AaSettings(level0 != nullptr ? level0->CachedVersion() : 8);
    // After a failed allocation aaSettings stays null, so the next call tries again.
    if (settings != nullptr) settings->globals = g;
    g->aaSettings = settings;
  }
  return g->aaSettings;
}

void text_impl::ReleaseTextAaSettings(PlayerGlobals* globals) {
  if (globals == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(globals->contextLock);
  delete globals->aaSettings;
  globals->aaSettings = nullptr;
}

}  // namespace vxm
