#include "host/win/desktop/message_loop.h"

#include "platform/window/virtual_keys.h"

namespace vxm {
namespace {

enum AcceleratorFlags : uint8_t {
  kVirtualKey = 1,
  kShift = 4,
  kControl = 8,
  kAlt = 16,
};

struct Accelerator {
  uint8_t flags;
  uint16_t key;
  uint16_t command;
};

constexpr Accelerator kFrameAccelerators[] = {
    {kAlt, '/', kCommandAbout},
    {kAlt, '?', kCommandAbout},
    {kVirtualKey | kControl, 'A', kCommandSelectAll},
    {kVirtualKey | kControl, 'C', kCommandCopy},
    {kVirtualKey | kControl, 'F', kCommandFullScreen},
    {kVirtualKey | kControl, 'H', kCommandQualityHigh},
    {kVirtualKey | kControl, 'O', kCommandOpen},
    {kVirtualKey | kControl, 'Q', kCommandExit},
    {kVirtualKey | kControl, 'R', kCommandRewind},
    {kVirtualKey | kControl, 'V', kCommandPaste},
    {kVirtualKey | kControl, 'W', kCommandClose},
    {kVirtualKey | kControl, 'X', kCommandCut},
    {kVirtualKey, VK_ESCAPE, kCommandLeaveFullScreen},
    {kVirtualKey | kControl, VK_RETURN, kCommandPlay},
    {kVirtualKey | kControl, VK_LEFT, kCommandBack},
    {kVirtualKey | kControl, VK_RIGHT, kCommandForward},
};

bool Down(uint32_t key) { return GetKeyState(key) < 0; }

}  // namespace

bool TranslateAccelerator(const WindowMessage& message, WindowMessage* command) {
  const bool keyDown = message.code == WM_KEYDOWN || message.code == WM_SYSKEYDOWN;
  const bool character = message.code == WM_CHAR || message.code == WM_SYSCHAR;
  if (!keyDown && !character) return false;
  for (const Accelerator& entry : kFrameAccelerators) {
    if (message.wParam != entry.key) continue;
    if (entry.flags & kVirtualKey) {
      // A key entry wants exactly its modifiers.
      if (!keyDown || Down(VK_SHIFT) != bool(entry.flags & kShift) ||
          Down(VK_CONTROL) != bool(entry.flags & kControl) || Down(VK_MENU) != bool(entry.flags & kAlt))
        continue;
    } else {
      // A character entry with Alt comes as the system character.
      if (message.code != WM_SYSCHAR || !(entry.flags & kAlt)) continue;
    }
    *command = WindowMessage{};
    command->code = WM_COMMAND;
    command->wParam = uintptr_t(entry.command) | (uintptr_t(1) << 16);
    command->time = message.time;
    return true;
  }
  return false;
}

int RunMessageLoop(EventQueue* queue, const bool* trapAllKeys, WindowProcedure procedure, void* context) {
  WindowMessage message;
  while (queue->GetMessage(&message)) {
    WindowMessage command;
    if (!(trapAllKeys && *trapAllKeys) && TranslateAccelerator(message, &command)) {
      // A translated key makes no character: drop the one its key made.
      WindowMessage next;
      if ((message.code == WM_KEYDOWN || message.code == WM_SYSKEYDOWN) && queue->PeekMessage(&next, false) &&
          (next.code == WM_CHAR || next.code == WM_SYSCHAR) && next.lParam == message.lParam)
        queue->PeekMessage(&next, true);
      procedure(command, context);
      continue;
    }
    procedure(message, context);
  }
  return int(message.wParam);
}

}  // namespace vxm
