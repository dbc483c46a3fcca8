// Handlers of the control tags: placements, removals, frame and init
// actions, sound start, script limits and tab indexes.
#include "core/script/script_object.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "player/timeline/timeline_thread.h"
#include "render/filters/filter_list.h"

namespace vxm {

// Null means either a failed read or an id the dictionary does not know; callers that must tell
// them apart check reader.error().
Character* TimelineThread::ReadCharacterRef() {
  uint16_t id = reader.ReadU16Checked();
  if (reader.error() || movie == nullptr) return nullptr;
  return movie->FindCharacter(id);
}

void TimelineThread::OnPlaceObject() {
  if (displayObject == nullptr || displayList == nullptr) return;
  Character* c = ReadCharacterRef();
  uint16_t placeDepth = reader.ReadU16Checked();
  if (c == nullptr || reader.error()) return;
  PlaceRecord record;
  reader.ReadMatrix(&record.matrix);
  record.flags = kPlaceHasCharacter | kPlaceHasMatrix;
  // The colour transform has no flag in this tag: it is present only when bytes remain after the
  // matrix.
  if (reader.position() < reader.tagEnd()) {
    reader.ReadColorTransform(&record.colorTransform, false);
    record.flags |= kPlaceHasColorTransform;
  }
  record.character = c;
  record.owner = this;
  record.depth = placeDepth;
  displayList->PlaceObject(displayObject, &record);
}

void TimelineThread::OnPlaceObject2(bool isPlaceObject3) {
  if (displayObject == nullptr || displayList == nullptr) return;
  uint32_t tagFlags = reader.ReadU8();
  // The second flags byte fills bits 8 to 15, so one set of flag constants serves both tags.
  if (isPlaceObject3) tagFlags |= static_cast<uint32_t>(reader.ReadU8()) << 8;
  PlaceRecord record;
  record.depth = reader.ReadU16Checked();
  if (tagFlags & kPlaceHasCharacter) {
    record.character = ReadCharacterRef();
    // A placement that names an unknown character is dropped whole.
    if (record.character == nullptr) return;
  }
  bool version8 = player != nullptr && player->Version8RulesApply();
  // Set first, so a tag without a matrix still carries a valid one.
  SMatrix::SetIdentity(&record.matrix, version8);
  // The optional fields are packed in this fixed order with no markers of their own. Each one
  // flagged must be consumed even if its value is unused, or all later fields are read from the
  // wrong place.
  if (tagFlags & kPlaceHasMatrix) reader.ReadMatrix(&record.matrix);
  if (tagFlags & kPlaceHasColorTransform) reader.ReadColorTransform(&record.colorTransform, true);
  if (tagFlags & kPlaceHasRatio) record.ratio = reader.ReadU16Checked();
  if (tagFlags & kPlaceHasName) {
    const char* text = reader.ReadStringChecked();
    if (text != nullptr && player != nullptr) record.name = player->InternCString(text);
  }
  if (tagFlags & kPlaceHasClipDepth) record.clipDepth = reader.ReadU16Checked();
  // The list read here is freed at the end; the display list copies it.
  FilterList filters;
  if (tagFlags & kPlaceHasFilters) {
    filters.ReadFromTag(reader);
    record.filterList = &filters;
  }
  if (tagFlags & kPlaceHasBlendMode) record.blendMode = reader.ReadU8();
  if (tagFlags & kPlaceHasBitmapCache) record.cacheAsBitmap = reader.ReadU8();
  if ((tagFlags & kPlaceHasClipActions) && reader.position() < reader.tagEnd()) {
    record.clipActions = reader.Current();
    record.clipActionsLength = reader.tagEnd() - reader.position();
    record.clipActionsId = ActionId();
  } else {
    // Cleared when no bytes are left, so the display list never sees the flag without data behind
    // it.
    tagFlags &= ~kPlaceHasClipActions;
  }
  record.flags = tagFlags & 0xFFFF;
  record.clipActionsVersion = GetVersion();
  record.owner = this;
  // One check covers the reads above: if the data was cut, nothing has reached the display list
  // yet.
  if (reader.error()) return;
  if (tagFlags & kPlaceMove) {
    displayList->MoveObject(displayObject, &record);
  } else {
    DisplayObject* placed = displayList->PlaceObject(displayObject, &record);
    // Only a timeline that belongs to the placed object itself takes the id base.
    if (placed != nullptr && placed->timeline != nullptr && placed->timeline->displayObject == placed) {
      placed->timeline->clipActionsIdBase = record.clipActionsId;
    }
  }
}

void TimelineThread::OnRemoveObject(int code) {
  // This form carries a character id before the depth. It is read only to get past it; the depth
  // alone decides what is removed.
  if (code == kTagRemoveCharacter) reader.ReadU16Checked();
  uint16_t removeDepth = reader.ReadU16Checked();
  if (reader.error() || displayObject == nullptr || displayList == nullptr) return;
  displayList->RemoveAtDepth(displayObject, removeDepth);
}

// Nothing runs here: the position and length of the actions are queued, to be run later with this
// timeline as their target.
void TimelineThread::OnFrameActions() {
  if (displayList == nullptr) return;
  int32_t length = reader.tagEnd() - reader.position();
  displayList->queues[kQueueFrame]->Add(player, reader.Current(), ActionId(), this, -1, nullptr, length);
}

void TimelineThread::OnDoInitAction() {
  Character* c = ReadCharacterRef();
  // Bit 0 of spriteFlags marks init actions already queued, so a timeline that passes this tag
  // again does not queue them twice.
  if (c == nullptr || c->kind != kCharSprite || (c->spriteFlags & 1) != 0 || displayList == nullptr) return;
  int32_t length = reader.tagEnd() - reader.position();
  displayList->queues[kQueueInitialize]->Add(player, reader.Current(), ActionId(), this, -1, nullptr, length);
  c->spriteFlags |= 1;
}

void TimelineThread::OnScriptLimits() {
  uint16_t maxDepth = reader.ReadU16Checked();
  uint16_t seconds = reader.ReadU16Checked();
  if (reader.error() || player == nullptr) return;
  player->maxRecursion = maxDepth;
  uint32_t ms = uint32_t{seconds} * 1000u;
  // Capped at one minute: 15 seconds gives 15000 ms, while 90 seconds gives 60000. The largest
  // 16-bit value times 1000 still fits in 32 bits, so the product cannot wrap before the cap.
  player->scriptTimeLimitMs = ms > 60000u ? 60000u : ms;
}

void TimelineThread::OnSetTabIndex() {
  uint16_t tabDepth = reader.ReadU16Checked();
  uint16_t index = reader.ReadU16Checked();
  if (reader.error() || displayList == nullptr) return;
  DisplayObject* o = displayList->ChildAtDepth(displayObject, tabDepth);
  if (o != nullptr) o->SetTabIndex(index);
}

void TimelineThread::StartSound() {
  Character* c = ReadCharacterRef();
  // An id that belongs to another kind of character starts nothing.
  if (c == nullptr || c->kind != kCharSound) return;
  SoundInfo info;
  reader.ReadSoundInfo(&info);
  if (reader.error() || player == nullptr) return;
  player->StartTimelineSound(this, c, info);
}

}  // namespace vxm
