/*
 * Feeds keys, characters, wheel turns, input method strings and locale names to the host's
 * translation functions and checks what comes out. The composition tests run against a sink that
 * writes down each step, so they fix the order of the steps as well as their content. The message
 * loop tests post to a queue and record what reaches the window procedure. Key state is global, so
 * the tests that depend on it begin with ResetKeyState; the locale test likewise puts the
 * environment back as it found it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/win/desktop/message_loop.h"
#include "host/win/desktop/platform_info.h"
#include "host/win/projector/window_input.h"
#include "platform/system/user_language.h"
#include "platform/window/virtual_keys.h"

namespace vxm {
namespace {

// Only one key is remembered. With version 8, Left's key-up is refused because Up went down after
// it, and the refusal leaves Up remembered; Up's own key-up then matches and clears the key to 0.
// With version 7 both key-ups pass in the same order.
TEST(WindowInput, KeyUpsPairWithTheLastKeyDownFromVersion8) {
  KeyPairing pairing;
  pairing.OnKeyDown(VK_LEFT);
  pairing.OnKeyDown(VK_UP);
  EXPECT_FALSE(pairing.OnKeyUp(VK_LEFT, 8));  // overlapping keys lose this key-up
  EXPECT_EQ(pairing.lastKeyDown(), uint32_t(VK_UP));
  EXPECT_TRUE(pairing.OnKeyUp(VK_UP, 8));
  EXPECT_EQ(pairing.lastKeyDown(), 0u);
  pairing.OnKeyDown(VK_LEFT);
  pairing.OnKeyDown(VK_UP);
  EXPECT_TRUE(pairing.OnKeyUp(VK_LEFT, 7));
  EXPECT_TRUE(pairing.OnKeyUp(VK_UP, 7));
}

TEST(WindowInput, CharacterMessages) {
  ResetKeyState();
  KeyEvent event;
  // Tab, return and backspace give no event here; EditingKeysEchoAsCharacters shows them echoed
  // from their key events instead.
  for (uint32_t ignored : {9u, 13u, 8u}) EXPECT_FALSE(CharacterKeyEvent(ignored, false, &event));
  ASSERT_TRUE(CharacterKeyEvent('q', false, &event));
  EXPECT_EQ(event.code, uint32_t('q'));
  EXPECT_EQ(event.special, 0);
  // Ctrl+Z arrives as character 26. It becomes the undo key only while Control is down and keys
  // are not trapped, so the same number gives three results below.
  SetKeyDown(VK_LCONTROL, true);
  ASSERT_TRUE(CharacterKeyEvent(26, false, &event));
  EXPECT_EQ(event.code, uint32_t(kKeyUndo));
  EXPECT_EQ(event.special, 1);
  EXPECT_EQ(event.keyDown, 1);
  ASSERT_TRUE(CharacterKeyEvent(26, true, &event));  // trapped: the plain character
  EXPECT_EQ(event.code, 26u);
  EXPECT_EQ(event.special, 0);
  ResetKeyState();
  ASSERT_TRUE(CharacterKeyEvent(26, false, &event));  // without Control: a character
  EXPECT_EQ(event.code, 26u);
}

// The delta is the signed high word, and 120 is one notch. Whole notches are multiplied by the
// lines per notch, so -240 with 3 gives -6. Part notches are cut towards zero: 60 gives 0, and
// -130 counts as one notch, -3. A setting of -1 scrolls one line for a notch.
TEST(WindowInput, WheelDeltas) {
  // Going through uint16_t keeps a negative delta inside the high word instead of spreading its
  // sign over the upper bits.
  auto wParam = [](int delta) { return uintptr_t(uint16_t(int16_t(delta))) << 16; };
  EXPECT_EQ(WheelDelta(wParam(120), 3), 3);
  EXPECT_EQ(WheelDelta(wParam(-240), 3), -6);
  EXPECT_EQ(WheelDelta(wParam(120), -1), 1);
  EXPECT_EQ(WheelDelta(wParam(60), 3), 0);
  EXPECT_EQ(WheelDelta(wParam(-130), 3), -3);
  EXPECT_EQ(WheelDelta(wParam(120), 0), 0);
}

TEST(WindowInput, EditingKeysEchoAsCharacters) {
  ResetKeyState();
  const uint32_t echoed[] = {VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_INSERT, VK_DELETE, VK_BACK, VK_RETURN,
                             VK_UP,   VK_DOWN,  VK_PRIOR, VK_NEXT, VK_TAB, VK_ESCAPE};
  for (uint32_t key : echoed) EXPECT_TRUE(EchoesAsCharacter(KeyEvent::FromWindowsKey(key, true))) << key;
  // The letter and the space already come in as character messages, so an echo would enter them
  // twice.
  const uint32_t notEchoed[] = {VK_CLEAR, VK_SPACE, VK_F1, VK_SHIFT, 'A', VK_PAUSE};
  for (uint32_t key : notEchoed) EXPECT_FALSE(EchoesAsCharacter(KeyEvent::FromWindowsKey(key, true))) << key;
}

// What the composition steps did, in order: "b:XX" a byte for the focused
// field, "erase", "c:XX" a byte through the character entry, "flag:N".
class RecordingImeSink : public ImeCompositionSink {
 public:
  bool HasFocusedTextField() override { return focused; }
  void SendToFocusedField(const KeyEvent& event) override {
    // The code alone does not make an erase: the special flag sets the backspace key apart from a
    // text byte with the same value.
    if (event.special && event.code == kKeyBackspace) steps.push_back("erase");
    else steps.push_back("b:" + Hex(event.code));
  }
  void SendCharacter(const KeyEvent& event) override { steps.push_back("c:" + Hex(event.code)); }
  void SetFocusedTextFlag(uint8_t composing) override { steps.push_back("flag:" + std::to_string(composing)); }
  // Hands over the steps and leaves the list empty, so each check sees only what happened since
  // the last one.
  std::vector<std::string> Take() { return std::exchange(steps, {}); }

  // Cleared by a test to act as if no text field had the focus.
  bool focused = true;
  std::vector<std::string> steps;

 private:
  static std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X", v);
    return text;
  }
};

using Steps = std::vector<std::string>;

// The composition code takes UTF-16 as uint16_t, while u"" literals are char16_t. The units have
// the same size, so the text is viewed in place and not copied.
const uint16_t* U(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// Each character is converted to the Korean code page and sent byte by byte: U+314E becomes A4 BE.
// One erase removes the whole two-byte character. The flag is sent only when composing starts or
// ends, so the second and third updates carry none.
TEST(ImeComposition, AKoreanSyllableIsComposedInTheFieldAndInsertedOnce) {
  ResetKeyState();
  ImeComposition ime;
  RecordingImeSink sink;
  // Jamo, then the growing syllable: each update replaces the interim character.
  EXPECT_TRUE(ime.OnComposition(kImeCompositionString, U(u"\u314E"), kKoreanCodePage, &sink));
  EXPECT_EQ(sink.Take(), (Steps{"b:A4", "b:BE", "flag:1"}));
  EXPECT_TRUE(ime.koreanInterim());
  EXPECT_TRUE(ime.OnComposition(kImeCompositionString, U(u"\uD558"), kKoreanCodePage, &sink));
  EXPECT_EQ(sink.Take(), (Steps{"erase", "b:C7", "b:CF"}));
  EXPECT_TRUE(ime.OnComposition(kImeCompositionString, U(u"\uD55C"), kKoreanCodePage, &sink));
  EXPECT_EQ(sink.Take(), (Steps{"erase", "b:C7", "b:D1"}));
  // The result: the mark goes, the interim character is erased, the
  // syllable comes through the character entry.
  EXPECT_TRUE(ime.OnComposition(kImeResultString, U(u"\uD55C"), kKoreanCodePage, &sink));
  EXPECT_EQ(sink.Take(), (Steps{"flag:0", "erase", "c:C7", "c:D1"}));
  EXPECT_FALSE(ime.koreanInterim());
  // A result with nothing interim before it erases nothing.
  EXPECT_TRUE(ime.OnComposition(kImeResultString, U(u"\uAE00"), kKoreanCodePage, &sink));
  EXPECT_EQ(sink.Take(), (Steps{"c:B1", "c:DB"}));
}

TEST(ImeComposition, AnEmptyCompositionTakesTheInterimCharacterAway) {
  ResetKeyState();
  ImeComposition ime;
  RecordingImeSink sink;
  ime.OnComposition(kImeCompositionString, U(u"\uD558"), kKoreanCodePage, &sink);
  sink.Take();
  // Here the erase comes before the flag; when a result arrives, the flag is cleared first.
  EXPECT_TRUE(ime.OnComposition(kImeCompositionString, U(u""), kKoreanCodePage, &sink));
  EXPECT_EQ(sink.Take(), (Steps{"erase", "flag:0"}));
  EXPECT_FALSE(ime.koreanInterim());
  // Without a focused field nothing is erased; the flags still follow.
  ime.OnComposition(kImeCompositionString, U(u"\uD558"), kKoreanCodePage, &sink);
  sink.Take();
  // The focus goes after an interim character was entered, so the next update would normally begin
  // with an erase. That step alone drops out; the bytes and the final flag still come.
  sink.focused = false;
  EXPECT_TRUE(ime.OnComposition(kImeCompositionString, U(u"\uD55C"), kKoreanCodePage, &sink));
  EXPECT_EQ(sink.Take(), (Steps{"b:C7", "b:D1"}));
  EXPECT_TRUE(ime.OnComposition(kImeResultString, U(u"\uD55C"), kKoreanCodePage, &sink));
  EXPECT_EQ(sink.Take(), (Steps{"flag:0", "c:C7", "c:D1"}));
}

// Outside the Korean code page a composition string returns false and sends nothing. Only the
// result is typed, one event for each byte in the given code page: two hiragana in 932 make four
// events, and U+00E9 in 1252 makes one.
TEST(ImeComposition, OtherLayoutsLeaveTheCompositionToTheInputMethodAndTypeTheResult) {
  ResetKeyState();
  struct Case {
    uint32_t codePage;
    const char16_t* result;
    Steps steps;
  } cases[] = {
      {932, u"\u3042\u3044", {"c:82", "c:A0", "c:82", "c:A2"}},  // hiragana a, i
      {1252, u"\u00E9", {"c:E9"}},
      {1252, u"\u3042", {"c:3F"}},  // not in the code page: a question mark
  };
  for (const Case& c : cases) {
    ImeComposition ime;
    RecordingImeSink sink;
    EXPECT_FALSE(ime.OnComposition(kImeCompositionString, U(u"\u3042"), c.codePage, &sink)) << c.codePage;
    EXPECT_TRUE(sink.Take().empty());
    EXPECT_FALSE(ime.koreanInterim());
    EXPECT_TRUE(ime.OnComposition(kImeResultString, U(c.result), c.codePage, &sink));
    EXPECT_EQ(sink.Take(), c.steps) << c.codePage;
  }
  // No string, or neither flag: forwarded.
  ImeComposition ime;
  RecordingImeSink sink;
  EXPECT_FALSE(ime.OnComposition(kImeResultString, nullptr, 1252, &sink));
  EXPECT_FALSE(ime.OnComposition(kImeCompositionString, nullptr, kKoreanCodePage, &sink));
  EXPECT_FALSE(ime.OnComposition(0, U(u"\u3042"), kKoreanCodePage, &sink));
  EXPECT_TRUE(sink.Take().empty());
}

struct Recorded {
  std::vector<WindowMessage> messages;
};

// Stands in for the window procedure and keeps a copy of each message that reaches it.
intptr_t Record(const WindowMessage& message, void* context) {
  static_cast<Recorded*>(context)->messages.push_back(message);
  return 0;
}

TEST(MessageLoop, AcceleratorsBecomeCommandsUnlessKeysAreTrapped) {
  for (bool trap : {false, true}) {
    ResetKeyState();
    EventQueue queue;
    // Escape alone, then Ctrl+Q with the character its key made, then Ctrl+Shift+Q.
    queue.Post(WM_KEYDOWN, VK_ESCAPE, 0x10001);
    queue.Post(WM_CHAR, 27, 0x10001);
    SetKeyDown(VK_LCONTROL, true);
    Recorded recorded;
    // Posted ahead of the Q key, which is still delivered: the loop ends only when the other
    // messages are gone. The 3 comes back as the loop's result.
    queue.PostQuitMessage(3);
    // The key state is read as the loop runs: Control held throughout.
    queue.Post(WM_KEYDOWN, 'Q', 0x100001);
    EXPECT_EQ(RunMessageLoop(&queue, &trap, Record, &recorded), 3);
    std::vector<uint32_t> codes;
    for (const WindowMessage& m : recorded.messages) codes.push_back(m.code);
    if (!trap) {
      // Escape with Control held is no accelerator: it and its character pass.
      ASSERT_EQ(codes, (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR, WM_COMMAND}));
      // The low word is the command; a high word of 1 marks it as coming from an accelerator and
      // not from a menu.
      EXPECT_EQ(recorded.messages[2].wParam & 0xFFFF, uint32_t(kCommandExit));
      EXPECT_EQ(recorded.messages[2].wParam >> 16, 1u);
    } else {
      EXPECT_EQ(codes, (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR, WM_KEYDOWN}));
    }
  }
  ResetKeyState();
}

// Modifiers have to match: Escape fails with Shift down, and Ctrl+F fails when Alt is down as
// well. Either Control key will do. The Alt entries match the typed character in WM_SYSCHAR, so
// '?' works with Shift held. A plain WM_CHAR or a key-up never translates.
TEST(MessageLoop, AcceleratorTable) {
  ResetKeyState();
  struct Case {
    uint32_t code;
    uint32_t key;
    std::vector<uint32_t> held;
    int command;  // -1: none
  } cases[] = {
      {WM_KEYDOWN, VK_ESCAPE, {}, kCommandLeaveFullScreen},
      {WM_KEYDOWN, VK_ESCAPE, {VK_LSHIFT}, -1},
      {WM_KEYDOWN, 'F', {VK_LCONTROL}, kCommandFullScreen},
      {WM_KEYDOWN, 'F', {}, -1},
      {WM_KEYDOWN, 'F', {VK_LCONTROL, VK_LMENU}, -1},
      {WM_KEYDOWN, 'A', {VK_RCONTROL}, kCommandSelectAll},
      {WM_KEYDOWN, VK_RETURN, {VK_LCONTROL}, kCommandPlay},
      {WM_KEYDOWN, VK_LEFT, {VK_LCONTROL}, kCommandBack},
      {WM_KEYDOWN, VK_RIGHT, {VK_LCONTROL}, kCommandForward},
      {WM_SYSCHAR, '/', {VK_LMENU}, kCommandAbout},
      {WM_SYSCHAR, '?', {VK_LMENU, VK_LSHIFT}, kCommandAbout},
      {WM_CHAR, '/', {}, -1},
      {WM_KEYUP, VK_ESCAPE, {}, -1},
  };
  for (const Case& c : cases) {
    ResetKeyState();
    for (uint32_t key : c.held) SetKeyDown(key, true);
    WindowMessage message, command;
    message.code = c.code;
    message.wParam = c.key;
    const bool translated = TranslateAccelerator(message, &command);
    EXPECT_EQ(translated, c.command >= 0) << c.code << " " << c.key;
    if (translated) {
      EXPECT_EQ(command.code, WM_COMMAND);
      EXPECT_EQ(int(command.wParam & 0xFFFF), c.command);
    }
  }
  ResetKeyState();
}

// For Chinese the region part of the id picks the script: 0x0404, 0x0C04 and 0x1404 give zh-TW,
// while 0x0804 and 0x1004 give zh-CN. An id without an entry gives "xu", even a real language such
// as Greek, 0x0408.
TEST(PlatformInfo, LanguageCodes) {
  struct Case {
    uint16_t id;
    const char* code;
  } cases[] = {{0x0404, "zh-TW"}, {0x0804, "zh-CN"}, {0x1004, "zh-CN"}, {0x0C04, "zh-TW"}, {0x1404, "zh-TW"},
               {0x0407, "de"},    {0x0409, "en"},    {0x0411, "ja"},    {0x0412, "ko"},    {0x0416, "pt"},
               {0x041D, "sv"},    {0x0408, "xu"},    {0x007F, "xu"}};
  for (const Case& c : cases) EXPECT_STREQ(LanguageCodeOf(c.id), c.code) << c.id;
  EXPECT_STREQ(GetOsName(), "Windows");
  EXPECT_TRUE(IsWindowsNT());
}

// The encoding after the dot is ignored, and the region matters for Chinese: zh_HK gives 0x0C04,
// bare zh 0x0804. C and POSIX count as US English. "dee_DE" makes sure that the language part is
// matched whole and not by its first two letters.
TEST(PlatformInfo, LanguageFromTheLocale) {
  struct Case {
    const char* locale;
    uint16_t id;
  } cases[] = {{"de_DE.UTF-8", 0x0407}, {"zh_TW.UTF-8", 0x0404}, {"zh_HK", 0x0C04}, {"zh", 0x0804},
               {"C.UTF-8", 0x0409},     {"POSIX", 0x0409},       {"nl_NL", 0x0413}, {"pt_BR.UTF-8", 0x0416},
               {"xx_YY", 0x007F},       {"de", 0x0407},          {"dee_DE", 0x007F}};
  for (const Case& c : cases) EXPECT_EQ(LanguageIdOfLocale(c.locale), c.id) << c.locale;

  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"};
  std::string saved[4];
  bool had[4];
  // All four variables are cleared because LC_ALL, if set where the test runs, would override the
  // values set below. had keeps an unset variable apart from an empty one, so each is restored
  // exactly.
  for (int i = 0; i < 4; ++i) {
    const char* value = getenv(names[i]);
    had[i] = value != nullptr;
    if (had[i]) saved[i] = value;
    unsetenv(names[i]);
  }
  setenv("LANG", "fr_FR.UTF-8", 1);
  // LC_MESSAGES decides the interface language alone, so 7 gives German while 6 still falls back
  // to LANG and gives French.
  setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
  EXPECT_STREQ(GetLanguageCode(7), "de");  // interface language
  EXPECT_STREQ(GetLanguageCode(6), "fr");  // the locale's language
  EXPECT_STREQ(GetUiLanguageCode(), "de");
  // The interface language itself stays Dutch, as code 8 shows; only the language for dialogs
  // falls back to English.
  setenv("LC_MESSAGES", "nl_NL.UTF-8", 1);
  EXPECT_STREQ(GetUiLanguageCode(), "en");  // no dialogs in Dutch
  EXPECT_STREQ(GetLanguageCode(8), "nl");
  // The checks above are EXPECTs, which do not return early, so this is reached even when one of
  // them fails.
  for (int i = 0; i < 4; ++i) {
    if (had[i]) setenv(names[i], saved[i].c_str(), 1); else unsetenv(names[i]);
  }
}

}  // namespace
}  // namespace vxm
