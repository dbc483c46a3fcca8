// Clips changed by script commands rather than tags: duplicates at a new
// depth, the empty clip that takes an unloaded clip's place, init objects
// and the construct event run at once.
#include "core/memory/garbage_collector.h"
#include "player/interpreter/action_interpreter.h"
#include "player/script_clips/clip_properties.h"
#include "core/script/object_ref.h"
#include "core/script/script_object.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/drawing_commands.h"
#include "player/player.h"
#include "player/movie/sprite.h"

namespace vxm {

namespace {

// Exclusive bound: 0x7EFFFFFD is the highest depth a duplicate may take.
constexpr int32_t kDuplicateDepthLimit = 0x7EFFFFFE;

bool HasColorTransform(const DisplayObject* object) {
  SColorTransform identity;
  identity.SetIdentity();
  return !object->extras().colorTransform.Equals(identity);
}

// The colour transform, clip depth and clip actions of `from` into a record.
void CopyPlacementFields(const DisplayObject* object, const TimelineThread* from, PlaceRecord* record) {
  if (HasColorTransform(object)) {
    record->colorTransform = object->extras().colorTransform;
    record->flags |= kPlaceHasColorTransform;
  }
  // A null `from` copies no clip actions. The data pointer is shared with the source, and the
  // version comes from its clipEvents so that the event flags are read at the same width: 16 bits
  // below version 6, else 32.
  if (from != nullptr && from->clipActions != nullptr && from->clipEvents.HasBlocks()) {
    record->flags |= kPlaceHasClipActions;
    record->clipActions = from->clipActions;
    record->clipActionsLength = from->clipActionsLength;
    record->clipActionsId = from->clipActionsIdBase;
    record->clipActionsVersion = from->clipEvents.version();
    record->clipActionsSecurity = from->clipEvents.securityContext();
  }
  record->blendMode = 1;
}

// A record of its own for a duplicate of a loaded movie's clip; it goes
// with the object that shows it.
Character* CopyLoadedMovieCharacter(const Character* c, const TimelineThread* source) {
  auto* copy = new Character(c->movie, c->id, c->kind, c->tagCode);
  if (copy == nullptr) return nullptr;
  copy->frameCount = c->frameCount;
  copy->streamLength = c->streamLength;
  copy->spriteFlags = c->spriteFlags;
  copy->loadedMovie = c->loadedMovie;
  copy->edgeBounds = c->edgeBounds;
  copy->bounds = c->bounds;
  copy->scalingGrid = c->scalingGrid;
  copy->flags = c->flags | kCharOwnedByObject;
  copy->definition = source->reader.data();
  copy->freePending = true;
  return copy;
}

}  // namespace

// Copies the source's placement into a fresh record, clears the target depth, places the new
// object there and then carries over drawings and the scale-9 grid. When placing fails the result
// is null, but whatever stood at that depth has already been removed.
DisplayObject* Sprite::DuplicateClip(TimelineThread* parent, TimelineThread* source, ScriptValue name, int32_t depth,
                                     ScriptObject* initObject) {
  if (parent == nullptr || source == nullptr || parent->displayList == nullptr) return nullptr;
  DisplayObject* from = source->displayObject;
  DisplayObject* parentObject = parent->displayObject;
  PlayerCore* player = source->player;
  if (from == nullptr || parentObject == nullptr || player == nullptr || from->character == nullptr) return nullptr;
  DisplayList& list = *parent->displayList;
  // The ref and the script object are noted before the display list changes, to tell later whether
  // the source outlived the change.
  ObjectRef* sourceRef = source->scriptObject != nullptr ? source->scriptObject->GetObjectRef(*player) : nullptr;
  ScriptObject* sourceObject = source->scriptObject;

  PlaceRecord record;
  record.flags = kPlaceHasCharacter | kPlaceHasMatrix | kPlaceByScript;
  record.depth = depth;
  record.initObject = initObject;
  record.matrix = from->matrix;
  record.name = name;
  if (!name.IsUndefined()) record.flags |= kPlaceHasName;
  record.clipDepth = from->extras().clipDepth;
  if (record.clipDepth != 0) record.flags |= kPlaceHasClipDepth;
  CopyPlacementFields(from, source, &record);

  Character* character = from->character;
  Character* ownCopy = nullptr;
  // Other kinds share the source's character; a loaded movie gets a record of its own whose
  // definition points at this source's data.
  if (character->kind == kCharLoadedMovie) {
    ownCopy = CopyLoadedMovieCharacter(character, source);
    if (ownCopy == nullptr) return nullptr;
    character = ownCopy;
    record.flags |= kPlaceDuplicateMovie;
  }
  record.character = character;

  // The source itself may stand at this depth, so its matrix, clip depth and actions are put in
  // the record before the removal.
  list.RemoveAtDepth(parentObject, depth);
  DisplayObject* placed = list.PlaceObject(parentObject, &record);
  if (placed == nullptr) {
    // ownCopy is null for a shared character, and deleting null does nothing.
    delete ownCopy;
    return nullptr;
  }
  // The ref is tested first, so `source` is read only while its script object is still the same
  // one. It must also still show the same display object, or `from` may be gone and must not be
  // read. A source without a script object has no ref and counts as gone.
  bool sourceLives = sourceRef != nullptr && sourceRef->target() == sourceObject && source->displayObject == from;
  if (sourceLives) {
    if (DrawingCommands* commands = from->GetDrawingCommands()) {
      if (DrawingCommands* copy = placed->EnsureDrawingCommands()) copy->CopyFrom(*commands);
    }
    if (!from->extras().scale9Grid.IsEmpty()) placed->SetScale9Grid(from->extras().scale9Grid);
  }
  return placed;
}

// With keep false the clip is just removed. Otherwise an empty sprite takes its place with the
// same depth, matrix, ratio, name, bounds, clip actions and script marks, so only the content
// disappears.
void Sprite::ReplaceWithEmptyClip(TimelineThread* parent, TimelineThread* clip, bool keep) {
  if (parent == nullptr || clip == nullptr || parent->displayList == nullptr) return;
  DisplayObject* object = clip->displayObject;
  DisplayObject* parentObject = parent->displayObject;
  if (object == nullptr || parentObject == nullptr || object->character == nullptr) return;
  DisplayList& list = *parent->displayList;
  if (!keep) {
    list.RemoveAtDepth(parentObject, object->depth);
    return;
  }
  auto* empty = new Character(parent->movie, kEmptiedClipId, kCharSprite, 0);
  if (empty == nullptr) return;
  empty->flags |= kCharOwnedByObject;
  empty->freePending = true;  // freed with the object that shows it
  empty->definition = parent->reader.data();
  empty->bounds = object->character->bounds;
  empty->edgeBounds = object->character->edgeBounds;

  PlaceRecord record;
  record.character = empty;
  record.flags = kPlaceHasCharacter | kPlaceHasMatrix;
  record.depth = object->depth;
  record.matrix = object->matrix;
  record.ratio = object->extras().ratio;
  TimelineThread* own = clip->displayObject == object ? clip : nullptr;
  CopyPlacementFields(object, own, &record);
  if (object->flags & kObjCreatedByScript) record.flags |= kPlaceByScript;
  if (object->name.IsNameString()) {
    record.name = object->name;
    record.flags |= kPlaceHasName;
  }
  record.movedByScript = (object->flags & kObjMovedByScript) != 0;
  record.lockRoot = (object->flags & kObjLockRoot) != 0;

  // The removal can take the old object with it, so from here on the depth is read from the record
  // and the object is left alone.
  list.RemoveAtDepth(parentObject, record.depth);
  // A placed object owns the empty character; only a failed placement leaves it to be deleted
  // here.
  if (list.PlaceObject(parentObject, &record) == nullptr) delete empty;
}

TimelineThread* PlayerCore::DuplicateClip(TimelineThread* source, ScriptValue name, int32_t depth,
                                          ScriptObject* initObject) {
  if (source == nullptr || source->displayObject == nullptr) return nullptr;
  if (depth < 0 || depth >= kDuplicateDepthLimit) return nullptr;
  // Levels (children of the stage root) are not duplicated.
  DisplayObject* parent = source->displayObject->parent;
  // The stage root has no parent, and a level's parent has no parent of its own, so the first two
  // tests turn away both.
  if (parent == nullptr || parent->parent == nullptr || parent->timeline == nullptr) return nullptr;
  DisplayObject* placed = Sprite::DuplicateClip(parent->timeline, source, name, depth, initObject);
  if (placed == nullptr || placed->timeline == nullptr || placed->timeline->displayObject != placed) return nullptr;
  return placed->timeline;
}

// Applies each enumerable property of the init object: to a built-in clip property when the name
// has an index, else to the script object. Without a Player the index is -1 and every name takes
// the second path.
void TimelineThread::ApplyInitObject() {
  ScriptObject* init = initObject;
  if (init == nullptr || player == nullptr) return;
  Player* host = player->AsPlayer();
  PropIterator it;
  it.Init(init, false);
  while (PropEntry* entry = it.Next()) {
    if (entry->HasAttr(kAttrDontEnum)) continue;
    ScriptValue name = entry->GetName();
    ScriptValue value = entry->value;
    int index = host != nullptr ? host->GetClipPropertyIndex(name) : -1;
    if (index >= 0) {
      SetClipPropertyFromValue(*player, this, index, value);
    } else if (scriptObject != nullptr) {
      scriptObject->PutProperty(*player, name, value, 0);
    }
    // Leaving here also skips the release below, and stops before the iterator goes on through an
    // object this clip no longer holds.
    if (initObject != init) return;  // a setter dropped it meanwhile
  }
  initObject = nullptr;
  init->Release();
}

// Gathers the construct event's actions in a queue of their own and starts them at once, instead
// of leaving them in one of the display list's queues. When the dispatch reports nothing, no
// context is made.
void TimelineThread::RunConstructEvent() {
  if (player == nullptr || displayList == nullptr) return;
  Player* host = player->AsPlayer();
  GarbageCollector* gc = player->collector();
  auto* queue = new (gc) ActionQueue();
  if (queue == nullptr) return;
  if (host == nullptr || !DispatchClipEvent(kClipEventConstruct, 0, false, false, queue)) {
    delete queue;
    return;
  }
  auto* context = new (gc) ScriptContext(player);
  if (context == nullptr) {
    delete queue;
    return;
  }
  // From here the context owns the queue and deletes it in its destructor, as ownsQueueAndBlocks
  // starts at 1; a separate delete would free it twice.
  GcStore(context, &context->queue, queue);
  displayList->PushScriptContext(context);
  ActionInterpreter::DoActions(*host, true);
}

}  // namespace vxm
