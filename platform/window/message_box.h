// Modal message boxes of the player: a yes/no question and a warning. With
// no display the answer is scripted: VXM_DIALOG_ANSWER=yes answers Yes,
// anything else No.
#pragma once

namespace vxm {

enum MessageBoxKind : int {
  kMessageBoxYesNo = 0,
  kMessageBoxWarning = 1,
};

// True when the user chose Yes (a warning box answers false).
bool ShowMessageBox(int kind, const char* titleUtf8, const char* textUtf8);

}  // namespace vxm
