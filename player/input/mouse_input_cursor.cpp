// The cursor kind the host shows: hidden, the hand over buttons (unless
// their useHandCursor is false), the panning hand over a zoomed view, the
// arrow, and the text pointer states that override them.
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/player.h"

namespace vxm {

int Player::ComputeCursor() {
  int kind = input.cursorKind;
  if (input.cursorHidden) {
    kind = 0;
  } else if (DisplayObject* target = input.objectUnderPointer) {
    if (target->kind() == kCharButton || target->HasButtonHandlers())
      kind = target->GetScriptFlag("useHandCursor", true) ? 2 : 1;
  } else {
    kind = input.zoomRect.IsEmpty() ? 1 : 3;
  }
  if (input.overText == 1) kind = 2;
  if (input.overText == 2) kind = 4;
  input.cursorKind = kind;
  return kind;
}

bool Player::ShowMouseCursor(bool show) {
  const bool wasShown = !input.cursorHidden;
  input.cursorHidden = !show;
  SetCursorKind(ComputeCursor());
  return wasShown;
}

}  // namespace vxm
