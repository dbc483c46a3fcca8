// The events that pointer and key input send to scripts: clip events of one
// clip or of every clip, and the calls to the listeners of the built-in
// objects (Mouse, Key, Selection). Input reaches scripts only through these.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class Player;
class ScriptObject;
class TimelineThread;

// Clip-event bits that input sends.
enum InputClipEvent : uint32_t {
  kInputMouseMove = 0x8,
  kInputMouseDown = 0x10,
  kInputMouseUp = 0x20,
  kInputKeyDown = 0x40,
  kInputKeyUp = 0x80,
  kInputPress = 0x400,
  kInputRelease = 0x800,
  kInputReleaseOutside = 0x1000,
  kInputRollOver = 0x2000,
  kInputRollOut = 0x4000,
  kInputDragOver = 0x8000,
  kInputDragOut = 0x10000,
  kInputKeyPress = 0x20000,
};

// Index of a single event bit (0..18), else -1.
int ClipEventIndex(uint32_t event);

// One event of one clip: its attached actions for the event (a key press
// only with the same key code) and, from version 6, the jump to the
// button-like frame label and the handler method call. `labelFlag` picks
// "_up" instead of "_over" for dragOut. True when anything was queued or done.
bool InputDispatchClipEvent(TimelineThread* clip, uint32_t event, int keyCode, bool labelFlag);

// The event to every clip; with runNow, what was queued runs at once and a
// due frame may advance.
void InputDispatchClipEventToAll(Player& player, uint32_t event, bool runNow);

// Calls `method` on the listeners of the built-in object named by `path`
// ("Mouse", "Key", "Selection"); true when a listener handled it.
bool InputBroadcastToListeners(Player& player, const char* path, const char* method, const ScriptValue* args,
                               int count, bool runNow);

}  // namespace vxm
