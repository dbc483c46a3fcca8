/*
 * Manages the memory of a dictionary record and the moment of its deletion. The destructor runs
 * FreeData, which nulls each pointer it releases and so may also be called earlier.
 */
#include "player/movie/character.h"

#include "core/base/hash_table.h"
#include "core/memory/mem_alloc.h"
#include "media/sound/sound_mixer.h"
#include "player/timeline/sound_service.h"
#include "render/bitmapdata/bitmap_data.h"
#include "render/pixels/bitmap_surface.h"

namespace vxm {

Character::Character(Sprite* owner, uint16_t characterId, uint8_t characterKind, uint8_t code)
    : movie(owner), id(characterId), kind(characterKind), tagCode(code) {}

Character::~Character() {
  FreeData();
  MemFree(exportName);
}

// Being noexcept, a null from here makes the new expression yield null without running the
// constructor.
void* Character::operator new(size_t size) noexcept { return MemAlloc(size); }
void Character::operator delete(void* pointer) { MemFree(pointer); }

void Character::FreeData() {
  if (kind == kCharSound) {
    // No channel may go on reading the sound's data.
    if (SoundMixer* mixer = ProcessMixer()) mixer->StopSound(&sound);
  }
  if (bitmap != nullptr) {
    bitmap->Free();
    delete bitmap;
    bitmap = nullptr;
  }
  delete attachedSource;
  attachedSource = nullptr;
  MemFree(glyphBounds);
  glyphBounds = nullptr;
  delete kerning;
  kerning = nullptr;
  delete alignZones;
  alignZones = nullptr;
  MemFree(frameData);
  frameData = nullptr;
  MemFree(frameLengths);
  frameLengths = nullptr;
}

// May delete the record, so the caller must not touch it afterwards.
void Character::DropUser() {
  if (users > 0) --users;
  if (users == 0 && freePending) delete this;
}

}  // namespace vxm
