// Handlers of the definition tags: each makes a dictionary record (the first
// definition of an id wins) or completes an existing one, reading only the
// fixed fields and keeping a pointer into the movie buffer for the rest.
#include <algorithm>
#include <cstring>

#include "core/base/hash_table.h"
#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/movie/font_zones.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "player/timeline/timeline_thread.h"
#include "render/pixels/bitmap_surface.h"

namespace vxm {

// Starts a record for the handlers below. Null means the id could not be read or no new record was
// made; the handlers then return at once and leave an existing definition as it is.
Character* TimelineThread::DefineFromTag(uint8_t kind) {
  uint16_t id = reader.ReadU16Checked();
  if (reader.error() || movie == nullptr) return nullptr;
  Character* c = movie->DefineCharacter(id);
  if (c == nullptr) return nullptr;
  c->kind = kind;
  c->tagCode = static_cast<uint8_t>(reader.tagCode());
  return c;
}

void TimelineThread::OnDefineShape(int code) {
  Character* c = DefineFromTag(kCharShape);
  if (c == nullptr) return;
  reader.ReadRect(&c->bounds);
  // The edge bounds default to the full bounds, so they are usable for the shape tags that store
  // one rectangle.
  c->edgeBounds = c->bounds;
  if (code == kTagShapeDef4A || code == kTagShapeDef4B || code == kTagShapeDef4) {
    // Read for all three codes to move past the second rectangle, but kept only for kTagShapeDef4.
    SRect edges;
    reader.ReadRect(&edges);
    if (code == kTagShapeDef4) {
      c->edgeBounds = edges;
      c->shapeFlags = reader.ReadU8();
    }
  }
  // Taken last, so it points behind whichever fixed fields this code has.
  c->definition = reader.Current();
}

void TimelineThread::OnDefineMorphShape(int code) {
  Character* c = DefineFromTag(kCharMorph);
  if (c == nullptr) return;
  reader.ReadRect(&c->bounds);
  reader.ReadRect(&c->endBounds);
  c->edgeBounds = c->bounds;
  c->endEdgeBounds = c->endBounds;
  // The later forms hold two more rectangles, start and end; both must be read to reach the shape
  // data, even where they are not kept.
  if (code != kTagMorphDef) {
    SRect start, end;
    reader.ReadRect(&start);
    reader.ReadRect(&end);
    if (code == kTagMorphDef2) {
      c->edgeBounds = start;
      c->endEdgeBounds = end;
      c->shapeFlags = reader.ReadU8();
    }
  }
  c->definition = reader.Current();
}

void TimelineThread::OnDefineButton(int code) {
  Character* c = DefineFromTag(kCharButton);
  if (c == nullptr) return;
  if (code == kTagButtonDef2) c->buttonMenu = reader.ReadU8();
  // In the second form this points at the 16-bit action offset, which FirstButtonRecord skips. The
  // length is counted from the same point, and ButtonDataEnd adds it to the definition's offset.
  c->definition = reader.Current();
  c->buttonDataLength = reader.tagEnd() - reader.position();
}

void TimelineThread::OnButtonExtra(bool isColorTransform) {
  Character* c = ReadCharacterRef();
  if (c == nullptr || c->kind != kCharButton) return;
  // One reference serves both tags; the first tag of each sort wins and later ones are ignored.
  const uint8_t*& slot = isColorTransform ? c->buttonColors : c->buttonSounds;
  if (slot != nullptr) return;
  slot = reader.Current();
  (isColorTransform ? c->buttonColorsLength : c->buttonSoundsLength) = reader.tagEnd() - reader.position();
}

void TimelineThread::OnDefineBits(int code) {
  (void)code;
  int32_t tagStart = reader.tagStart();
  Character* c = DefineFromTag(kCharBitmap);
  if (c == nullptr) return;
  // The surface stays empty until FindBitmap first asks for it. It must exist already, because
  // FindBitmap and DecodeBitmap treat a null bitmap as nothing to decode.
  c->bitmap = new BitmapSurface();
  // The decoder re-reads the tag from its header.
  c->definition = reader.data() + tagStart;
}

void TimelineThread::OnJpegTables() {
  if (movie != nullptr) movie->TakeJpegTables(reader.Current(), reader.tagEnd() - reader.position());
}

void TimelineThread::OnDefineFont(int code) {
  Character* c = DefineFromTag(kCharFont);
  if (c == nullptr) return;
  // Cut to the size of the data, as a tag's stated end may lie beyond it.
  c->dataEnd = reader.data() + std::min(reader.tagEnd(), reader.size());
  // This form has no flags, name or glyph count, so the glyph offsets begin right after the id.
  if (code == kTagFontDef) {
    c->aaFallback = 1;
    c->glyphOffsets = reader.Current();
    c->definition = reader.Current();
    return;
  }
  c->fontFlags = reader.ReadU8();
  uint8_t language = reader.ReadU8();
  // Before version 6 the language byte is ignored and flag 0x40 chooses between 2 and 1. From
  // version 6 the byte counts, with 0 taken as 1.
  if (GetVersion() < 6) language = (c->fontFlags & 0x40) ? 2 : 1;
  if (language == 0) language = 1;
  c->fontLanguage = language;
  int32_t nameStart = reader.position();
  int nameLength = reader.ReadU8();
  // The length comes from one byte, so at most 255 characters are copied and the ending zero fits.
  // A failed read gives an empty name.
  char name[256];
  int32_t copied = reader.ReadData(name, nameLength);
  name[copied < 0 ? 0 : copied] = 0;
  c->glyphCount = reader.ReadU16Checked();
  // Covers the length byte, the name and the glyph count: a 5-byte name gives 1 + 5 + 2 = 8.
  c->fontNameBytes = reader.position() - nameStart;
  // The mask 0x43 keeps the same three style bits (1, 2 and 64) that OnDefineFontInfo builds.
  if (movie != nullptr) movie->RegisterFontName(name, c->fontFlags & 0x43, c);
  c->glyphOffsets = reader.Current();
  c->definition = reader.Current();
  if ((c->fontFlags & 0x80) == 0 || c->glyphCount == 0) return;
  // Layout: skip the offset and code tables to the ascent.
  bool wideOffsets = (c->fontFlags & 0x08) != 0;
  bool wideCodes = (c->fontFlags & 0x04) != 0;
  int32_t tableStart = reader.position();
  // Steps over one offset per glyph to the field that says where the code table starts, counted
  // from tableStart. With 100 glyphs and narrow offsets, that field lies 200 bytes in.
  reader.Skip(int32_t{c->glyphCount} * (wideOffsets ? 4 : 2));
  uint32_t codeOffset = wideOffsets ? reader.ReadU32Checked() : reader.ReadU16Checked();
  reader.SetPosition(tableStart);
  // The mask keeps the value positive as a signed 32-bit distance.
  reader.Skip(static_cast<int32_t>(codeOffset & 0x7FFFFFF));
  reader.Skip(int32_t{c->glyphCount} * (wideCodes ? 2 : 1));
  reader.Skip(6 + 2 * int32_t{c->glyphCount});  // ascent, descent, leading, advances
  // Checked before allocating, so a bad offset costs no memory; the font simply has no layout
  // data.
  if (reader.error() || reader.position() > reader.tagEnd()) return;
  c->glyphBounds = static_cast<SRect*>(MemAlloc(sizeof(SRect) * c->glyphCount));
  if (c->glyphBounds == nullptr) return;
  for (uint32_t i = 0; i < c->glyphCount; ++i) {
    // MemAlloc gives raw memory, so each rectangle is constructed in place. FreeData releases the
    // block with MemFree.
    new (&c->glyphBounds[i]) SRect();
    reader.ReadRect(&c->glyphBounds[i]);
  }
  uint16_t kerningCount = reader.ReadU16Checked();
  if (reader.error() || kerningCount == 0) return;
  c->kerning = new HashTable(kerningCount, 0);
  if (c->kerning == nullptr) return;
  for (uint32_t i = 0; i < kerningCount && !reader.error(); ++i) {
    uint32_t first = wideCodes ? reader.ReadU16Checked() : reader.ReadU8();
    uint32_t second = wideCodes ? reader.ReadU16Checked() : reader.ReadU8();
    auto adjust = static_cast<int16_t>(reader.ReadU16Checked());
    if (reader.error()) break;
    // The pair of codes forms the key: 65 and 86 give 0x00410056. The adjustment is widened with
    // its sign, so a negative value survives the trip through uintptr_t if it is read back as
    // signed.
    c->kerning->Insert((first << 16) | second, static_cast<uintptr_t>(static_cast<intptr_t>(adjust)));
  }
}

void TimelineThread::OnDefineFontInfo(int code) {
  Character* c = ReadCharacterRef();
  if (c == nullptr || c->kind != kCharFont) return;
  if (c->fontInfo == nullptr) {
    c->fontInfo = reader.Current();
    c->fontInfoEnd = reader.data() + std::min(reader.tagEnd(), reader.size());
  }
  c->fontInfoCode = static_cast<uint8_t>(code);
  int nameLength = reader.ReadU8();
  char name[256];
  int32_t copied = reader.ReadData(name, nameLength);
  name[copied < 0 ? 0 : copied] = 0;
  uint8_t info = reader.ReadU8();
  // Moves the info bits to the places used by font registration: 0x26 becomes 1 + 2 + 64 = 67.
  int style = ((info & 0x02) ? 1 : 0) | ((info & 0x04) ? 2 : 0) | ((info & 0x20) ? 64 : 0);
  if (code == kTagFontInfoDef2) {
    c->fontLanguage = reader.ReadU8();
  } else {
    c->fontLanguage = (info & 0x40) ? 2 : 1;
  }
  if (movie != nullptr) movie->RegisterFontName(name, style, c);
}

void TimelineThread::OnDefineFontAlignZones() {
  Character* c = ReadCharacterRef();
  if (c == nullptr || c->kind != kCharFont) return;
  // The top two bits give a hint from 0 to 3. It is updated by each such tag, while the zone table
  // is built only once.
  c->thicknessHint = reader.ReadU8() >> 6;
  if (c->alignZones != nullptr || c->movie == nullptr) return;
  const Movie* owner = c->movie;
  c->alignZones = ReadAlignZones(*c, &reader, owner->buffer, owner->bytesLoaded, c->movie->CachedVersion());
}

void TimelineThread::OnTextSettings() {
  Character* c = ReadCharacterRef();
  if (c == nullptr) return;
  // Anti-alias bits, thickness and sharpness: a shorter record counts as none.
  constexpr int32_t kTextSettingsBytes = 9;
  const int32_t end = std::min(reader.tagEnd(), reader.size());
  // A record that is too short also clears settings that an earlier tag had set.
  c->textSettings = end - reader.position() >= kTextSettingsBytes ? reader.Current() : nullptr;
}

void TimelineThread::OnDefineText(int code) {
  (void)code;
  Character* c = DefineFromTag(kCharStaticText);
  if (c == nullptr) return;
  c->dataEnd = reader.data() + std::min(reader.tagEnd(), reader.size());
  reader.ReadRect(&c->bounds);
  c->edgeBounds = c->bounds;
  c->definition = reader.Current();
}

void TimelineThread::OnDefineEditText() {
  Character* c = DefineFromTag(kCharTextField);
  if (c == nullptr) return;
  c->dataEnd = reader.data() + std::min(reader.tagEnd(), reader.size());
  reader.ReadRect(&c->bounds);
  c->edgeBounds = c->bounds;
  // Points at the two flag bytes read below, so a later reader of the definition meets them again.
  c->definition = reader.Current();
  reader.ReadU8();
  uint8_t second = reader.ReadU8();
  // A clear low bit marks the whole display list as holding device-font text.
  if ((second & 0x01) == 0 && displayList != nullptr) displayList->deviceFontText = true;
}

void TimelineThread::OnDefineSound() {
  // The id is read here and not through DefineFromTag, because it is needed again to free a
  // rejected sound.
  uint16_t id = reader.ReadU16Checked();
  if (reader.error() || movie == nullptr) return;
  Character* c = movie->DefineCharacter(id);
  if (c == nullptr) return;
  c->kind = kCharSound;
  c->tagCode = kTagSoundDef;
  c->soundFormat = reader.ReadU8();
  c->sampleCount = reader.ReadU32Checked();
  int codec = c->soundFormat >> 4;
  // The codec is the upper half of the format byte (0x2F gives 2). Codec 2 has an extra 16-bit
  // count ahead of its data, which must be read before the data pointer and length are taken.
  if (codec == 2) c->seekSamples = reader.ReadU16Checked();
  c->definition = reader.Current();
  c->soundLength = reader.tagEnd() - reader.position();
  if (codec >= 7 || reader.error() || c->soundLength < 0) {
    // Removes the record just made, so a sound with an unsupported codec or cut header cannot be
    // found by its id.
    movie->FreeCharacter(id);
    return;
  }
  c->sound.format = c->soundFormat;
  c->sound.sampleCount = c->sampleCount;
  // Points into the movie buffer, with no copy made; the buffer must outlive any channel playing
  // the sound.
  c->sound.data = c->definition;
  c->sound.dataLength = uint32_t(c->soundLength);
  c->sound.skipCount = codec == 2 ? c->seekSamples : 0;
}

void TimelineThread::OnDefineSprite() {
  Character* c = DefineFromTag(kCharSprite);
  if (c == nullptr) return;
  c->frameCount = reader.ReadU16Checked();
  // The sprite's own tags stay unread here; only their start and length are kept, and a negative
  // length becomes an empty stream.
  c->streamLength = reader.tagEnd() - reader.position();
  if (c->streamLength < 0) c->streamLength = 0;
  c->spriteFlags = 0;
  c->definition = reader.Current();
}

void TimelineThread::OnDefineScalingGrid() {
  Character* c = ReadCharacterRef();
  if (c == nullptr) return;
  c->scalingGrid = reader.Current();
}

void TimelineThread::OnDefineVideoStream() {
  uint16_t id = reader.ReadU16Checked();
  if (reader.error() || movie == nullptr) return;
  Character* c = movie->DefineCharacter(id);
  if (c == nullptr) return;
  c->kind = kCharVideo;
  c->tagCode = kTagVideoStreamDef;
  c->videoFrames = reader.ReadU16Checked();
  uint16_t width = reader.ReadU16Checked();
  uint16_t height = reader.ReadU16Checked();
  c->videoFlags = reader.ReadU8();
  c->videoCodec = reader.ReadU8();
  c->lastVideoFrame = 65535;
  // Pixels become twips, 20 to the pixel: a width of 320 gives 6400.
  c->bounds = SRect{0, int32_t{width} * 20, 0, int32_t{height} * 20};
  c->edgeBounds = c->bounds;
  // Without frames both tables stay null, which is why OnVideoFrame checks videoFrames before
  // using them.
  if (c->videoFrames == 0) return;
  c->frameData = static_cast<const uint8_t**>(MemAlloc(sizeof(uint8_t*) * c->videoFrames));
  c->frameLengths = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * c->videoFrames));
  if (c->frameData == nullptr || c->frameLengths == nullptr) {
    movie->FreeCharacter(id);
    return;
  }
  // A frame whose tag has not arrived yet reads as null data of length 0.
  std::memset(c->frameData, 0, sizeof(uint8_t*) * c->videoFrames);
  std::memset(c->frameLengths, 0, sizeof(int32_t) * c->videoFrames);
}

void TimelineThread::OnVideoFrame() {
  Character* c = ReadCharacterRef();
  uint16_t frame = reader.ReadU16Checked();
  if (c == nullptr || reader.error() || c->kind != kCharVideo || c->videoFrames == 0) return;
  // The remainder keeps the index inside the tables: with 10 frames, number 12 lands in slot 2. A
  // later tag for the same slot replaces the earlier one.
  int index = frame % c->videoFrames;
  c->frameData[index] = reader.Current();
  c->frameLengths[index] = reader.tagEnd() - reader.position();
}

void TimelineThread::OnExportAssets() {
  uint16_t count = reader.ReadU16Checked();
  for (uint32_t i = 0; i < count && !reader.error(); ++i) {
    uint16_t id = reader.ReadU16Checked();
    const char* name = reader.ReadStringChecked();
    // Cut data ends the loop, but names already added stay exported. An unknown id is passed over
    // without stopping.
    if (reader.error() || name == nullptr || movie == nullptr) break;
    Character* c = movie->FindCharacter(id);
    if (c != nullptr) movie->AddExport(name, c);
  }
}

}  // namespace vxm
