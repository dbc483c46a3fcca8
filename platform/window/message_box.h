// Modal message boxes of the player: a yes/no question and a warning. With
// no display the answer is scripted: VXM_DIALOG_ANSWER=yes answers Yes,
// anything else No.
#pragma once

namespace vxm {

enum MessageBoxKind : int {
  kMessageBoxYesNo = 0,
  kMessageBoxWarning = 1,
};

// True when the user chose Yes, or when the program was asked to quit (by
// SIGINT or SIGTERM) while the question was up; a warning box answers false.
// The boxes are the player's own windows, their text wrapped to the screen.
bool ShowMessageBox(int kind, const char* titleUtf8, const char* textUtf8);

// A warning with buttons of its own (UTF-8 captions, Return picks
// defaultIndex, Escape escapeIndex): the index of the button chosen, or
// escapeIndex when the box is closed or cannot be shown. With no display the
// scripted answers are used in order, else escapeIndex.
int ShowButtonBox(const char* titleUtf8, const char* textUtf8, const char* const* buttons, int count,
                  int defaultIndex, int escapeIndex);
void QueueScriptedButton(int index);
void ClearScriptedButtons();

}  // namespace vxm
