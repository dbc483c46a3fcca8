/*
 * Turns window key, wheel and input method messages into the events the player takes. The key and
 * wheel rules are plain functions of their arguments, apart from KeyPairing, which remembers one
 * key. For compositions, OnImeComposition wraps the player in a sink, and ImeComposition decides
 * which erases and characters to send and in what order. Its one piece of state, koreanInterim_,
 * must survive between messages, since it says whether a character in the field is still to be
 * replaced.
 */
#include "host/win/projector/window_input.h"

#include <cstdlib>

#include "host/win/desktop/clipboard.h"
#include "host/win/projector/projector_player.h"
#include "platform/system/code_page_converter.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_messages.h"
#include "player/display/display_object.h"
#include "player/input/text_field_input.h"

namespace vxm {

// With version 8, after key-downs 65 and 66, the key-up of 65 is dropped and that of 66 delivered.
// The latter clears the stored key, so a repeated key-up of 66 is dropped as well. Earlier
// versions get each key-up.
bool KeyPairing::OnKeyUp(uint32_t virtualKey, int movieVersion) {
  if (movieVersion >= 8 && virtualKey != lastKeyDown_) return false;
  lastKeyDown_ = 0;
  return true;
}

bool CharacterKeyEvent(uint32_t character, bool trapAllKeys, KeyEvent* event) {
  if (character == 9 || character == 13 || character == 8) return false;
  *event = KeyEvent::FromWindowsKey(character, false);
  if (event->control && character == 26 && !trapAllKeys) {
    event->code = kKeyUndo;
    event->special = 1;
    event->keyDown = 1;  // flag byte 5
  }
  return true;
}

int16_t WheelDelta(uintptr_t wParam, int wheelLines) {
  // The high word is signed, so turning the wheel the other way gives a negative delta. Division
  // truncates toward zero: less than a full notch gives 0 either way.
  int delta = int(int16_t(uint16_t((wParam >> 16) & 0xFFFF))) / kWheelDelta;
  if (wheelLines != -1) delta *= wheelLines;
  return int16_t(uint16_t(uint32_t(delta) & 0xFFFF));
}

bool EchoesAsCharacter(const KeyEvent& event) {
  if (!event.special) return false;
  const uint32_t code = event.code;
  // Special codes outside these ranges are not echoed, such as 7, 9 to 12 and the undo code 20.
  return (code >= 1 && code <= 6) || code == 8 || (code >= 13 && code <= 19);
}

namespace {

// One UTF-16 unit in the code page: at most 3 bytes (none when it cannot
// be converted at all).
long UnitBytes(uint16_t unit, uint32_t codePage, char bytes[3]) {
  const long n = ConvertUtf16ToCodePage(codePage, &unit, 1, bytes, 3);
  return n > 0 ? n : 0;
}

void SendUnit(uint16_t unit, uint32_t codePage, bool toField, ImeCompositionSink* sink) {
  char bytes[3];
  const long n = UnitBytes(unit, codePage, bytes);
  for (long i = 0; i < n; ++i) {
    // The cast to uint8_t keeps a byte such as 0xB0 at 176; a signed char would turn it into a
    // negative number.
    const KeyEvent event = KeyEvent::FromWindowsKey(uint8_t(bytes[i]), false);
    if (toField) sink->SendToFocusedField(event);
    else sink->SendCharacter(event);
  }
}

void SendErase(ImeCompositionSink* sink) { sink->SendToFocusedField(KeyEvent::FromWindowsKey(VK_BACK, true)); }

// The player window's end of the steps: bytes of an interim character go
// through the character entry when the focused field shows a variable (so
// the variable follows), else straight into the field.
class PlayerImeSink : public ImeCompositionSink {
 public:
  explicit PlayerImeSink(Player* player) : player_(player) {}
  bool HasFocusedTextField() override { return TextFieldOf(player_->input.textFocus) != nullptr; }
  void SendToFocusedField(const KeyEvent& event) override {
    DisplayObject* focus = player_->input.textFocus;
    void* field = TextFieldOf(focus);
    if (field == nullptr) return;
    KeyEvent copy = event;
    const char* variable = TextFieldVariableName(field);
    if (variable != nullptr && variable[0] != 0) {
      player_->OnKeyChar(copy, nullptr);
    } else if (TextFieldHandleKey(field, copy)) {
      focus->Invalidate();
    }
  }
  void SendCharacter(const KeyEvent& event) override {
    KeyEvent copy = event;
    player_->OnKeyChar(copy, nullptr);
  }
  void SetFocusedTextFlag(uint8_t composing) override { player_->SetFocusedTextFlag(composing); }

 private:
  Player* player_;
};

}  // namespace

// Two Korean updates followed by a result run like this: the first inserts its character and sets
// the mark, the second erases it and inserts its own, and the result clears the mark, erases the
// interim and sends the final text as ordinary characters. An empty update erases the interim and
// clears the mark.
bool ImeComposition::OnComposition(uint32_t flags, const uint16_t* text, uint32_t codePage,
                                   ImeCompositionSink* sink) {
  if ((flags & kImeCompositionString) != 0 && codePage == kKoreanCodePage) {
    if (text == nullptr) return false;
    // The interim character inserted before goes first.
    if (koreanInterim_ && sink->HasFocusedTextField()) SendErase(sink);
    if (text[0] != 0) {
      SendUnit(text[0], kKoreanCodePage, true, sink);
      if (!koreanInterim_) {
        koreanInterim_ = true;
        sink->SetFocusedTextFlag(1);
      }
    } else {
      koreanInterim_ = false;
      sink->SetFocusedTextFlag(0);
    }
    return true;
  }
  if ((flags & kImeResultString) == 0 || text == nullptr) return false;
  if (codePage == kKoreanCodePage && koreanInterim_) {
    koreanInterim_ = false;
    sink->SetFocusedTextFlag(0);
    if (sink->HasFocusedTextField()) SendErase(sink);
  }
  // Result text goes through the character entry for each code page, unlike interim text, which is
  // aimed at the focused field.
  for (const uint16_t* unit = text; *unit != 0; ++unit) SendUnit(*unit, codePage, false, sink);
  return true;
}

intptr_t ProjectorPlayer::OnImeComposition(const WindowMessage& message) {
  auto* text = static_cast<uint16_t*>(message.data);
  PlayerImeSink sink(this);
  const bool handled =
      ime_.OnComposition(uint32_t(uintptr_t(message.lParam)), text, GetKeyboardAnsiCodePage(), &sink);
  free(text);
  return handled ? 0 : Forward(message);
}

}  // namespace vxm
