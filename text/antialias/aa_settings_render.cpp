/*
 * Unpacks a character's text-settings bytes into a record held in the display object's extras, and
 * resolves unset values when they are asked for. GetTextRenderSettings is the way in: it reuses
 * the record while the character id matches and otherwise replaces it. The effective getters read
 * the defining movie or the process settings on each call, so a later change there takes effect
 * without rebuilding the record.
 */
#include "text/antialias/aa_settings_render.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/player_globals.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "text/antialias/aa_settings.h"
#include "text/player_text_calls.h"

namespace vxm {
namespace {

float LittleEndianFloat(const uint8_t* p) {
  const uint32_t bits = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

// Reads nine bytes: the type in the top two bits of byte 0, the grid fit in the next three, then
// two floats at offsets 1 and 5. For example, 0x48 gives type 1 and grid fit 1. Null data keeps
// the member defaults, so the type is then normal rather than unset.
TextRenderSettings::TextRenderSettings(DisplayObject* object, uint16_t id, const uint8_t* data)
    : owner(object), characterId(id) {
  if (data == nullptr) return;
  antiAliasType = data[0] >> 6;
  gridFitType = (data[0] >> 3) & 7;
  thickness = LittleEndianFloat(data + 1);
  sharpness = LittleEndianFloat(data + 5);
}

// Because this is noexcept, a null result makes the new expression yield null without running the
// constructor, which GetTextRenderSettings tests for.
void* TextRenderSettings::operator new(size_t size) noexcept { return MemAlloc(size); }
void TextRenderSettings::operator delete(void* pointer) { MemFree(pointer); }

Sprite* DefiningRoot(const DisplayObject* object) {
  if (object == nullptr) return nullptr;
  if (object->character != nullptr && object->character->movie != nullptr) {
    Sprite* m = object->character->movie;
    return m->movie != nullptr ? m->movie : m;
  }
  const TimelineThread* t = object->timeline;
  if (t == nullptr && object->parent != nullptr) t = object->parent->timeline;
  return t != nullptr ? t->movie : nullptr;
}

uint32_t TextRenderSettings::GetAntiAliasType() const {
  const Sprite* root = DefiningRoot(owner);
  if (owner != nullptr && root != nullptr && root->aaOverride != kAaUnset) return root->aaOverride;
  if (antiAliasType != kAntiAliasUnset) return antiAliasType;
  const int version = root != nullptr ? root->CachedVersion() : 8;
  return version > 7 ? kAntiAliasAdvanced : kAntiAliasNormal;
}

uint32_t TextRenderSettings::GetGridFitType() const {
  if (gridFitType != kTextGridUnset) return gridFitType;
  PlayerGlobals* g = owner != nullptr ? AaGlobalsOf(owner->GetPlayer()) : ProcessPlayerGlobals();
  const AaSettings* settings = g->aaSettings;
  if (settings != nullptr && settings->defaultGridFit != kAaUnset) return settings->defaultGridFit;
  return kTextGridPixel;
}

TextRenderSettings* GetTextRenderSettings(DisplayObject* object) {
  if (object == nullptr) return nullptr;
  auto* current = static_cast<TextRenderSettings*>(object->extras().textRenderSettings);
  const Character* c = object->character;
  const uint16_t id = c != nullptr ? c->id : 0;
  if (current != nullptr && current->characterId == id) return current;
  auto* made = new TextRenderSettings(object, id, c != nullptr ? c->textSettings : nullptr);
  if (made == nullptr) return current;
  object->SetTextRenderSettings(made);
  if (object->extras().textRenderSettings != made) {  // the object's extras could not be made
    delete made;
    return current;
  }
  // Freed only once the new record is in place, so a failed replacement still leaves the caller
  // the old one. A pointer kept from an earlier call dangles after this.
  delete current;
  return made;
}

bool IsAdvancedAntiAliasing(DisplayObject* object) {
  const TextRenderSettings* s = GetTextRenderSettings(object);
  return s != nullptr && s->GetAntiAliasType() == kAntiAliasAdvanced;
}

void text_impl::FreeTextRenderSettings(void* settings) { delete static_cast<TextRenderSettings*>(settings); }

}  // namespace vxm
