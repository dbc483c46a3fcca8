// System.IME's host operations over the desktop's input method.
#include "host/win/services/input_method_hooks.h"

#include "host/win/services/win_player.h"
#include "platform/window/input_method.h"

namespace vxm {

int ImeOpenAnswer() { return InputMethodRunning() ? 1 : 0; }

int WinPlayer::GetImeOpen() { return ImeOpenAnswer(); }
int WinPlayer::SetImeOpen(int open) {
  (void)open;
  return 0;
}
int WinPlayer::GetImeConversionMode() { return kImeModeUnknown; }
int WinPlayer::SetImeConversionMode(int mode) {
  (void)mode;
  return 0;
}
int WinPlayer::SetImeComposition(const char* text) {
  (void)text;
  return 0;
}
// doConversion: no conversion is ever requested (no key is typed for the
// input method on a movie's behalf).
bool WinPlayer::IsImeInstalled() { return false; }

}  // namespace vxm
