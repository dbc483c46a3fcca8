// Key events of the focused text field: the editing and movement commands
// and typed characters (a double-byte character may come as two events).
#include "core/base/code_pages.h"
#include "player/input/key_event.h"
#include "player/player_globals.h"
#include "text/fields/edit_text.h"

namespace vxm {

// Runs one key event as a command or as typed input. The result is 1 for editing keys and typed
// characters; it does not compare the text, so Backspace at the start of the field also gives 1.
uint8_t EditText::HandleKey(const KeyEvent& event) {
  uint8_t changed = 0;
  const bool shift = event.shift != 0, control = event.control != 0;
  if (event.special != 0) {
    switch (event.code) {
      case kKeyLeft: MoveLeft(control, shift); break;
      case kKeyRight: MoveRight(control, shift); break;
      case kKeyHome: MoveHome(control, shift); break;
      case kKeyEnd: MoveEnd(control, shift); break;
      case kKeyInsert:
        // The mode lives in the globals, not in the field, so it carries over to other fields that
        // share them.
        if (globals != nullptr) globals->insertMode = globals->insertMode != 0 ? 0 : 1;
        break;
      case kKeyDelete:
        DeleteForward();
        changed = 1;
        break;
      case kKeyClear:
        if (IsEditable()) {
          DeleteSelection();
          changed = 1;
        }
        break;
      case kKeyBackspace:
        DeleteBackward();
        changed = 1;
        break;
      case kKeyCut:
        // Cut and copy do nothing in a password field, which keeps its hidden text off the
        // clipboard.
        if ((flags & kEditPassword) == 0) {
          Cut();
          changed = 1;
        }
        break;
      case kKeyCopy:
        if ((flags & kEditPassword) == 0) CopySelection();
        break;
      case kKeyPaste:
        Paste();
        changed = 1;
        break;
      case kKeySelectAll: SelectAll(); break;
      case kKeyEnter:
        if (IsEditable() && (flags & kEditMultiline) != 0) {
          InsertChar('\n');
          changed = 1;
        }
        break;
      case kKeyUp: MoveUp(control, shift); break;
      case kKeyDown: MoveDown(control, shift); break;
      case kKeyPageUp: PageUp(control, shift); break;
      case kKeyPageDown: PageDown(control, shift); break;
      case kKeySpace:
        if (IsEditable()) {
          InsertChar(' ');
          changed = 1;
        }
        break;
      default: break;
    }
  } else if (IsEditable()) {
    const uint32_t code = event.code & 0xFFFF;
    // A lead byte is held until the next event, and -1 means none is waiting. If 0x82 is a lead
    // byte, 0x82 followed by 0xA0 inserts the single code 0x82A0. The held byte is cleared before
    // inserting, so it cannot join a later key.
    if (pendingLeadByte != -1) {
      const uint32_t pair = uint32_t(pendingLeadByte) << 8 | code;
      pendingLeadByte = -1;
      InsertChar(pair);
    } else if (code <= 0xFF && IsCodePageLeadByte(GetKeyboardCodePage(), uint8_t(code))) {
      pendingLeadByte = int32_t(code);
    } else {
      InsertChar(code);
    }
    changed = 1;
  }
  ScrollToCaret();
  return changed;
}

}  // namespace vxm
