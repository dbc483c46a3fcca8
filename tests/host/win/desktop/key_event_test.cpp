/*
 * Checks how a key press, together with the held modifiers and lock keys, becomes a KeyEvent. Each
 * table row sets up the shared key state, translates one virtual key and compares the resulting
 * fields. Separate tests cover the character form and the US shift mapping. The key state outlives
 * a test, so it has to be reset around each use.
 */
#include <gtest/gtest.h>

#include <array>

#include "host/win/desktop/key_event.h"
#include "platform/window/virtual_keys.h"

namespace vxm {
namespace {

// One row of the table. The code field holds a character when special is 0 and a key number when
// special is 1, so the same value can mean different things: space has code 32 with special set.
struct KeyCase {
  const char* name;
  uint32_t key;
  std::array<uint32_t, 2> held;     // keys down (0: none)
  std::array<uint32_t, 2> toggled;  // lock keys on (0: none)
  uint32_t code;
  uint8_t special;
  uint8_t numpad;
  int32_t location;
  int32_t scriptKeyCode;
  uint8_t shift;
  uint8_t control;
};

class KeyTranslation : public ::testing::TestWithParam<KeyCase> {
 protected:
  void TearDown() override { ResetKeyState(); }
};

TEST_P(KeyTranslation, BuildsTheKeyEvent) {
  const KeyCase& c = GetParam();
  ResetKeyState();
  // Rows with fewer than two keys leave zeros in the array, and a zero must not be marked as a
  // key.
  for (uint32_t key : c.held) {
    if (key) SetKeyDown(key, true);
  }
  for (uint32_t key : c.toggled) {
    if (key) SetKeyToggled(key, true);
  }
  // The key itself is down during translation, as in a real press. For the Shift rows this means
  // that both VK_SHIFT and the left or right key are down.
  SetKeyDown(c.key, true);
  const KeyEvent event = KeyEvent::FromWindowsKey(c.key, true);
  EXPECT_EQ(event.code, c.code);
  EXPECT_EQ(event.special, c.special);
  EXPECT_EQ(event.numpad, c.numpad);
  EXPECT_EQ(event.location, c.location);
  EXPECT_EQ(event.scriptKeyCode, c.scriptKeyCode);
  EXPECT_EQ(event.shift, c.shift);
  EXPECT_EQ(event.control, c.control);
  EXPECT_EQ(event.keyDown, 1);
  EXPECT_EQ(event.flag6, 1);
}

// Caps Lock inverts Shift for letters only: with both, 'A' gives 'a', while '2' still gives '@'.
// Right Ctrl with right Alt counts as AltGr, so control stays 0. The location of a modifier
// depends on the right-hand keys held, even other ones: left Shift with right Ctrl gives 2, not 1.
// Numpad characters and special keys have the script key code -1.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTranslation,
    ::testing::Values(
        KeyCase{"a", 'A', {}, {}, 'a', 0, 0, 0, 'A', 0, 0},
        KeyCase{"shift_a", 'A', {VK_LSHIFT}, {}, 'A', 0, 0, 0, 'A', 1, 0},
        KeyCase{"caps_a", 'A', {}, {VK_CAPITAL}, 'A', 0, 0, 0, 'A', 0, 0},
        KeyCase{"caps_shift_a", 'A', {VK_RSHIFT}, {VK_CAPITAL}, 'a', 0, 0, 0, 'A', 1, 0},
        KeyCase{"shift_2", '2', {VK_LSHIFT}, {}, '@', 0, 0, 0, '2', 1, 0},
        KeyCase{"caps_shift_2", '2', {VK_LSHIFT}, {VK_CAPITAL}, '@', 0, 0, 0, '2', 1, 0},
        KeyCase{"shift_semicolon", VK_OEM_1, {VK_LSHIFT}, {}, ':', 0, 0, 0, VK_OEM_1, 1, 0},
        KeyCase{"quote", VK_OEM_7, {}, {}, '\'', 0, 0, 0, VK_OEM_7, 0, 0},
        KeyCase{"shift_backslash", VK_OEM_5, {VK_LSHIFT}, {}, '|', 0, 0, 0, VK_OEM_5, 1, 0},
        KeyCase{"ctrl_c", 'C', {VK_LCONTROL}, {}, 'c', 0, 0, 0, 'C', 0, 1},
        KeyCase{"altgr_e", 'E', {VK_RCONTROL, VK_RMENU}, {}, 'e', 0, 0, 0, 'E', 0, 0},
        KeyCase{"numpad5", VK_NUMPAD0 + 5, {}, {VK_NUMLOCK}, '5', 0, 1, 3, -1, 0, 0},
        KeyCase{"numpad_times", VK_MULTIPLY, {}, {VK_NUMLOCK}, '*', 0, 1, 3, -1, 0, 0},
        KeyCase{"numpad_minus", VK_SUBTRACT, {}, {VK_NUMLOCK}, '-', 0, 1, 3, -1, 0, 0},
        KeyCase{"numpad_divide", VK_DIVIDE, {}, {VK_NUMLOCK}, '/', 0, 1, 3, -1, 0, 0},
        KeyCase{"numpad5_no_numlock", VK_CLEAR, {}, {}, 7, 1, 0, 0, -1, 0, 0},
        KeyCase{"left", VK_LEFT, {}, {}, 1, 1, 0, 0, -1, 0, 0},
        KeyCase{"down", VK_DOWN, {}, {}, 15, 1, 0, 0, -1, 0, 0},
        KeyCase{"page_up", VK_PRIOR, {}, {}, 16, 1, 0, 0, -1, 0, 0},
        KeyCase{"escape", VK_ESCAPE, {}, {}, 19, 1, 0, 0, -1, 0, 0},
        KeyCase{"tab", VK_TAB, {}, {}, 18, 1, 0, 0, -1, 0, 0},
        KeyCase{"space", VK_SPACE, {}, {}, 32, 1, 0, 0, -1, 0, 0},
        KeyCase{"f1", VK_F1, {}, {}, 41, 1, 0, 0, -1, 0, 0},
        KeyCase{"f12", VK_F12, {}, {}, 52, 1, 0, 0, -1, 0, 0},
        KeyCase{"f15", VK_F15, {}, {}, 55, 1, 0, 0, -1, 0, 0},
        KeyCase{"apps", VK_APPS, {}, {}, 58, 1, 0, 0, -1, 0, 0},
        KeyCase{"left_shift", VK_SHIFT, {VK_LSHIFT}, {}, 101, 1, 0, 1, -1, 1, 0},
        KeyCase{"right_shift", VK_SHIFT, {VK_RSHIFT}, {}, 101, 1, 0, 2, -1, 1, 0},
        KeyCase{"left_shift_right_ctrl", VK_SHIFT, {VK_LSHIFT, VK_RCONTROL}, {}, 101, 1, 0, 2, -1, 1, 1},
        KeyCase{"left_control", VK_CONTROL, {VK_LCONTROL}, {}, 102, 1, 0, 1, -1, 0, 1}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(KeyTranslation, CharacterFormCarriesOnlyTheCharacterAndModifiers) {
  ResetKeyState();
  SetKeyDown(VK_LSHIFT, true);
  // With false the first argument is already a character, so the held Shift only sets the shift
  // field and 0xE9 stays as it is.
  const KeyEvent event = KeyEvent::FromWindowsKey(0xE9, false);
  EXPECT_EQ(event.code, 0xE9u);
  EXPECT_EQ(event.shift, 1);
  EXPECT_EQ(event.special, 0);
  EXPECT_EQ(event.keyDown, 0);
  EXPECT_EQ(event.scriptKeyCode, -1);
  EXPECT_EQ(event.flag6, 1);
  // A plain TEST has no fixture TearDown, so the held Shift has to be released here.
  ResetKeyState();
}

// The two strings pair up by index: at index 5, '0' becomes ')'. Characters outside the table,
// letters included, come back unchanged.
TEST(KeyTranslation, ShiftedUsCharacters) {
  const char* plain = "',-./0123456789;=[\\]`";
  const char* shifted = "\"<_>?)!@#$%^&*(:+{|}~";
  for (size_t i = 0; plain[i]; ++i) EXPECT_EQ(ShiftedUsChar(uint8_t(plain[i])), uint32_t(uint8_t(shifted[i])));
  EXPECT_EQ(ShiftedUsChar('a'), uint32_t('a'));
  EXPECT_EQ(ShiftedUsChar(0xE9), 0xE9u);
}

}  // namespace
}  // namespace vxm
