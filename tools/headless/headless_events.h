// Scripted input of the headless runner: a text file with one event per
// line (move X Y, down, up, rightdown, wheel N, key CODE, hold CODE, release
// CODE, char TEXT, command cut|copy|paste|selectall, clipboard TEXT, caret,
// focus on|off, settings ANSWER [N], stuck stop|continue, dialog PATH...|cancel,
// print PRINTER [copies N] [pages FROM-TO]|cancel, warning ok|settings, menu
// ID, filemenu, drop PATH, frames N), X and Y in stage pixels, applied in
// order between frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/win/dialogs/print_dialog_form.h"

namespace vxm::tools {

class HeadlessPlayer;

struct HeadlessEvent {
  enum Kind {
    kMove, kDown, kUp, kWheel, kKey, kChar, kFrames,
    kRightDown,  // the right button: the text field under the pointer takes the focus
    kHold,       // a key goes down and stays down (a modifier for what follows)
    kRelease,    // a held key goes up
    kCommand,    // an edit command of the accelerators (its special key in x)
    kClipboard,  // the clipboard's text (UTF-8 in bytes; \n, \r and \\ escapes)
    kCaret,      // one tick of the caret timer
    kSettings,   // the settings dialog's answer (in bytes), a limit in KB in x
    kStuck,      // the answer when a script runs too long from now on: stop (x = 1) or continue
    kFocus,      // the window gains (x 1) or loses (x 0) the keyboard focus
    kDialog,     // the next file dialog's answer: the paths in words (none: cancelled)
    kWarning,    // the next warning's answer: OK (x 0) or Settings (x 1)
    kMenu,       // a menu command id (x) as if chosen
    kFileMenu,   // the File menu is printed
    kDrop,       // a file dropped on the window (its path in bytes)
    kPrint,      // the next print dialog's answer
  } kind = kFrames;
  int32_t x = 0, y = 0;        // move; wheel delta in x; key virtual code in x; frame count in x
  std::vector<uint32_t> text;  // char: its UTF-16 units
  std::string bytes;           // clipboard: its text
  std::vector<std::string> words;  // dialog: the paths chosen
  PrintDialogAnswer print;         // print: the answer
};

// A file dialog's, warning's or print dialog's answer, queued until a
// dialog takes it.
bool IsDialogAnswer(const HeadlessEvent& event);

// Reads the script; false (with "vxm-run: FILE:LINE: message" on err) when
// the file cannot be read or a line is not an event. Blank lines and lines
// starting with '#' are skipped.
bool ReadEventScript(const char* path, std::vector<HeadlessEvent>* events, std::FILE* err);
// Parses one line (without its end); false with the reason in *error.
bool ParseEventLine(const std::string& line, HeadlessEvent* event, std::string* error);

// Hands one event (not frames, not stuck) to the player as the window would: moves,
// presses and the wheel at the pointer, a key as down, character (for the
// navigation keys) and up, each character as the character messages of the
// keyboard's code page.
void ApplyEvent(HeadlessPlayer& player, const HeadlessEvent& event);

}  // namespace vxm::tools
