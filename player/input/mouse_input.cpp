// Pointer input: moves, presses, releases, the wheel and leaving the
// window become clip events, Mouse listener calls, button tracking, drags,
// panning of a zoomed view and cursor changes, in that order.
#include <algorithm>

#include "player/interpreter/action_interpreter.h"
#include "player/movie/character.h"
#include "player/movie/sprite.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/input/input_dispatch.h"
#include "player/player.h"
#include "player/input/text_field_input.h"
#include "player/timeline/timeline_thread.h"
#include "render/display/display_surface.h"

namespace vxm {
namespace {

bool Inside(const SRect& client, const SPoint& p) {
  return !client.IsEmpty() && p.x >= client.xmin && p.x <= client.xmax && p.y >= client.ymin && p.y <= client.ymax;
}

// Moves the zoomed view by the pointer's travel since the pan start.
void PanZoomedView(Player& player, SPoint pointer) {
  // Works in window pixels: the client rectangle is shifted by the clamped travel and mapped back
  // to twips as the new zoomRect. The start point then moves to the pointer, so each call adds
  // only the travel since the last.
  Sprite* root = player.levelZero();
  if (root == nullptr) return;
  SMatrix device;
  player.displayList().GetDeviceMatrix(&device);
  SMatrix inverse;
  SMatrix::Invert(device, &inverse, player.Version8RulesApply());
  SRect client;
  player.GetClientRect(&client);
  SRect frame;
  SMatrix::TransformRect(device, root->frameRect, &frame);
  // The view follows the pointer but never shows past the frame's edges.
  auto clamp = [](int64_t delta, int64_t frameMin, int64_t frameMax, int64_t clientMin, int64_t clientMax) {
    // A frame of -300..1500 in a client of 0..800 gives the range -300..700, so a travel of 800 is
    // cut to 700. A frame within the client gives 0..0 and does not move.
    const int64_t low = std::min<int64_t>(0, frameMin - clientMin);
    const int64_t high = std::max<int64_t>(0, frameMax - clientMax);
    return static_cast<int32_t>(std::clamp(delta, low, high));
  };
  const int32_t dx = clamp(int64_t{player.input.panStart.x} - pointer.x, frame.xmin, frame.xmax, client.xmin, client.xmax);
  const int32_t dy = clamp(int64_t{player.input.panStart.y} - pointer.y, frame.ymin, frame.ymax, client.ymin, client.ymax);
  const SRect moved{client.xmin + dx, client.xmax + dx, client.ymin + dy, client.ymax + dy};
  SMatrix::TransformRect(inverse, moved, &player.zoomRect);
  player.RecalcView(1);
  player.input.panStart = pointer;
}

}  // namespace

// `force` lets a move to the same point through. Clips and listeners hear of the move first; then
// a running text selection or a pan takes it, and only without either is the target under the
// pointer updated.
void Player::OnMouseMove(int32_t x, int32_t y, bool force) {
  if (QuitIfCorruptMovie() || !playing || printing) return;
  if (!force && input.pointer.x == x && input.pointer.y == y) return;
  input.pointer = SPoint{x, y};
  SRect client;
  GetClientRect(&client);
  const bool inside = Inside(client, input.pointer);
  // From version 6 a move outside the window still reaches the clips while the button is held; the
  // Mouse listeners get it either way.
  if (inside || (GetCurrentVersion() >= 6 && input.buttonState > 0))
    InputDispatchClipEventToAll(*this, kInputMouseMove, true);
  InputBroadcastToListeners(*this, "Mouse", "onMouseMove", nullptr, 0, true);
  if (inside && input.dragTarget != nullptr) {
    SPoint point = input.pointer;
    // From version 8 the drag works on a copy; before that it gets input.pointer itself, so
    // anything written there stays in the pointer state.
    UpdateDrag(GetCurrentVersion() >= 8 ? &point : &input.pointer);
  }
  // A mouse selection in the focused field follows the pointer.
  if (void* field = TextFieldOf(input.textFocus); field != nullptr && TextFieldIsSelecting(field)) {
    TextFieldPointer(field, x, y, kTextPointerDrag);
    input.textFocus->Invalidate();
    return;
  }
  if (input.panning) {
    PanZoomedView(*this, input.pointer);
    return;
  }
  UpdateMouseTarget(input.pointer, input.buttonPressed ? 1 : 0, true);
}


void Player::OnMouseDown(int32_t x, int32_t y) {
  if (!QuitIfCorruptMovie() && playing && !printing) {
    input.buttonPressed = true;
    InputDispatchClipEventToAll(*this, kInputMouseDown, true);
    InputBroadcastToListeners(*this, "Mouse", "onMouseDown", nullptr, 0, true);
    UpdateMouseTarget(SPoint{x, y}, 1, true);
    // Tested only after UpdateMouseTarget, since the press may have begun tracking a button or
    // selecting text, and either one rules out a pan.
    if (displayList().trackedObject == nullptr && !TextFieldIsSelecting(TextFieldOf(input.textFocus))) {
      // A press on a zoomed view outside any button drags the view.
      if (!zoomRect.IsEmpty()) {
        input.panning = true;
        input.panStart = SPoint{x, y};
        BeginMouseCapture();
      } else {
        EndMouseCapture();
      }
    }
  }
  // Set only after UpdateMouseTarget, which takes 0 to mean a fresh press that may change the text
  // focus. It is set even while the movie is stopped, so the flag follows the real button.
  globals()->buttonHeld = 1;
}

void Player::OnMouseUp(int32_t x, int32_t y) {
  if (!QuitIfCorruptMovie() && playing && !printing) {
    input.buttonPressed = false;
    InputDispatchClipEventToAll(*this, kInputMouseUp, true);
    InputBroadcastToListeners(*this, "Mouse", "onMouseUp", nullptr, 0, true);
    SPoint point{x, y};
    if (input.dragTarget != nullptr) {
      UpdateDrag(&point);
      UpdateDropTarget();
    }
    void* field = TextFieldOf(input.textFocus);
    // A release that ends a selection or falls on a link goes to the field, and one that ends a
    // pan stops there; neither reaches button tracking.
    if (field != nullptr && (TextFieldIsSelecting(field) || TextFieldLinkAt(field, x, y, nullptr) != nullptr)) {
      TextFieldPointer(field, x, y, kTextPointerRelease);
      input.textFocus->Invalidate();
    } else if (input.panning) {
      input.panning = false;
      EndMouseCapture();
    } else {
      UpdateMouseTarget(SPoint{x, y}, 0, true);
      EndMouseCapture();
    }
  }
  globals()->buttonHeld = 0;
}

bool Player::OnMouseWheel(int32_t delta, int32_t x, int32_t y) {
  if (QuitIfCorruptMovie() || !playing || printing) return false;
  DisplayObject* hit = displayList().MouseTargetAtPoint(SPoint{x, y});
  // The first text field at or above the object under the pointer that
  // takes the wheel scrolls by the delta's lines.
  bool handled = false;
  for (DisplayObject* o = hit; o != nullptr; o = o->parent) {
    void* field = TextFieldOf(o);
    if (field == nullptr || !TextFieldWheelEnabled(field)) continue;
    // The sign flips: a delta of 3 scrolls by -3. The first field that takes the wheel ends the
    // search, even if it did not scroll.
    handled = TextFieldScrollBy(field, -delta);
    if (handled) o->Invalidate();
    break;
  }
  if (GetCurrentVersion() < 6) return handled;
  ScriptValue args[2];
  args[0].SetNumber(*this, double(delta));
  args[1] = ScriptValue::Undefined();
  TimelineThread* clip = hit != nullptr ? hit->GetActionTarget() : nullptr;
  if (clip != nullptr && clip->scriptObject != nullptr) args[1].SetClipRef(*this, clip->scriptObject);
  // The broadcast stands first in the `||`, so listeners are called even when a field has already
  // scrolled.
  return InputBroadcastToListeners(*this, "Mouse", "onMouseWheel", args, 2, true) || handled;
}

// Finds the object under the point and brings text fields, button tracking, capture and cursor in
// line with it. Returns the button state, except that below version 6 a point off the stage gives
// 0 and sets buttonState to -1.
int32_t Player::UpdateMouseTarget(SPoint point, int32_t button, bool repaint) {
  DisplayList& list = displayList();
  DisplayObject* hit = list.MouseTargetAtPoint(point);
  if (input.objectUnderPointer != hit) TextFieldEndLinkHighlight(TextFieldOf(input.objectUnderPointer));
  input.objectUnderPointer = hit;
  input.overText = 0;
  void* field = TextFieldOf(hit);
  const bool focusSelecting = TextFieldIsSelecting(TextFieldOf(input.textFocus));
  if (field == nullptr) {
    // A press elsewhere takes the text focus away, unless a mouse selection runs.
    if (button > 0 && input.textFocus != nullptr && !focusSelecting) {
      EndTextFieldSelection(input.textFocus);
      SetSelectionFocus(nullptr);
      input.textFocus = nullptr;
      input.navigationFocus = FocusRecord{};
    }
  } else {
    if (button <= 0) {
      EndMouseCapture();
    } else {
      if (!focusSelecting) BeginMouseCapture();
      // A press moves the text focus only while buttonHeld is 0; a pointer dragged in with the
      // button down leaves it where it was.
      if (input.textFocus != hit && globals()->buttonHeld == 0) {
        if (input.textFocus != nullptr) EndTextFieldSelection(input.textFocus);
        SetTextFocus(hit);
      }
      // Only the field under the pointer takes the press.
      if (input.textFocus == hit) {
        TextFieldPointer(field, point.x, point.y, kTextPointerPress);
        hit->Invalidate();
      }
    }
    TextFieldUpdateLinkHighlight(field, point.x, point.y, button > 0);
    if (TextFieldLinkAt(field, point.x, point.y, nullptr) != nullptr) {
      input.overText = 1;
    } else if (TextFieldSelectable(field)) {
      input.overText = 2;
    }
  }
  // A text field is passed as null, so it is not tracked as a button. When TrackMouse returns
  // true, the keyboard focus is dropped but remembered, and Tab resumes from it in NavigateByKey.
  if (list.TrackMouse(field != nullptr ? nullptr : hit, button > 0)) {
    input.previousNavigationFocus = input.navigationFocus;
    input.navigationFocus = FocusRecord{};
    ClearFocusRect();
    ActionInterpreter::DoActions(*this, false);
    ProcessUrlRequests();
    if (repaint) UpdateScreen();
    SetCursorKind(ComputeCursor());
    if (list.trackedObject != nullptr && button > 0) {
      BeginMouseCapture();
    } else {
      EndMouseCapture();
    }
  }
  if (GetCurrentVersion() < 6 && list.stage != nullptr) {
    SPoint raster = point;
    list.stage->raster.ScalePoint(&raster);
    const SRect& area = list.stage->bounds;
    if (!area.IsEmpty() && !SRect::ContainsPoint(area, raster)) {
      input.buttonState = -1;
      input.pointer = point;
      return 0;
    }
  }
  input.buttonState = button;
  input.pointer = point;
  return button;
}

void Player::SetMouseOutside(bool outside) {
  input.panning = false;
  if (outside) {
    input.buttonState = -1;
    // Tracking with no object and no button lets go of whatever was tracked; the actions this
    // queued run before the screen is updated.
    if (displayList().TrackMouse(nullptr, false)) {
      ClearFocusRect();
      ActionInterpreter::DoActions(*this, false);
      UpdateScreen();
    }
  } else {
    input.buttonState = 0;
  }
  SetCursorKind(ComputeCursor());
}

// The focus handlers run before textFocus changes, so they still find the old field there. Ending
// the old field's selection is left to the caller, as UpdateMouseTarget does.
void Player::SetTextFocus(DisplayObject* field) {
  if (field == input.textFocus) return;
  SetSelectionFocus(field);
  input.textFocus = field;
  input.navigationFocus.object = field;
  input.navigationFocus.bounds = SRect();
  if (field != nullptr) field->GetStageBounds(&input.navigationFocus.bounds, false);
}

void Player::ForgetDisplayObject(DisplayObject* object) {
  if (object == nullptr) return;
  // No focus events here: the object is half gone and no script runs
  // inside a removal.
  InputState& s = input;
  // A new object pointer in InputState has to join this list, or it would outlive its object.
  for (DisplayObject** slot : {&s.objectUnderPointer, &s.textFocus, &s.dragTarget, &s.selectionFocus,
                               &s.keyboardFocusOwner, &s.savedFocus}) {
    if (*slot == object) *slot = nullptr;
  }
  if (s.navigationFocus.object == object) s.navigationFocus = FocusRecord{};
  if (s.previousNavigationFocus.object == object) s.previousNavigationFocus = FocusRecord{};
  for (int32_t i = 0; i < s.candidateCount; ++i) {
    // Nulled in place and not removed, so that a loop running over the list, as in OnKeyChar,
    // keeps its indexes and count and just skips the entry.
    if (s.candidates[i].object == object) s.candidates[i].object = nullptr;
  }
}

}  // namespace vxm
