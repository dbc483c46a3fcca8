// Buttons and the mouse-tracking state machine: the children each button
// state shows, the transitions with their actions, handler calls and sounds,
// and the machine that follows the object under the pointer.
#include "core/script/script_object.h"
#include "player/movie/button_records.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/input/input_dispatch.h"
#include "player/movie/movie_reader.h"
#include "player/player_core.h"
#include "player/movie/sound_info.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "player/timeline/timeline_thread.h"
#include "render/filters/filter_list.h"

namespace vxm {
namespace {

// The state occupies the three bits of kObjButtonStateMask: state 3 is stored as 0x6000.
constexpr int kStateShift = 13;
// Record flags shown by each button state (0 none .. 4 down outside).
constexpr uint8_t kStateMasks[5] = {0x00, kButtonStateUp, kButtonStateOver, kButtonStateDown, kButtonStateOver};

struct Transition {
  uint32_t event;
  int soundSlot;  // -1: none
  bool labelFlag;
};
// TrackMouse picks a row by number, and QueueConditionActions tests the condition bit of the same
// number (row 3 tests 0x8), so the order is fixed. Rows 7 and 8 serve menu tracking: they send the
// drag events of rows 5 and 4 but use the sound slots of roll over and roll out.
constexpr Transition kTransitions[9] = {
    {kInputRollOver, 1, false},        {kInputRollOut, 0, false},  {kInputPress, 2, false},
    {kInputRelease, 3, false},         {kInputDragOut, -1, false}, {kInputDragOver, -1, false},
    {kInputReleaseOutside, 0, false},  {kInputDragOver, 1, true},  {kInputDragOut, 0, true},
};

bool IsClip(const DisplayObject* o) { return o->kind() == kCharSprite || o->kind() == kCharLoadedMovie; }

int ButtonStateOf(const DisplayObject* o) { return int((o->flags & kObjButtonStateMask) >> kStateShift); }

bool Enabled(const DisplayObject* o) { return o->GetScriptFlag("enabled", true); }

// A reader over part of the button's movie data (bounded by `end`).
bool ReaderAt(const Character* c, const uint8_t* start, int32_t length, MovieReader* r) {
  const Sprite* movie = c->movie;
  if (movie == nullptr || movie->buffer == nullptr || start == nullptr) return false;
  const int64_t offset = start - movie->buffer;
  if (offset < 0 || offset > movie->bytesLoaded) return false;
  int64_t end = movie->bytesLoaded;
  // A length of 0 or less reads to the end of the loaded bytes, which also cap a longer block:
  // start 800, length 200 and 900 bytes loaded end at 900.
  if (length > 0 && offset + length < end) end = offset + length;
  r->SetBuffer(movie->buffer, int32_t(end), int32_t(offset), movie->CachedVersion(), MovieReader::kNoEndLimit);
  return true;
}

// Queues a block of the button's actions for its target.
void QueueButtonActions(DisplayList* list, const Character* c, TimelineThread* target, int32_t offset,
                        int32_t length) {
  if (target == nullptr || length <= 0) return;
  const uint8_t* actions = c->movie->buffer + offset;
  list->queues[kQueueFrame]->Add(list->player, actions, uint32_t(offset), target, -1, nullptr, length);
}

// Second form: every condition record that selects the transition. Each
// record is {u16 offset to the next (0 last), u16 conditions, actions}.
void QueueConditionActions(DisplayList* list, const Character* c, TimelineThread* target, int transition) {
  MovieReader r;
  if (!ReaderAt(c, c->definition, c->buttonDataLength, &r)) return;
  const int32_t base = r.position();
  const int32_t end = r.size();
  const uint16_t first = r.ReadU16();
  // This first offset counts from the start of the definition, later ones from their own record; 0
  // here means there are no condition records.
  if (r.error() || first == 0) return;
  int32_t position = base + first;
  while (position >= base && position + 4 <= end) {
    r.SetPosition(position);
    const uint16_t toNext = r.ReadU16();
    const uint16_t conditions = r.ReadU16();
    if (r.error()) return;
    const int32_t actions = position + 4;
    const int32_t actionsEnd = toNext == 0 ? end : position + toNext;
    // At position 100 a toNext of 20 gives actions from 104 to 120. A toNext of 1 to 3 would end
    // inside the record's own header and is refused, which also ensures that the loop moves
    // forward.
    if (actionsEnd > end || actionsEnd < actions) return;
    if (conditions & (1u << transition)) QueueButtonActions(list, c, target, actions, actionsEnd - actions);
    if (toNext == 0) return;
    position += toNext;
  }
}

// First form: the block after the records' terminating 0 (on release).
void QueueReleaseActions(DisplayList* list, const Character* c, TimelineThread* target) {
  int32_t position = FirstButtonRecord(c);
  if (position < 0) return;
  ButtonRecordEntry entry;
  // The body is empty because only the final position matters: reading the records moves it to the
  // byte after the last one.
  while (ReadButtonRecord(c, &position, &entry)) {
  }
  const int32_t end = ButtonDataEnd(c);
  if (position >= end || c->movie->buffer[position] != 0) return;
  QueueButtonActions(list, c, target, position + 1, end - position - 1);
}

}  // namespace

void DisplayList::SetButtonState(DisplayObject* button, int state, bool force) {
  if (button == nullptr || button->kind() != kCharButton || state < 0 || state > 4) return;
  const int old = ButtonStateOf(button);
  if (old == state && !force) return;
  const Character* c = button->character;
  // Three bits can hold 5 to 7, which have no entry in kStateMasks and count as showing nothing.
  const uint8_t oldMask = old <= 4 ? kStateMasks[old] : 0, newMask = kStateMasks[state];
  // First form: one colour transform (no alpha) per record, in record order.
  MovieReader colors;
  const bool hasColors = c->tagCode == kTagButtonDef && ReaderAt(c, c->buttonColors, c->buttonColorsLength, &colors);
  // Removals come first so that a depth is vacant before the new state fills it, as when the up
  // and over pictures share one depth. A child shown in both states is left in place by both
  // passes.
  for (int pass = 0; pass < 2; ++pass) {
    // The first pass used up the transforms, so the second starts again at the first record's.
    if (pass == 1 && hasColors) ReaderAt(c, c->buttonColors, c->buttonColorsLength, &colors);
    ForEachButtonRecord(c, [&](const ButtonRecordEntry& record) {
      SColorTransform transform = record.colorTransform;
      if (hasColors) {
        SColorTransform read;
        // Read even for records that are not shown, since skipping one would pair the later
        // records with the wrong colours.
        colors.ReadColorTransform(&read, false);
        if (!colors.error()) transform = read;
      }
      // Record depths are relative to the button: record depth 3 in a button at depth 10 gives 13.
      const int32_t depth = int32_t(record.depth) + button->depth;
      const bool shownBefore = (record.states & oldMask) != 0, shownNow = (record.states & newMask) != 0;
      if (pass == 0) {
        if (shownBefore && !shownNow) RemoveAtDepth(button, depth);
        return true;
      }
      if (!shownNow || shownBefore) return true;
      Character* child = c->movie->FindCharacter(record.characterId);
      if (child == nullptr) return true;
      PlaceRecord place;
      place.flags = kPlaceHasCharacter | kPlaceHasMatrix | kPlaceHasColorTransform;
      place.character = child;
      place.depth = depth;
      place.matrix = record.matrix;
      place.colorTransform = transform;
      place.blendMode = record.blendMode;
      FilterList filters;
      if (record.filterPosition >= 0) {
        MovieReader r;
        r.SetBuffer(c->movie->buffer, ButtonDataEnd(c), record.filterPosition, c->movie->CachedVersion(),
                    MovieReader::kNoEndLimit);
        filters.ReadFromTag(r);
        if (!r.error()) {
          place.flags |= kPlaceHasFilters;
          place.filterList = &filters;
        }
      }
      PlaceObject(button, &place);
      return true;
    });
  }
  // Stored last, so ButtonStateOf still reports the old state while children are removed and
  // placed; the other flag bits are kept.
  button->flags = (button->flags & ~kObjButtonStateMask) | (uint32_t(state) << kStateShift);
}

// A clip only receives the event. A button queues its own actions first, then its script handler,
// and then starts the sound, so an early return for a missing sound must stay behind the other
// two.
void DisplayList::DoButtonTransition(DisplayObject* object, int transition) {
  if (object == nullptr || transition < 0 || transition > 8) return;
  const Transition& t = kTransitions[transition];
  if (IsClip(object)) {
    if (object->timeline != nullptr) InputDispatchClipEvent(object->timeline, t.event, 0, t.labelFlag);
    return;
  }
  const Character* c = object->character;
  if (c == nullptr || c->kind != kCharButton || c->movie == nullptr) return;
  TimelineThread* target = object->GetActionTarget();
  if (c->tagCode == kTagButtonDef2) {
    // The second form can react to each of the nine transitions, the first form only to release.
    QueueConditionActions(this, c, target, transition);
  } else if (transition == 3) {
    QueueReleaseActions(this, c, target);
  }
  TimelineThread* holder = object->timeline;
  // The timeline must belong to the button itself, not merely contain it, and its handler mask is
  // checked so that nothing is queued for an event without a handler.
  if (c->movie->CachedVersion() >= 6 && holder != nullptr && holder->displayObject == object &&
      holder->scriptObject != nullptr && (holder->scriptObject->GetHandlerMask(*player) & t.event) != 0) {
    queues[kQueueFrame]->Add(player, nullptr, 0, holder, ClipEventIndex(t.event), nullptr);
  }
  MovieReader sounds;
  if (t.soundSlot < 0 || !ReaderAt(c, c->buttonSounds, c->buttonSoundsLength, &sounds)) return;
  // Slots have no index and differ in length, so the earlier ones are parsed to reach the wanted
  // one. With ids 0, 5, 9 and slot 2, the first takes only its id, the second is read with its
  // sound record and passed over, and sound 9 starts.
  for (int slot = 0; slot <= t.soundSlot; ++slot) {
    const uint16_t id = sounds.ReadU16();
    if (sounds.error()) return;
    if (id == 0) {
      if (slot == t.soundSlot) return;
      continue;  // an empty slot carries no sound record
    }
    SoundInfo info;
    sounds.ReadSoundInfo(&info);
    if (sounds.error()) return;
    if (slot < t.soundSlot) continue;
    Character* sound = c->movie->FindCharacter(id);
    if (sound != nullptr && sound->kind == kCharSound) player->StartTimelineSound(target, sound, info);
  }
}

// Lets a button placed again with the same parent, character, depth and ratio inherit the pointer
// state of the one it replaces, so a pressed button stays pressed. Returns the state to show, 1
// (up) without a match. It must run before the next TrackMouse, which wipes the snapshot when
// trackedObject is null.
int DisplayList::TakeOverTracking(DisplayObject* button) {
  // The snapshot outlives the tracked object's removal.
  if (trackedCharacter == nullptr || trackingState == kTrackIdle || button->parent != trackedParent ||
      button->character != trackedCharacter || button->depth != trackedDepth ||
      button->extras().ratio != trackedRatio)
    return 1;
  trackedObject = button;
  return int(trackingState);
}

// Advances the machine by one transition per run. The second run lets the pointer go from A
// straight to B in one call: the first rolls out of A and leaves the machine idle, the second
// rolls over B.
bool DisplayList::TrackMouse(DisplayObject* object, bool buttonDown) {
  bool firstChanged = false;
  for (int run = 0; run < 2; ++run) {
    if (trackedObject == nullptr) {
      trackingState = kTrackIdle;
      trackedParent = nullptr;
      trackedCharacter = nullptr;
    }
    // Kept in a member as well, because the local pointer cannot show that the object was
    // destroyed; the test after the effects reads null here in that case.
    trackCandidate = object;
    DisplayObject* tracked = trackedObject;
    DisplayObject* concerned = nullptr;
    uint32_t next = trackingState;
    int transition = -1, shown = 0;
    switch (trackingState) {
      case kTrackIdle:
        if (object == nullptr) break;
        if (!buttonDown) {
          concerned = object, next = kTrackOver, shown = 2, transition = 0;
        } else if (object->GetTrackAsMenu()) {
          concerned = object, next = kTrackDown, shown = 3, transition = 7;
        }
        break;
      case kTrackOver:
        // Leaving is tested before pressing, so a press that arrives together with a move to
        // another object is not given to the old one.
        if (object != tracked) {
          concerned = tracked, next = kTrackIdle, shown = 1, transition = 1;
        } else if (buttonDown) {
          concerned = tracked, next = kTrackDown, shown = 3, transition = 2;
        }
        break;
      case kTrackDown:
        if (object != tracked) {
          // An ordinary button keeps hold of the press while the pointer is outside, so it can
          // learn of a release there. A menu item lets go at once, which frees the second run to
          // press the item now under the pointer.
          if (!tracked->GetTrackAsMenu()) {
            concerned = tracked, next = kTrackDownOutside, shown = 4, transition = 4;
          } else {
            concerned = tracked, next = kTrackIdle, shown = 1, transition = 8;
          }
        } else if (!buttonDown) {
          concerned = tracked, next = kTrackOver, shown = 2, transition = 3;
        }
        break;
      case kTrackDownOutside:
        // Returning is tested before the release: if both arrive in one call, the object goes back
        // to down, and the release follows on the next call.
        if (object == tracked) {
          concerned = tracked, next = kTrackDown, shown = 3, transition = 5;
        } else if (!buttonDown) {
          concerned = tracked, next = kTrackIdle, shown = 1, transition = 6;
        }
        break;
    }
    bool changed = false;
    if (concerned != nullptr) {
      // A disabled object shows up and leaves the machine idle.
      const bool enabled = Enabled(concerned);
      if (!enabled) next = kTrackIdle;
      // A disabled object met while idle changes nothing; one disabled while tracked counts as a
      // change, because the machine drops to idle.
      changed = enabled || next != trackingState;
      if (!enabled) {
        // The up state is shown without a transition, so no actions, handlers or sounds run.
        // SetButtonState ignores clips, which therefore keep their look.
        SetButtonState(concerned, 1, false);
      } else {
        SetButtonState(concerned, shown, false);
        DoButtonTransition(concerned, transition);
      }
      // Set after the effects, so code reached from DoButtonTransition still sees the previous
      // tracking state.
      trackingState = next;
      if (next == kTrackIdle) {
        trackedObject = nullptr;
        trackedParent = nullptr;
        trackedCharacter = nullptr;
      } else {
        // Parent, character, depth and ratio are copied beside the pointer because
        // TakeOverTracking compares them once the object itself may be gone.
        trackedObject = concerned;
        trackedParent = concerned->parent;
        trackedCharacter = concerned->character;
        trackedDepth = concerned->depth;
        trackedRatio = concerned->extras().ratio;
      }
    }
    if (run == 0) firstChanged = changed;
    // The transition's effects may have destroyed the object.
    if (trackCandidate == nullptr || (object != nullptr && !Enabled(object))) object = nullptr;
    trackCandidate = nullptr;
    // A further run is made only when the first let go of its object and the one under the pointer
    // still exists and is enabled.
    if (!changed || trackedObject != nullptr || object == nullptr) break;
  }
  // Reports the first run alone; a change made by the second always follows one made by the first.
  return firstChanged;
}

}  // namespace vxm
