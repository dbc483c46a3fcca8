// The one player window: an SDL2 window, or, when VXM_HEADLESS=1 or
// SDL_VIDEODRIVER=offscreen (or dummy) asks for it, an in-memory window for
// tests. Both keep the last presented picture so that it can be read back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/event_queue.h"
#include "platform/window/dialog_window.h"
#include "platform/window/popup_menu.h"

namespace vxm {

enum CursorKind : int {
  kCursorArrow = 0,
  kCursorHand = 1,
  kCursorIBeam = 2,
  kCursorGrab = 3,
  kCursorHidden = 4,
};

class WindowBackend : public EventPump {
 public:
  ~WindowBackend() override = default;

  virtual bool IsHeadless() const = 0;
  // Opens the window with a client area of width x height; false on failure.
  virtual bool Create(const char* titleUtf8, int width, int height) = 0;
  virtual void Destroy() = 0;
  virtual bool IsOpen() const = 0;
  virtual void Show(bool visible) = 0;
  virtual void SetTitle(const char* titleUtf8) = 0;
  virtual void GetClientSize(int* width, int* height) const = 0;
  virtual void SetClientSize(int width, int height) = 0;
  virtual bool SetFullScreen(bool fullScreen) = 0;
  virtual void SetCursorKind(int kind) = 0;
  virtual int GetCursorKind() const = 0;
  // Mouse capture: the window keeps the mouse while a button is held.
  virtual void SetCapture(bool capture) = 0;
  virtual bool HasCapture() const = 0;
  virtual bool HasFocus() const = 0;
  // Code page of the characters posted for text input (0: UTF-16 units).
  virtual void SetKeyboardCodePage(uint32_t codePage) = 0;
  // Shows the menu at the client point and waits for the choice: the chosen
  // item's id, 0 when it was dismissed. The headless window keeps the menu
  // (shownMenu) and chooses nothing.
  virtual uint32_t TrackPopupMenu(const PopupMenu& menu, int x, int y) = 0;
  const PopupMenu& shownMenu() const { return shownMenu_; }
  // Shows a dialog of the player's own over the window until it is done;
  // false when none can be shown (the headless window shows none).
  virtual bool RunDialog(const char* titleUtf8, DialogContent& content) = 0;

 protected:
  PopupMenu shownMenu_;

 public:

  // Copies a rectangle of 32-bit 0x00RRGGBB pixels to the same place of the
  // client area. `topRow` is the rectangle's top row and `rowStep` the
  // signed byte step to the next row below (negative for bottom-up storage).
  virtual bool Present(const uint8_t* topRow, int rowStep, int x, int y, int width, int height) = 0;
  // The client area's pixels as shown (0x00RRGGBB, top-down, width*height).
  virtual bool ReadBack(std::vector<uint32_t>* pixels, int* width, int* height) = 0;
  // The window as other programs' dialogs name their owner ("x11:" and the
  // window's id in hex); empty when it has no such name.
  virtual std::string OwnerHandle() const { return std::string(); }
};

// Whether the in-memory window is asked for: VXM_HEADLESS=1, or
// SDL_VIDEODRIVER=offscreen/dummy. Without a display and without the switch
// the SDL window fails to open and says why.
bool HeadlessRequested();

std::unique_ptr<WindowBackend> CreateHeadlessWindow();
std::unique_ptr<WindowBackend> CreateSdlWindow(EventQueue* queue);
// The SDL window, or the headless one when HeadlessRequested().
std::unique_ptr<WindowBackend> CreateWindowBackend(EventQueue* queue);

// Copies the rectangle into a top-down 0x00RRGGBB frame of frameWidth x
// frameHeight, clipped to the frame; false when nothing is left.
bool CopyIntoFrame(std::vector<uint32_t>* frame, int frameWidth, int frameHeight, const uint8_t* topRow,
                   int rowStep, int x, int y, int width, int height);

}  // namespace vxm
