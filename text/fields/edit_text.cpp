/*
 * Creates, initialises and tears down text fields. Both constructors make the painter and then run
 * InitFromCharacter, which resets the state, settles the movie version and either reads the
 * character's record or takes the format it was given. A placed field works from its display
 * object; a detached one has only a movie and a format. DetachObject and the destructor both
 * unbind the field, so the player's bindings table keeps no pointer to a field that is gone.
 */
#include "text/fields/edit_text.h"

#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/garbage_collector.h"
#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/movie/movie_reader.h"
#include "player/player.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "text/layout/embedded_font.h"
#include "text/fields/restrict_set.h"
#include "text/layout/text_painter.h"

namespace vxm {

namespace {

// Fixed-mode 0.05 and 20.0 of a detached field.
constexpr int32_t kFixedTwentieth = 3276;
// Both are 16.16 values. 0.05 * 65536 is 3276.8, cut to 3276, so the two scales multiply to 65520
// / 65536, slightly less than one.
constexpr int32_t kFixedTwenty = 0x140000;

}  // namespace

EditText::EditText(DisplayObject* object) {
  colorTransform.SetIdentity();
  // The painter has to exist first, because InitFromCharacter begins by writing through it.
  painter = NewFieldPainter(this);
  InitFromCharacter(object, nullptr, nullptr);
}

EditText::EditText(Sprite* movie, const TextFormatRecord* format) {
  colorTransform.SetIdentity();
  painter = NewFieldPainter(this);
  InitFromCharacter(nullptr, movie, format);
}

EditText* EditText::NewPlaced(DisplayObject* object) {
  if (object == nullptr) return nullptr;
  GarbageCollector* gc = GarbageCollector::Of(object);
  return new (gc) EditText(object);
}

EditText* EditText::NewDetached(GarbageCollector* gc, Sprite* movie, const TextFormatRecord* format) {
  if (gc == nullptr) return nullptr;
  return new (gc) EditText(movie, format);
}

EditText* EditTextOf(const DisplayObject* object) {
  return object != nullptr ? static_cast<EditText*>(object->extras().editText) : nullptr;
}

Sprite* EditText::FontMovie() const {
  // A placed field without a timeline gets null here; it does not fall back to detachedMovie.
  if (displayObject != nullptr) return displayObject->timeline != nullptr ? displayObject->timeline->movie : nullptr;
  return detachedMovie;
}

int EditText::GetMovieVersion() {
  // The answer is cached, so the pointers read below must be set before the first call. The
  // sources are tried in order until one gives a version other than zero: the display object, its
  // timeline's movie or the detached movie, the player, and at last 8.
  if (movieVersion != 0) return movieVersion;
  int version = 0;
  if (displayObject != nullptr) {
    version = displayObject->GetMovieVersion();
    if (version == 0 && displayObject->timeline != nullptr && displayObject->timeline->movie != nullptr) {
      version = displayObject->timeline->movie->CachedVersion();
    }
  } else if (detachedMovie != nullptr) {
    version = detachedMovie->CachedVersion();
  }
  if (version == 0 && player != nullptr) version = player->GetCurrentVersion();
  if (version == 0) version = 8;
  movieVersion = version;
  return version;
}

// Works on a new field and on one already in use: owned strings are freed before their pointers
// are cleared, and old lines go before the first new one is added.
void EditText::InitFromCharacter(DisplayObject* object, Sprite* movie, const TextFormatRecord* format) {
  painter->field = this;
  recordOffset = 0;
  MemFree(styledSource);
  styledSource = nullptr;
  movieVersion = 0;
  // These stores come before the first GetMovieVersion call below, which reads them and keeps its
  // result. A movie is stored only when there is no display object.
  GcStore(this, &displayObject, object);
  GcStore(this, &detachedMovie, object == nullptr ? movie : nullptr);
  PlayerCore* owner = nullptr;
  if (object != nullptr) {
    owner = object->GetPlayer();
  } else if (movie != nullptr) {
    owner = movie->player;
  }
  GcStore(this, &player, owner);
  Player* full = owner != nullptr ? owner->AsPlayer() : nullptr;
  globals = full != nullptr ? full->globals() : nullptr;

  flags = 0;
  if (object == nullptr && format != nullptr && movie != nullptr) {
    const char* name = format->FontNameFor(GetMovieVersion());
    // An exported character of this name is preferred to a font found by name and style. If
    // neither exists, the embedded-fonts flag stays off.
    const Character* found = FollowExport(movie, name);
    if (found == nullptr) found = movie->Movie::FindFontByName(name, int(format->styleFlags & 0x43));
    if (found != nullptr) flags = kEditEmbedFonts;
  }

  linkState = 0;
  linkBegin = linkEnd = -1;
  MemFree(linkSavedFormats);
  linkSavedFormats = nullptr;
  images = nullptr;
  lastScroll = lastMaxScroll = lastHscroll = lastMaxHscroll = 0;
  imeComposing = 0;
  pendingLeadByte = -1;

  const int version = GetMovieVersion();
  const bool float8 = version >= 8 && owner != nullptr && owner->Version8RulesApply();
  if (object == nullptr) {
    if (float8) {
      // The two matrices undo each other: a length of 100 becomes 5 through toDevice and 100 again
      // through fromDevice.
      SMatrix::SetFloatScale(0.05f, 0.05f, &toDevice);
      SMatrix::SetFloatScale(20.0f, 20.0f, &fromDevice);
    } else {
      SMatrix::SetScale(kFixedTwentieth, kFixedTwentieth, &toDevice);
      SMatrix::SetScale(kFixedTwenty, kFixedTwenty, &fromDevice);
    }
  } else {
    // The matrix mode follows the player's current version; the field's own movie version counts
    // only when there is no player.
    const bool floatMode = owner != nullptr ? owner->GetCurrentVersion() >= 8 : version >= 8;
    SMatrix::SetIdentity(&toDevice, floatMode);
    SMatrix::SetIdentity(&fromDevice, floatMode);
  }

  bounds.SetEmpty();
  autoSize = kAutoSizeNone;
  mouseWheelEnabled = 1;

  const Character* c = object != nullptr ? object->character : nullptr;
  MemFree(variableName);
  variableName = nullptr;
  MemFree(initialText);
  initialText = nullptr;
  maxChars = 0;
  if (c == nullptr || c->definition == nullptr) {
    // The variable name is null here, so this drops any earlier binding and resets boundPath to an
    // empty string. ReadRecord makes the same call once it has the name.
    Rebind();
  } else {
    ReadRecord();
  }

  if (c != nullptr) {
    bounds = c->bounds;
    recordBounds = c->bounds;
  } else {
    bounds.SetEmpty();
    recordBounds.SetEmpty();
  }
  scroll = hscroll = 0;
  layoutWrap = 0;
  selectionBegin = selectionEnd = 0;
  mouseSelecting = 0;
  borderColor = 0xFF000000;
  backgroundColor = 0xFFFFFFFF;

  if (object == nullptr && format != nullptr) {
    currentFormat = *format;
  } else {
    BuildDefaultFormat(&currentFormat, nullptr);
  }

  deviceUnits = 0;
  FreeLines();
  // An empty field still holds one line.
  InsertLine(0);
  scrollEventPending = 0;
  autoSizeValid = 0;
  maxLineWidth = maxLineHeight = -1;
  GcStore(this, &styleSheet, static_cast<StyleSheetHook*>(nullptr));
  glyphRendererOn = 0;
  batchEdit = 0;
}

const Character* EditText::FollowExport(const Sprite* movie, const char* name) {
  const Character* c = movie != nullptr ? movie->Movie::FindExport(name) : nullptr;
  // An import may lead to another import, so the chain is followed up to a fixed depth, which also
  // ends a circular one. A chain that still stops at an import counts as not found.
  for (int i = 0; c != nullptr && c->kind == kCharImport && i < Movie::kMaxImportDepth; ++i) c = c->imported;
  return c != nullptr && c->kind != kCharImport ? c : nullptr;
}

// The record after the character id and rectangle: flags, font, colour,
// maximum length, layout, variable name and initial text, bounded by its tag.
void EditText::ReadRecord() {
  const Character* c = displayObject->character;
  MovieReader reader;
  // A missing end, or one before the start, gives size zero instead of a negative length.
  const int64_t size = c->dataEnd != nullptr && c->dataEnd >= c->definition ? c->dataEnd - c->definition : 0;
  reader.SetBuffer(c->definition, static_cast<int32_t>(size), 0, GetMovieVersion(), MovieReader::kDefaultEndLimit);
  flags = reader.ReadU16();
  if (flags & kEditBorder) flags |= kEditBackground;
  if (flags & kEditAutoSize) autoSize = kAutoSizeLeft;
  // Font and colour are not used here but must be stepped over; with both present, the later
  // fields would otherwise be read eight bytes too early.
  if (flags & kEditHasFont) reader.Skip(4);
  if (flags & kEditHasColor) reader.Skip(4);
  maxChars = (flags & kEditHasMaxLength) ? reader.ReadU16() : 0;
  if (flags & kEditHasLayout) {
    // The byte is read even for HTML fields, which ignore it, to keep the reader in step. Margins
    // are unsigned, but indent and leading are signed: 0xFFEC means -20.
    const uint8_t align = reader.ReadU8();
    if ((flags & kEditHtml) == 0) currentParagraph.align = align;
    currentParagraph.leftMargin = reader.ReadU16();
    currentParagraph.rightMargin = reader.ReadU16();
    currentParagraph.indent = static_cast<int16_t>(reader.ReadU16());
    currentParagraph.leading = static_cast<int16_t>(reader.ReadU16());
  }
  variableName = reader.pastData() ? nullptr : reader.ReadStringCopyChecked();
  Rebind();
  // The text follows the name, so it is read only if the name left the reader inside the record
  // and without error. Otherwise initialText stays null.
  if ((flags & kEditHasText) && !reader.pastData() && !reader.error()) initialText = reader.ReadStringCopyChecked();
}

void EditText::DetachObject() {
  // Once unbound, the field gets no more variable updates. With displayObject null, the destructor
  // later leaves the display object alone.
  Unbind();
  displayObject = nullptr;
}

void EditText::FreeLines() {
  for (int32_t i = 0; i < lineCount; ++i) {
    if (lines[i] == nullptr) continue;
    length -= lines[i]->count;
    delete lines[i];
  }
  MemFree(lines);
  lines = nullptr;
  lineCount = lineCapacity = 0;
  length = 0;
  charCount = 0;
}

void EditText::FreeFormats() {
  // The tables are raw blocks and MemFree runs no destructors, so each record in use is destroyed
  // by hand first.
  for (int32_t i = 0; i < runCount; ++i) runs[i].~RunFormatRecord();
  MemFree(runs);
  runs = nullptr;
  runCount = runCapacity = 0;
  for (int32_t i = 0; i < paragraphCount; ++i) paragraphs[i].~ParagraphFormat();
  MemFree(paragraphs);
  paragraphs = nullptr;
  paragraphCount = paragraphCapacity = 0;
}

EditText::~EditText() {
  // Must come before boundPath is freed, since the binding is removed by that path.
  Unbind();
  if (displayObject != nullptr) {
    // The display object may already hold another field, which must stay in place.
    if (displayObject->extras().editText == this) displayObject->SetEditText(nullptr);
    displayObject = nullptr;
  }
  MemFree(styledSource);
  MemFree(boundPath);
  MemFree(variableName);
  styledSource = boundPath = variableName = nullptr;
  FreeLines();
  FreeFormats();
  MemFree(initialText);
  initialText = nullptr;
  images = nullptr;
  FreeBitmapDrawing();
  DropGlyphRenderer();
  delete painter;
  painter = nullptr;
  MemFree(restrictText);
  restrictText = nullptr;
  delete restrictSet;
  restrictSet = nullptr;
  MemFree(linkSavedFormats);
  linkSavedFormats = nullptr;
  linkState = 0;
}

}  // namespace vxm
