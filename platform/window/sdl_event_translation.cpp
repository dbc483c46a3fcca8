/*
 * Turns SDL events into Windows-style messages on an EventQueue. For a key, the lock states are
 * synchronised, the virtual key is determined, the key state is updated, and then the key message
 * and possibly a control character are posted. Printable text takes another path, through SDL's
 * text events, where the composing flag in the context separates input method results from plain
 * typing. Results count what was queued, and 0 means that the event led to nothing.
 */
#include "platform/window/sdl_event_translation.h"

#include <cstdlib>
#include <cstring>

#include "platform/system/code_page_converter.h"
#include "platform/window/virtual_keys.h"

namespace vxm {
namespace {

// The string flags of WM_IME_COMPOSITION.
constexpr uint32_t kImeCompositionFlag = 0x0008, kImeResultFlag = 0x0800;

// Gives 0 for keys outside the keypad, which tells VirtualKeyFromSdl to go on looking. The flag is
// set only for Divide and Enter; the digits leave it clear even when they act as navigation keys.
uint32_t KeypadKey(SDL_Scancode scancode, bool numLock, bool* extended) {
  static const uint32_t kNavigation[10] = {VK_INSERT, VK_END,  VK_DOWN,  VK_NEXT,  VK_LEFT,
                                           VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP,    VK_PRIOR};
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) {
    // SDL orders the keypad scancodes 1 to 9 and then 0, so 0 needs its own case. Keypad 7 gives
    // VK_NUMPAD0 + 7 with Num Lock on, and kNavigation[7], VK_HOME, with it off.
    const int digit = scancode == SDL_SCANCODE_KP_0 ? 0 : int(scancode - SDL_SCANCODE_KP_1) + 1;
    return numLock ? VK_NUMPAD0 + uint32_t(digit) : kNavigation[digit];
  }
  switch (scancode) {
    case SDL_SCANCODE_KP_PERIOD: return numLock ? VK_DECIMAL : VK_DELETE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_COMMA: return VK_SEPARATOR;
    case SDL_SCANCODE_KP_DIVIDE: *extended = true; return VK_DIVIDE;
    case SDL_SCANCODE_KP_ENTER: *extended = true; return VK_RETURN;
    default: return 0;
  }
}

uint32_t MouseKeyState(uint32_t buttons, uint16_t modifiers) {
  uint32_t state = 0;
  if (buttons & SDL_BUTTON_LMASK) state |= kMouseKeyLeft;
  if (buttons & SDL_BUTTON_RMASK) state |= kMouseKeyRight;
  if (buttons & SDL_BUTTON_MMASK) state |= kMouseKeyMiddle;
  if (modifiers & KMOD_SHIFT) state |= kMouseKeyShift;
  if (modifiers & KMOD_CTRL) state |= kMouseKeyControl;
  return state;
}

// Alt without Control: the platform routes such keys through the SYS messages.
bool AltOnly(uint16_t modifiers) { return (modifiers & KMOD_ALT) && !(modifiers & KMOD_CTRL); }

// Copies the lock states from the event instead of counting presses, so a Caps Lock switched while
// another window had the focus is right again at the next key.
void SyncLockKeys(uint16_t modifiers) {
  SetKeyToggled(VK_CAPITAL, modifiers & KMOD_CAPS);
  SetKeyToggled(VK_NUMLOCK, modifiers & KMOD_NUM);
  SetKeyToggled(VK_SCROLL, modifiers & KMOD_SCROLL);
}

int PostCharacters(const char* utf8, const SdlTranslation& context, uint32_t code, EventQueue* queue) {
  const size_t length = strlen(utf8);
  if (length == 0) return 0;
  // The extra byte converts the terminator as well; the loop below stops at the resulting zero
  // unit.
  char* wide = SDL_iconv_string("UTF-16LE", "UTF-8", utf8, length + 1);
  if (wide == nullptr) return 0;
  size_t units = 0;
  uint16_t buffer[64];
  for (; units < 64; ++units) {
    // Joins the bytes low first, independent of the machine's byte order: AC 20 becomes 0x20AC,
    // the euro sign. The uint8_t casts keep a negative char from filling the high bits.
    buffer[units] = uint16_t(uint8_t(wide[2 * units]) | (uint8_t(wide[2 * units + 1]) << 8));
    if (buffer[units] == 0) break;
  }
  SDL_free(wide);
  int posted = 0;
  if (context.keyboardCodePage == 0) {
    // One message per UTF-16 unit, so a character beyond U+FFFF arrives as two, its surrogates in
    // order.
    for (size_t i = 0; i < units; ++i) posted += queue->Post(code, buffer[i], 1);
    return posted;
  }
  char bytes[256];
  const long count = ConvertUtf16ToCodePage(context.keyboardCodePage, buffer, units, bytes, sizeof bytes);
  // One message per byte, so a double-byte character takes two. Without the cast, 0xE9 could be
  // sign-extended to 0xFFFFFFE9. A count of zero or less posts nothing.
  for (long i = 0; i < count; ++i) posted += queue->Post(code, uint8_t(bytes[i]), 1);
  return posted;
}

// WM_IME_COMPOSITION with the flags and the string as its zero-terminated
// UTF-16 data (malloc; the handler frees it with free).
int PostComposition(const char* utf8, uint32_t flags, EventQueue* queue) {
  const size_t length = strlen(utf8);
  // Includes the terminator, so even an empty text, which ends a composition, converts to a valid
  // zero-terminated string.
  char* wide = SDL_iconv_string("UTF-16LE", "UTF-8", utf8, length + 1);
  if (wide == nullptr) return 0;
  size_t units = 0;
  while (wide[2 * units] != 0 || wide[2 * units + 1] != 0) ++units;
  auto* text = static_cast<uint16_t*>(malloc(sizeof(uint16_t) * (units + 1)));
  if (text == nullptr) {
    SDL_free(wide);
    return 0;
  }
  // Runs up to and including index units, which copies the terminating zero into the extra element
  // allocated above.
  for (size_t i = 0; i <= units; ++i) text[i] = uint16_t(uint8_t(wide[2 * i]) | (uint8_t(wide[2 * i + 1]) << 8));
  SDL_free(wide);
  // Once queued, the text belongs to the record, which carries the function that frees it. If Post
  // fails, it is still owned here and is freed below.
  if (queue->Post(WM_IME_COMPOSITION, 0, intptr_t(flags), text, [](void* p) { free(p); })) return 1;
  free(text);
  return 0;
}

// Characters that the platform's key translation makes from keys and that
// SDL's text input leaves out: control characters.
int ControlCharacter(uint32_t virtualKey, uint16_t modifiers) {
  // Control together with Alt is excluded, because AltGr can report both and then types a
  // printable character. Ctrl+C gives 'C' - 'A' + 1 = 3.
  const bool control = (modifiers & KMOD_CTRL) && !(modifiers & KMOD_ALT);
  if (control && virtualKey >= 'A' && virtualKey <= 'Z') return int(virtualKey - 'A' + 1);
  switch (virtualKey) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    default: return -1;
  }
}

}  // namespace

// Tries the keypad first, since its keys would otherwise be confused with the main ones. Letters,
// digits and punctuation go by key code and so follow the layout, while function and control keys
// go by scancode, their physical place. The extended pointer may be null. An unknown key gives 0
// with the flag clear.
uint32_t VirtualKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers,
                           bool* extended) {
  bool unused = false;
  if (extended == nullptr) extended = &unused;
  *extended = false;
  const uint32_t keypad = KeypadKey(scancode, modifiers & KMOD_NUM, extended);
  if (keypad != 0) return keypad;
  // SDL names letter keys in lower case, whereas virtual keys are the upper-case ASCII codes:
  // SDLK_c becomes 'C'.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return uint32_t(keycode - SDLK_a) + 'A';
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return uint32_t(keycode);
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return VK_F1 + uint32_t(scancode - SDL_SCANCODE_F1);
  // SDL's scancodes for F13 to F24 don't follow on from F12, so they need a range of their own;
  // F13 maps to VK_F1 + 12.
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
    return VK_F1 + 12 + uint32_t(scancode - SDL_SCANCODE_F13);
  switch (keycode) {
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: break;
  }
  switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_CLEAR: return VK_CLEAR;
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    // The flag tells apart keys that share a virtual key, as here right Control and right Alt from
    // their left twins.
    case SDL_SCANCODE_PRINTSCREEN: *extended = true; return VK_SNAPSHOT;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL: return VK_CONTROL;
    case SDL_SCANCODE_RCTRL: *extended = true; return VK_CONTROL;
    case SDL_SCANCODE_LALT: return VK_MENU;
    case SDL_SCANCODE_RALT: *extended = true; return VK_MENU;
    case SDL_SCANCODE_LGUI: *extended = true; return VK_LWIN;
    case SDL_SCANCODE_RGUI: *extended = true; return VK_RWIN;
    case SDL_SCANCODE_APPLICATION: *extended = true; return VK_APPS;
    default: break;
  }
  *extended = true;
  // These share their codes with the keypad when Num Lock is off. The keypad returned earlier with
  // the flag clear, so a set flag marks the separate arrow and editing keys.
  switch (scancode) {
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    default: break;
  }
  *extended = false;
  return 0;
}

// Keyboard events change the global key state as well as the queue, and text events change
// context.composing, so events must be passed in the order in which SDL delivers them.
int TranslateSdlEvent(const SDL_Event& event, const SdlTranslation& context, EventQueue* queue) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keysym& key = event.key.keysym;
      const bool down = event.type == SDL_KEYDOWN;
      SyncLockKeys(key.mod);
      bool extended = false;
      const uint32_t virtualKey = VirtualKeyFromSdl(key.scancode, key.sym, key.mod, &extended);
      // Keys without a virtual key post nothing and leave the key state alone.
      if (virtualKey == 0) return 0;
      // The state is recorded for the left or right key, while the message below carries the
      // common code, such as VK_SHIFT.
      switch (key.scancode) {
        case SDL_SCANCODE_LSHIFT: SetKeyDown(VK_LSHIFT, down); break;
        case SDL_SCANCODE_RSHIFT: SetKeyDown(VK_RSHIFT, down); break;
        case SDL_SCANCODE_LCTRL: SetKeyDown(VK_LCONTROL, down); break;
        case SDL_SCANCODE_RCTRL: SetKeyDown(VK_RCONTROL, down); break;
        case SDL_SCANCODE_LALT: SetKeyDown(VK_LMENU, down); break;
        case SDL_SCANCODE_RALT: SetKeyDown(VK_RMENU, down); break;
        default: SetKeyDown(virtualKey, down); break;
      }
      // lParam: repeat count 1, scan code, extended bit 24, previous state
      // bit 30, transition bit 31.
      uint32_t lParam = 1u | ((uint32_t(key.scancode) & 0xFF) << 16);
      if (extended) lParam |= 1u << 24;
      // A release or a repeat implies that the key was already down before this event.
      if (!down || event.key.repeat) lParam |= 1u << 30;
      if (!down) lParam |= 1u << 31;
      const bool system = IsSystemKey(virtualKey, AltOnly(key.mod));
      const uint32_t code = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
      int posted = queue->Post(code, virtualKey, intptr_t(lParam));
      if (down) {
        // Posted right after the key message, and for presses only. Printable characters give -1
        // here and come later with SDL_TEXTINPUT, so they aren't posted twice.
        const int character = ControlCharacter(virtualKey, key.mod);
        // Such characters carry their key's lParam, so that a key taken by an
        // accelerator can take its character along.
        if (character >= 0)
          posted += queue->Post(system ? WM_SYSCHAR : WM_CHAR, uint32_t(character), intptr_t(lParam));
      }
      return posted;
    }
    case SDL_TEXTEDITING: {
      // An empty text ends a composition; one was not open, nothing happens.
      const bool empty = event.edit.text[0] == 0;
      if (empty && !context.composing) return 0;
      // Remembered across calls, even through the const reference: the next SDL_TEXTINPUT uses it
      // to recognise the text as the result of this composition.
      context.composing = !empty;
      return PostComposition(event.edit.text, kImeCompositionFlag, queue);
    }
    case SDL_TEXTINPUT:
      // The first text after an open composition is its result and goes out as one string; text
      // after that is posted character by character.
      if (context.composing) {
        context.composing = false;
        return PostComposition(event.text.text, kImeResultFlag, queue);
      }
      // SDL's text events carry no modifiers, so the current keyboard state decides between the
      // two messages.
      return PostCharacters(event.text.text, context, AltOnly(SDL_GetModState()) ? WM_SYSCHAR : WM_CHAR,
                            queue);
    case SDL_MOUSEMOTION:
      return queue->Post(WM_MOUSEMOVE, MouseKeyState(event.motion.state, SDL_GetModState()),
                         MakePointParam(event.motion.x, event.motion.y));
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      uint32_t code;
      if (event.button.button == SDL_BUTTON_LEFT) {
        // Only a click count of exactly 2 is a double click; a third quick press counts as a plain
        // one again.
        code = down ? (event.button.clicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
      } else if (event.button.button == SDL_BUTTON_RIGHT) {
        code = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      } else {
        // Other buttons post nothing of their own, though a held middle button still shows in the
        // key state of mouse messages.
        return 0;
      }
      return queue->Post(code, MouseKeyState(SDL_GetMouseState(nullptr, nullptr), SDL_GetModState()),
                         MakePointParam(event.button.x, event.button.y));
    }
    case SDL_MOUSEWHEEL: {
      int notches = event.wheel.y;
      // A flipped wheel reports reversed values; negating them restores the usual direction.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) return 0;
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      // The casts keep a negative delta within 16 bits before it moves to the high word: -120
      // becomes 0xFF88.
      const uint32_t delta = uint32_t(uint16_t(int16_t(notches * kWheelDelta)));
      // The wheel message takes screen coordinates, unlike the other mouse messages here, so the
      // client area's origin is added to the position in the window.
      return queue->Post(WM_MOUSEWHEEL, (delta << 16) | MouseKeyState(0, SDL_GetModState()),
                         MakePointParam(x + context.clientScreenX, y + context.clientScreenY));
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          return queue->Post(WM_SIZE, kSizeRestored, MakePointParam(event.window.data1, event.window.data2));
        case SDL_WINDOWEVENT_MINIMIZED: return queue->Post(WM_SIZE, kSizeMinimized, 0);
        case SDL_WINDOWEVENT_LEAVE: return queue->Post(WM_MOUSELEAVE);
        case SDL_WINDOWEVENT_FOCUS_GAINED: return queue->Post(WM_SETFOCUS);
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Keys let go while another window has the focus send no key-up here; without the reset
          // they would seem to be held on return.
          ResetKeyState();
          return queue->Post(WM_KILLFOCUS);
        case SDL_WINDOWEVENT_EXPOSED: {
          // A rectangle far larger than a usual window, so the whole client area is marked for
          // repainting whatever its size. The 1 reports this work although no message is posted.
          InvalidRect all{0, 0, 0x7FFF, 0x7FFF};
          queue->Invalidate(all);
          return 1;
        }
        case SDL_WINDOWEVENT_CLOSE: return queue->Post(WM_CLOSE);
        default: return 0;
      }
    case SDL_QUIT:
      // A request to quit the program takes the same path as closing the window, which leaves the
      // decision to the WM_CLOSE handler.
      return queue->Post(WM_CLOSE);
    case SDL_DROPFILE: {
      // The record owns the path; the handler frees it with SDL_free.
      if (queue->Post(WM_DROPFILES, 0, 0, event.drop.file, [](void* p) { SDL_free(p); })) return 1;
      // Post didn't take the record, so the path that SDL allocated has to be released here.
      SDL_free(event.drop.file);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace vxm
