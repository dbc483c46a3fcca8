// The player's message loop: the frame window's accelerator table turns
// keystrokes into commands (unless all keys are trapped for the movie), and
// every other message goes to the window procedure.
#pragma once

#include <cstdint>

#include "platform/system/event_queue.h"

namespace vxm {

enum FrameCommand : uint16_t {
  kCommandOpen = 20002,
  kCommandExit = 20007,
  kCommandAbout = 20017,
  kCommandRewind = 20025,
  kCommandQualityHigh = 20037,
  kCommandPlay = 20039,
  kCommandForward = 20040,
  kCommandBack = 20041,
  kCommandFullScreen = 20048,
  kCommandLeaveFullScreen = 20050,
  kCommandClose = 20051,
  kCommandDelete = 57632,
  kCommandCopy = 57634,
  kCommandCut = 57635,
  kCommandPaste = 57637,
  kCommandSelectAll = 57642,
};

// When the message is a keystroke of the frame accelerator table, the
// WM_COMMAND it becomes (wParam: command id, 1 in the high word).
bool TranslateAccelerator(const WindowMessage& message, WindowMessage* command);

// Handles one message on the window thread.
using WindowProcedure = intptr_t (*)(const WindowMessage& message, void* context);

// Runs until WM_QUIT; returns its exit code. trapAllKeys is read before
// every message (the movie may change it).
int RunMessageLoop(EventQueue* queue, const bool* trapAllKeys, WindowProcedure procedure, void* context);

}  // namespace vxm
