// Table 800 (Key): the last key event's character and code, and the state of
// the keyboard while the player window has the focus.
#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"

namespace vxm {

namespace {

enum KeyMethod { kGetAscii = 0, kGetCode = 1, kIsDown = 2, kIsToggled = 3, kIsAccessible = 4 };

// The character a special key stands for; 0 for keys without one.
uint32_t AsciiOfSpecialKey(uint32_t code) {
  switch (code) {
    case kKeyDelete: return 127;
    case kKeyBackspace: return 8;
    case kKeyEnter: return 13;
    case kKeyTab: return 9;
    case kKeyEscape: return 27;
    case kKeySpace: return 32;
    default: return 0;
  }
}

// Whether the running script may read the last key: a key typed into a text
// field of another domain is hidden from it.
bool MayReadLastKey(Player& player) {
  const SecurityContext* owner = player.input.lastKey.securityContext;
  if (owner == nullptr) return true;
  const SecurityContext* running = player.RunningContext();
  return running != nullptr && (running == owner || player.SameDomain(running, owner));
}

}  // namespace

void KeyNatives(NativeCall* call) {
  Player& player = *call->player;
  const int index = call->methodIndex;
  if (index < kGetAscii || index > kIsAccessible) return;
  const uint32_t virtualKey = call->argc >= 1 ? static_cast<uint32_t>(ValueToInt32(player, call->argv[0])) : 0;
  if (!MayReadLastKey(player)) {
    if (index <= kGetCode) {
      call->result.SetInt(player, 0);
    } else {
      call->result.SetBool(false);
    }
    return;
  }
  KeyEvent& key = player.input.lastKey;
  switch (index) {
    case kGetAscii:
      call->result.SetNumber(player, key.special ? AsciiOfSpecialKey(key.code) : key.code);
      return;
    case kGetCode: call->result.SetNumber(player, key.GetScriptKeyCode()); return;
    case kIsDown: call->result.SetBool(player.IsKeyDown(virtualKey)); return;
    case kIsToggled: call->result.SetBool(player.IsKeyToggled(virtualKey)); return;
    case kIsAccessible: call->result.SetBool(true); return;
    default: return;
  }
}

}  // namespace vxm
