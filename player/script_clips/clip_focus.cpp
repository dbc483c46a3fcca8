// The focus side of the clip properties: which indexes belong to clips,
// the focus events, the focus rectangle after a geometry change and the
// focus that a hidden clip gives up.
#include "player/script_clips/clip_geometry.h"
#include "player/interpreter/player_settings.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"

namespace vxm {

namespace {

constexpr int kClipEventSetFocus = 19;
constexpr int kClipEventKillFocus = 20;

bool IsAtOrInside(const DisplayObject* candidate, const DisplayObject* object) {
  return candidate != nullptr && candidate->IsDescendantOf(object);
}

// An object's own _focusrect when set, else the player's switch.
bool ShowsFocusRect(PlayerCore& player, const DisplayObject* o) {
  const uint8_t mode = o->extras().focusRectMode;
  return mode == 255 ? PlayerFocusRectEnabled(player) : mode != 0;
}

}  // namespace

bool IsClipPropertyIndex(int index) { return (index >= 0 && index <= 16) || index == 18; }

bool IsFocusEventCode(int code) { return code == kClipEventSetFocus || code == kClipEventKillFocus; }

void RefreshFocusRect(PlayerCore& player, DisplayObject* object) {
  if (!player.hasDisplayList()) return;
  DisplayList& list = player.displayList();
  DisplayObject* focus = list.focusObject;
  if (!IsAtOrInside(focus, object) || !ShowsFocusRect(player, focus) || list.focusRect.IsEmpty()) return;
  list.InvalidateFocusRect(focus);
  focus->GetStageBounds(&list.focusRect, false);
  list.InvalidateFocusRect(focus);
}

void DropFocusInside(PlayerCore& player, DisplayObject* object) {
  Player* host = player.AsPlayer();
  if (host == nullptr) return;
  InputState& input = host->input;
  DisplayList& list = player.displayList();
  if (IsAtOrInside(input.selectionFocus, object)) {
    host->SetSelectionFocus(nullptr);
    input.selectionFocus = nullptr;
    input.navigationFocus = FocusRecord();
  }
  if (IsAtOrInside(input.navigationFocus.object, object) || IsAtOrInside(list.focusObject, object)) {
    host->SetSelectionFocus(nullptr);
    list.InvalidateFocusRect(list.focusObject);
    list.focusObject = nullptr;
    input.navigationFocus = FocusRecord();
    list.focusRect.SetEmpty();
  }
}

}  // namespace vxm
