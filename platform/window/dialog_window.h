// A dialog that the player draws itself in a window of its own over the
// player's window (the desktop offers no such dialogs): its content paints
// a picture and answers keys, typed characters and clicks until it is done.
#pragma once

#include <cstdint>

#include "platform/window/menu_canvas.h"

struct SDL_Window;

namespace vxm {

enum DialogKey : int {
  kDialogKeyUp, kDialogKeyDown, kDialogKeyLeft, kDialogKeyRight, kDialogKeyTab, kDialogKeyBackTab,
  kDialogKeyEnter, kDialogKeySpace, kDialogKeyEscape, kDialogKeyBackspace, kDialogKeyHome, kDialogKeyEnd,
};

class DialogContent {
 public:
  virtual ~DialogContent() = default;
  // The picture of the dialog as it stands; its size is the window's.
  virtual CanvasPicture Paint() = 0;
  virtual void Key(int key) = 0;
  virtual void Character(uint32_t code) = 0;
  // A click of the left button at a point of the dialog.
  virtual void Click(int x, int y) = 0;
  // The window was closed: the dialog is cancelled.
  virtual void Close() = 0;
  virtual bool done() const = 0;
};

// Shows the dialog centred over the owner (without one, over the screen,
// once SDL's video is up), with the keyboard focus, and runs its own event
// loop until the content is done; false when no window could be shown (the
// content is left as it was). SDL's quit event closes it and stays queued.
bool RunSdlDialog(SDL_Window* owner, const char* titleUtf8, DialogContent& content);

}  // namespace vxm
