/*
 * Walks a button's records directly in the movie buffer, keeping no parsed copy. FirstButtonRecord
 * checks the pointers and gives the start; the other two functions rely on that check having
 * passed. ReadButtonRecord moves the caller's position only after a whole record, so a zero flags
 * byte or cut data ends the walk.
 */
#include "player/movie/button_records.h"

#include "player/movie/character.h"
#include "player/movie/movie_reader.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "render/filters/filter_list.h"

namespace vxm {

int32_t FirstButtonRecord(const Character* button) {
  if (button == nullptr || button->kind != kCharButton || button->movie == nullptr || button->definition == nullptr)
    return -1;
  const Sprite* movie = button->movie;
  if (movie->buffer == nullptr) return -1;
  const int64_t offset = button->definition - movie->buffer;
  if (offset < 0 || offset > movie->bytesLoaded) return -1;
  // The second form keeps a 16-bit action offset before its records.
  return static_cast<int32_t>(button->tagCode == kTagButtonDef2 ? offset + 2 : offset);
}

int32_t ButtonDataEnd(const Character* button) {
  const Sprite* movie = button->movie;
  const int64_t start = button->definition - movie->buffer;
  int64_t end = movie->bytesLoaded;
  // The smaller end wins: a start of 1000, a length of 200 and 1100 bytes loaded give 1100.
  if (button->buttonDataLength > 0 && start + button->buttonDataLength < end) end = start + button->buttonDataLength;
  return static_cast<int32_t>(end);
}

bool ReadButtonRecord(const Character* button, int32_t* position, ButtonRecordEntry* out) {
  const Sprite* movie = button->movie;
  const int version = movie->CachedVersion();
  MovieReader r;
  r.SetBuffer(movie->buffer, ButtonDataEnd(button), *position, version, MovieReader::kNoEndLimit);
  const uint8_t flags = r.ReadU8();
  if (flags == 0 || r.error()) return false;
  out->states = flags & 0x0F;
  out->characterId = r.ReadU16();
  out->depth = r.ReadU16();
  r.ReadMatrix(&out->matrix);
  // The caller reuses one entry for several records, so optional fields are reset here.
  out->colorTransform.SetIdentity();
  if (button->tagCode == kTagButtonDef2) r.ReadColorTransform(&out->colorTransform, true);
  out->blendMode = 1;
  out->filterPosition = -1;
  if (version >= 8) {
    if (flags & 0x10) {
      out->filterPosition = r.position();
      // Parsed only to move the reader past the list.
      FilterList skipped;
      skipped.ReadFromTag(r);
      skipped.Clear();
    }
    if (flags & 0x20) out->blendMode = r.ReadU8();
  }
  if (r.error()) return false;
  *position = r.position();
  return true;
}

}  // namespace vxm
