/*
 * Feeds hand-made SDL events to the translation and checks the Windows-style messages that come
 * out, then checks the windows that show the player's picture. An event goes through
 * TranslateSdlEvent into an EventQueue, and Drain takes the messages out in order for comparison.
 * The key state is shared by the whole process, so tests that depend on it reset it, while a
 * composition's state is held in the SdlTranslation passed with each event. The window tests
 * present a known picture, read it back, and put the video driver variable back as they found it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/sdl_event_translation.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_backend.h"

namespace vxm {
namespace {

// The second argument of PeekMessage removes each message, so the queue is empty afterwards. Some
// messages carry allocated data, and whoever drains them has to free it.
std::vector<WindowMessage> Drain(EventQueue* queue) {
  std::vector<WindowMessage> out;
  WindowMessage message;
  while (queue->PeekMessage(&message, true)) out.push_back(message);
  return out;
}

SDL_Event KeyEvent(uint32_t type, SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod) {
  SDL_Event event;
  // SDL_Event is a union, so the whole of it is cleared first; fields the caller does not give,
  // such as the repeat count, are then zero.
  memset(&event, 0, sizeof event);
  event.type = type;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = keycode;
  event.key.keysym.mod = mod;
  return event;
}

TEST(SdlKeys, VirtualKeysOfTheKeyboard) {
  // The extended flag tells twin keys apart: the arrow block has it and the keypad's arrows do
  // not, and the keypad's Enter has it while Return does not. With Num Lock off the keypad gives
  // its navigation keys, so KP_8 becomes VK_UP and KP_5 VK_CLEAR.
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    uint16_t mod;
    uint32_t virtualKey;
    bool extended;
  } cases[] = {
      {SDL_SCANCODE_A, SDLK_a, 0, 'A', false},
      {SDL_SCANCODE_A, SDLK_a, KMOD_SHIFT, 'A', false},
      {SDL_SCANCODE_Q, SDLK_a, 0, 'A', false},  // the layout's letter counts
      {SDL_SCANCODE_2, SDLK_2, KMOD_SHIFT, '2', false},
      {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0, VK_OEM_1, false},
      {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 0, VK_OEM_7, false},
      {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0, VK_OEM_3, false},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, VK_LEFT, true},
      {SDL_SCANCODE_UP, SDLK_UP, 0, VK_UP, true},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, VK_NEXT, true},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, VK_DELETE, true},
      {SDL_SCANCODE_F1, SDLK_F1, 0, VK_F1, false},
      {SDL_SCANCODE_F12, SDLK_F12, 0, VK_F12, false},
      {SDL_SCANCODE_F15, SDLK_F15, 0, VK_F15, false},
      {SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, VK_NUMPAD0 + 5, false},
      {SDL_SCANCODE_KP_5, SDLK_KP_5, 0, VK_CLEAR, false},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, 0, VK_UP, false},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, VK_NUMPAD0, false},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, VK_DELETE, false},
      {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0, VK_MULTIPLY, false},
      {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NUM, VK_DIVIDE, true},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, VK_RETURN, true},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, VK_RETURN, false},
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, VK_SHIFT, false},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, VK_CONTROL, true},
      {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 0, VK_APPS, true},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, VK_ESCAPE, false},
      {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 0, VK_CAPITAL, false},
  };
  for (const Case& c : cases) {
    bool extended = false;
    EXPECT_EQ(VirtualKeyFromSdl(c.scancode, c.keycode, c.mod, &extended), c.virtualKey) << int(c.scancode);
    EXPECT_EQ(extended, c.extended) << int(c.scancode);
  }
}

TEST(SdlKeys, KeyMessagesKeepTheKeyState) {
  // Keys left down by another test would show up in the checks below, as the state belongs to the
  // process and not to the queue.
  ResetKeyState();
  EventQueue queue;
  SdlTranslation context;
  TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT | KMOD_CAPS), context, &queue);
  // GetKeyState returns a signed value whose high bit means down, so a held key is negative; its
  // lowest bit is the toggle.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
  EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  // The event carries no KMOD_CAPS, and that alone turns the toggle off: it follows each event's
  // modifiers, without a Caps Lock key event.
  TranslateSdlEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0), context, &queue);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
  auto messages = Drain(&queue);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].code, WM_KEYDOWN);
  // The message names the general VK_SHIFT; left and right are told apart only in the key state.
  EXPECT_EQ(messages[0].wParam, VK_SHIFT);
  EXPECT_EQ(messages[1].code, WM_KEYUP);
  // Bit 31 of lParam marks a release.
  EXPECT_NE(uint32_t(messages[1].lParam) & (1u << 31), 0u);
  ResetKeyState();
}

TEST(SdlKeys, ControlCharactersAndAltKeys) {
  ResetKeyState();
  EventQueue queue;
  SdlTranslation context;
  // Control with a letter makes a character from the key event itself: Z is the 26th letter, hence
  // 26.
  TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL), context, &queue);
  auto messages = Drain(&queue);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].code, WM_KEYDOWN);
  EXPECT_EQ(messages[1].code, WM_CHAR);
  EXPECT_EQ(messages[1].wParam, 26u);

  // Backspace gets its character, 8, in the same way, as SDL sends no text input for it.
  TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0), context, &queue);
  messages = Drain(&queue);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].wParam, 8u);

  TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x, KMOD_LALT), context, &queue);
  TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F10, SDLK_F10, 0), context, &queue);
  // Control with Alt (AltGr) is not the system form.
  TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_E, SDLK_e, KMOD_LCTRL | KMOD_LALT), context, &queue);
  messages = Drain(&queue);
  // One message for each key and no characters: neither the Alt forms nor Control with Alt add a
  // WM_CHAR. F10 takes the system form even without Alt.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].code, WM_SYSKEYDOWN);
  EXPECT_EQ(messages[1].code, WM_SYSKEYDOWN);
  EXPECT_EQ(messages[1].wParam, VK_F10);
  EXPECT_EQ(messages[2].code, WM_KEYDOWN);
  ResetKeyState();
}

TEST(SdlKeys, TextInputArrivesAsBytesOfTheKeyboardCodePage) {
  // Each unit arrives as its own WM_CHAR. In code page 932 the hiragana takes two, lead byte
  // first. Code page 0 selects UTF-16, where U+1F600 leaves 0xF600 after subtracting 0x10000 and
  // splits into 0xD83D and 0xDE00.
  struct Case {
    uint32_t codePage;
    const char* utf8;
    std::vector<uintptr_t> units;
  } cases[] = {
      {1252, "a", {'a'}},
      {1252, "\xC3\xA9", {0xE9}},
      {1252, "\xE2\x82\xAC", {0x80}},              // euro sign
      {932, "\xE3\x81\x82", {0x82, 0xA0}},         // hiragana a
      {0, "\xE3\x81\x82", {0x3042}},               // UTF-16 units
      {0, "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},   // a surrogate pair
  };
  for (const Case& c : cases) {
    EventQueue queue;
    SdlTranslation context;
    context.keyboardCodePage = c.codePage;
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_TEXTINPUT;
    // SDL keeps the text in a small fixed array inside the event; these strings are far shorter.
    strcpy(event.text.text, c.utf8);
    TranslateSdlEvent(event, context, &queue);
    auto messages = Drain(&queue);
    ASSERT_EQ(messages.size(), c.units.size()) << c.codePage << " " << c.utf8;
    for (size_t i = 0; i < messages.size(); ++i) {
      EXPECT_EQ(messages[i].code, WM_CHAR);
      EXPECT_EQ(messages[i].wParam, c.units[i]);
    }
  }
}

TEST(SdlKeys, TextEditingIsTheInputMethodsCompositionAndItsTextInputTheResult) {
  EventQueue queue;
  SdlTranslation context;
  // A code page is set, yet the compositions below are expected as UTF-16: it governs characters,
  // not composition strings.
  context.keyboardCodePage = 949;
  auto edit = [&](const char* utf8) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_TEXTEDITING;
    strcpy(event.edit.text, utf8);
    TranslateSdlEvent(event, context, &queue);
  };
  auto input = [&](const char* utf8) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_TEXTINPUT;
    strcpy(event.text.text, utf8);
    TranslateSdlEvent(event, context, &queue);
  };
  // {code, lParam, the string carried (compositions only)}.
  struct Seen {
    uint32_t code;
    intptr_t lParam;
    std::u16string text;
    bool operator==(const Seen&) const = default;
  };
  auto seen = [&] {
    std::vector<Seen> out;
    for (WindowMessage& m : Drain(&queue)) {
      // For other messages lParam is put to 0, so that the comparison does not depend on its
      // details.
      Seen s{m.code, m.code == WM_IME_COMPOSITION ? m.lParam : 0, {}};
      // The data is a string of UTF-16 units ending in zero, or null for messages that carry none.
      for (auto* u = static_cast<const uint16_t*>(m.data); u != nullptr && *u != 0; ++u) s.text.push_back(char16_t(*u));
      // The string was passed on with the message, so it is freed here; free accepts the null of a
      // plain character.
      free(m.data);
      out.push_back(s);
    }
    return out;
  };
  edit("");  // no composition open: nothing
  EXPECT_TRUE(seen().empty());
  edit("\xE3\x85\x8E");      // the jamo
  edit("\xED\x95\x9C");      // the syllable
  input("\xED\x95\x9C");     // committed
  // The commit closed the composition, so the same kind of event now yields WM_CHAR. Text input
  // counts as a result, marked 0x0800 below, only while a composition is open.
  input("a");                 // typed after it: a character again
  edit("\xEA\xB8\x80");
  // With a composition open an empty edit does send a message, with an empty string, so that the
  // text shown so far can be taken away.
  edit("");                   // given up
  EXPECT_EQ(seen(), (std::vector<Seen>{{WM_IME_COMPOSITION, 0x0008, u"\u314E"},
                                       {WM_IME_COMPOSITION, 0x0008, u"\uD55C"},
                                       {WM_IME_COMPOSITION, 0x0800, u"\uD55C"},
                                       {WM_CHAR, 0, u""},
                                       {WM_IME_COMPOSITION, 0x0008, u"\uAE00"},
                                       {WM_IME_COMPOSITION, 0x0008, u""}}));
  // The flag lives in the context, so one context has to serve the whole run of events; a fresh
  // one for each event would turn the commit into characters.
  EXPECT_FALSE(context.composing);
}

TEST(SdlEvents, MouseWheelWindowAndDrop) {
  EventQueue queue;
  SdlTranslation context;
  // Mouse buttons report client coordinates but the wheel reports screen coordinates, so the
  // translation needs to know where the client area starts.
  context.clientScreenX = 100;
  context.clientScreenY = 50;
  SDL_Event event;
  memset(&event, 0, sizeof event);
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  // A click count of 2 selects the double-click message in place of a plain button press.
  event.button.clicks = 2;
  event.button.x = 12;
  // A drag can leave the window, so a negative position must keep its sign when packed into
  // lParam.
  event.button.y = -3;
  TranslateSdlEvent(event, context, &queue);
  // The event is not cleared, so the right button is pressed at the same point.
  event.button.button = SDL_BUTTON_RIGHT;
  event.button.clicks = 1;
  TranslateSdlEvent(event, context, &queue);
  memset(&event, 0, sizeof event);
  event.type = SDL_MOUSEWHEEL;
  // Two notches towards the user: 120 a notch gives -240, carried in the upper half of wParam.
  event.wheel.y = -2;
  TranslateSdlEvent(event, context, &queue);
  memset(&event, 0, sizeof event);
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  event.window.data1 = 640;
  event.window.data2 = 480;
  TranslateSdlEvent(event, context, &queue);
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  TranslateSdlEvent(event, context, &queue);
  event.window.event = SDL_WINDOWEVENT_LEAVE;
  TranslateSdlEvent(event, context, &queue);
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  TranslateSdlEvent(event, context, &queue);
  memset(&event, 0, sizeof event);
  event.type = SDL_DROPFILE;
  // The name comes from SDL's allocator, and the message's data is given back with SDL_free at the
  // end of the test, not with free.
  event.drop.file = SDL_strdup("/tmp/dropped.vxm");
  TranslateSdlEvent(event, context, &queue);

  auto messages = Drain(&queue);
  ASSERT_EQ(messages.size(), 8u);
  EXPECT_EQ(messages[0].code, WM_LBUTTONDBLCLK);
  EXPECT_EQ(PointParamX(messages[0].lParam), 12);
  EXPECT_EQ(PointParamY(messages[0].lParam), -3);
  EXPECT_EQ(messages[1].code, WM_RBUTTONDOWN);
  EXPECT_EQ(messages[2].code, WM_MOUSEWHEEL);
  EXPECT_EQ(int16_t(messages[2].wParam >> 16), -240);
  // Where the real pointer stands is not known to the test, so only the window's offset of 100 can
  // be relied on.
  EXPECT_GE(PointParamX(messages[2].lParam), 100);  // screen coordinates
  EXPECT_EQ(messages[3].code, WM_SIZE);
  EXPECT_EQ(PointParamX(messages[3].lParam), 640);
  EXPECT_EQ(PointParamY(messages[3].lParam), 480);
  EXPECT_EQ(messages[4].code, WM_KILLFOCUS);
  EXPECT_EQ(messages[5].code, WM_MOUSELEAVE);
  EXPECT_EQ(messages[6].code, WM_CLOSE);
  EXPECT_EQ(messages[7].code, WM_DROPFILES);
  EXPECT_STREQ(static_cast<char*>(messages[7].data), "/tmp/dropped.vxm");
  SDL_free(messages[7].data);
}

TEST(WindowBackend, HeadlessWindowKeepsThePresentedPicture) {
  auto window = CreateHeadlessWindow();
  ASSERT_TRUE(window->Create("t", 4, 3));
  EXPECT_TRUE(window->IsHeadless());
  EXPECT_TRUE(window->HasFocus());
  // A bottom-up 3x2 picture placed at (2, 1): the last two columns are clipped away.
  uint32_t rows[2][3] = {{0xFF000004, 0x05, 0x06}, {0x01, 0x02, 0x03}};  // memory: bottom row first
  // The stride of -12 is three pixels of four bytes, stepping back in memory: the picture's top
  // row is rows[1] and the next one down is rows[0].
  const uint8_t* topRow = reinterpret_cast<const uint8_t*>(rows[1]);
  EXPECT_TRUE(window->Present(topRow, -12, 2, 1, 3, 2));
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(window->ReadBack(&pixels, &width, &height));
  ASSERT_EQ(width, 4);
  ASSERT_EQ(height, 3);
  // Four columns by three rows. The picture starts at column 2 of row 1, so 1 and 2 land there and
  // 4 and 5 below; 3 and 6 would fall in column 4, past the edge. The top byte of 0xFF000004 is
  // not kept, and pixels never presented read as 0.
  const std::vector<uint32_t> expected = {0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 4, 5};
  EXPECT_EQ(pixels, expected);
  EXPECT_FALSE(window->Present(topRow, -12, 4, 0, 3, 2));  // wholly outside
  window->SetCursorKind(kCursorHand);
  EXPECT_EQ(window->GetCursorKind(), kCursorHand);
}

TEST(WindowBackend, HeadlessIsChosenWithoutADisplay) {
  const char* saved = getenv("SDL_VIDEODRIVER");
  // Copied before setenv, which may invalidate the pointer; saved itself is later used only to
  // tell whether the variable was set.
  std::string keep = saved ? saved : "";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_TRUE(HeadlessRequested());
  EventQueue queue;
  auto window = CreateWindowBackend(&queue);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsHeadless());
  if (saved) setenv("SDL_VIDEODRIVER", keep.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
}

TEST(WindowBackend, SdlWindowShowsThePresentedPicture) {
  // SDL's own offscreen video driver gives a real SDL window without a display.
  const char* saved = getenv("SDL_VIDEODRIVER");
  std::string keep = saved ? saved : "";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Software drawing only: the GL libraries the offscreen driver would load
  // keep memory past their unloading.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  // Hints have to be in place before the window and its drawing are created.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  EventQueue queue;
  // Asks for the SDL window directly, because with this driver set CreateWindowBackend would pick
  // the headless one.
  auto window = CreateSdlWindow(&queue);
  ASSERT_NE(window, nullptr);
  if (!window->Create("vexil test", 32, 16)) {
    // GTEST_SKIP returns from the test, so the variable has to be put back before it.
    if (saved) setenv("SDL_VIDEODRIVER", keep.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
    GTEST_SKIP() << "no SDL offscreen driver: " << SDL_GetError();
  }
  EXPECT_FALSE(window->IsHeadless());
  // With the window as its pump the queue fetches SDL's events when it is asked for a message.
  queue.SetPump(window.get());
  std::vector<uint32_t> picture(32 * 16);
  // The unsigned product wraps and scatters the values, so a shifted or flipped picture would not
  // match. The mask clears the top byte, which would not survive the trip through the window.
  for (int i = 0; i < 32 * 16; ++i) picture[size_t(i)] = uint32_t(i * 2654435761u) & 0xFFFFFF;
  ASSERT_TRUE(window->Present(reinterpret_cast<const uint8_t*>(picture.data()), 32 * 4, 0, 0, 32, 16));
  std::vector<uint32_t> shown;
  int width = 0, height = 0;
  ASSERT_TRUE(window->ReadBack(&shown, &width, &height));
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 16);
  EXPECT_EQ(shown, picture);
  WindowMessage message;
  queue.PeekMessage(&message, true);  // pumping SDL events on this thread works
  // The queue holds a plain pointer to the window, so it is detached before the window goes.
  queue.SetPump(nullptr);
  // Called explicitly since the window object outlives SDL_Quit in this scope, and its SDL
  // resources must be released before SDL shuts down.
  window->Destroy();
  SDL_Quit();  // SDL keeps process-wide helpers until it is quit
  if (saved) setenv("SDL_VIDEODRIVER", keep.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace vxm
