// Key input: keyDown and keyUp go to every clip, then to the Key
// listeners; characters and navigation keys go to key-press handlers of
// buttons, then to keyboard navigation.
#include "player/interpreter/action_interpreter.h"
#include "core/script/script_object.h"
#include "player/movie/button_records.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/input/input_dispatch.h"
#include "player/movie/movie_reader.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

// The first condition record of a second-form button whose key code (bits
// 9 to 15 of its conditions) is `key`: its actions are queued for the
// button's action target. Every step is bounded by the button's tag.
bool QueueKeyConditionActions(DisplayObject* button, uint32_t key) {
  const Character* c = button->character;
  if (c == nullptr || c->kind != kCharButton || c->tagCode != kTagButtonDef2 || c->movie == nullptr ||
      c->movie->buffer == nullptr || button->displayList == nullptr)
    return false;
  const int32_t base = FirstButtonRecord(c) - 2;
  const int32_t end = ButtonDataEnd(c);
  if (base < 0 || base + 2 > end) return false;
  MovieReader r;
  r.SetBuffer(c->movie->buffer, end, base, c->movie->CachedVersion(), MovieReader::kNoEndLimit);
  const uint16_t first = r.ReadU16();
  if (r.error() || first == 0) return false;
  for (int32_t position = base + first; position >= base && position + 4 <= end;) {
    r.SetPosition(position);
    const uint16_t toNext = r.ReadU16();
    const uint16_t conditions = r.ReadU16();
    if (r.error()) return false;
    const int32_t actions = position + 4;
    const int32_t actionsEnd = toNext == 0 ? end : position + toNext;
    if (actionsEnd > end || actionsEnd < actions) return false;
    const uint32_t code = conditions >> 9;
    if (code != 0 && code == key) {
      TimelineThread* target = button->GetActionTarget();
      if (target == nullptr) return false;
      button->displayList->queues[kQueueFrame]->Add(button->displayList->player, c->movie->buffer + actions,
                                                    uint32_t(actions), target, -1, nullptr, actionsEnd - actions);
      return true;
    }
    if (toNext == 0) break;
    position += toNext;
  }
  return false;
}

}  // namespace

void Player::OnKeyDown(const KeyEvent& event) {
  if (QuitIfCorruptMovie()) return;
  input.lastKey = event;
  input.lastKey.securityContext = nullptr;
  if (DisplayObject* field = input.textFocus) {
    TimelineThread* t = field->GetActionTarget();
    if (t != nullptr && t->scriptObject != nullptr) input.lastKey.securityContext = t->scriptObject->GetSecurityOwner();
  }
  input.keyIsDown = 1;
  input.keyDownDispatch = 1;
  InputDispatchClipEventToAll(*this, kInputKeyDown, true);
  input.keyDownDispatch &= uint8_t(~1u);
  InputBroadcastToListeners(*this, "Key", "onKeyDown", nullptr, 0, true);
}

void Player::OnKeyUp(const KeyEvent& event) {
  if (QuitIfCorruptMovie()) return;
  input.lastKey = event;
  input.lastKey.securityContext = nullptr;
  input.keyIsDown = 0;
  InputDispatchClipEventToAll(*this, kInputKeyUp, true);
  InputBroadcastToListeners(*this, "Key", "onKeyUp", nullptr, 0, true);
}

int Player::OnKeyChar(KeyEvent& event, int* boundary) {
  int32_t count = 0;
  FocusCandidate* list = BuildTabOrder(&count);
  for (int32_t i = 0; i < count; ++i) {
    DisplayObject* o = list[i].object;
    if (o == nullptr) continue;
    bool queued = false;
    if (o->HasButtonHandlers()) {
      queued = InputDispatchClipEvent(o->timeline, kInputKeyPress, int(event.code), false);
    } else if (o->kind() == kCharButton) {
      queued = QueueKeyConditionActions(o, event.code);
    }
    if (queued) {
      ActionInterpreter::DoActions(*this, false);
      UpdateScreen();
      return 1;
    }
    list = input.candidates;  // a script may have rebuilt the list
    if (i + 1 >= input.candidateCount) break;
  }
  if (NavigateByKey(event, boundary)) return 1;
  // Typing goes to the focused text field; without one the key is unused.
  return TypeIntoFocusedField(event);
}

}  // namespace vxm
