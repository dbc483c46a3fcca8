// ProjectorPlayer: the player of the standalone window. It fills the
// player's host operations with the services of the window (frame timer,
// cursor, background fill, client rectangle, focus), handles the window's
// messages first (WindowProc) and runs the host commands that movies send
// with the "VXCommand:" prefix.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "host/win/dialogs/context_menus.h"
#include "host/win/desktop/frame_timer.h"
#include "host/win/services/host_commands.h"
#include "host/win/desktop/message_loop.h"
#include "host/win/services/win_player.h"
#include "host/win/projector/window_input.h"
#include "platform/system/event_queue.h"
#include "platform/window/window_backend.h"

namespace vxm {

class ProjectorApp;

class ProjectorPlayer : public WinPlayer, public PlayerHost, public MenuCommandHost {
 public:
  explicit ProjectorPlayer(PlatformGlobals* platform);
  // Detaches the window before the player empties itself.
  ~ProjectorPlayer() override;

  // Subclasses the window: from here its messages reach WindowProc first,
  // and what it does not consume goes to the previous procedure. A null
  // window detaches.
  void AttachWindow(WindowBackend* window, EventQueue* queue, WindowProcedure previous, void* previousContext);
  // The message table of the player window; the message's result.
  intptr_t WindowProc(const WindowMessage& message);

  // "VXCommand:" URLs: 1 when handled, 0 otherwise.
  int RunHostCommand(const char* url, const char* argument);
  // Where the level-0 movie comes from (MovieTrust), for the commands that
  // reach beyond the movie.
  int movieTrust = kMovieRemote;

  // Host operations of the player.
  bool HasFocus() override;
  PlayerHost* GetHost() override { return this; }
  int StartFrameTimer(uint32_t tickMs, uint32_t idleTickMs) override;
  int StopFrameTimer() override;
  // The projector's base URL is "." rather than none.
  void ClearBaseUrl() override { SetBaseUrl("."); }
  // A caption of the edit menu or of the player menu (host/win/projector/menu_captions.cpp).
  bool IsBuiltInMenuCaption(const char* caption) override;
  void GetClientRect(SRect* rect) override;
  void GetViewRect(SRect* rect) override;
  // The long-script question (strings 104 and 105); true for Yes.
  bool AskYesNo() override;
  // Says on the standard error that a script met the heap's ceiling.
  void ScriptStoppedAtHeapLimit() override;
  int FillBackground(uint8_t red, uint8_t green, uint8_t blue) override;
  int SetCursorKind(int kind) override;
  // The warning box (strings 106 and 107).
  int ShowWarning() override;
  // Every URL opens in the user's default browser (the target is not used).
  int OpenUrlInBrowser(const char* url, const char* target, const uint8_t* postData, int32_t postLength, int method,
                       int reserved) override;
  // The print dialog of the system's printers, or the PDF file VXM_PRINT_FILE
  // names (host/win/projector/print_dialog.cpp).
  int ShowPrintDialog(PrintJob* job) override;
  void ResizeWindowToMovie(int width, int height) override;
  int LoadResString(int id, char** out) override;
  void* GetWindow() override { return window_; }
  // The desktop's dialogs belong to the player's window.
  bool ShowFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) override;

  // The host object.
  bool HandleHostCommand(const char* command, const char* argument) override {
    return RunHostCommand(command, argument) != 0;
  }
  PixelSurface* ConstructScreenSurface(int x, int y, int width, int height) override;
  void BlitToWindow(PixelSurface* surface, int x, int y, int width, int height) override;
  void InvalidateDeviceRect(const SRect& rect) override { InvalidatePlayerRect(rect); }

  // The About box of the player menu.
  void ShowAbout() override;

  // The window rectangle that needs painting (player rectangle).
  void InvalidatePlayerRect(const SRect& rect);

  WindowBackend* window() const { return window_; }
  EventQueue* queue() const { return queue_; }
  FrameTimer* frameTimer() const { return timer_; }
  ProjectorApp* owner = nullptr;

 protected:
  // The effects of host commands that the frame window owns.
  virtual void DestroyPlayerWindow() {}
  virtual void SetFullScreen(bool on) { (void)on; }
  virtual void ShowMenuBar(bool show) { (void)show; }
  virtual bool trapAllKeys() const { return false; }
  virtual void SetTrapAllKeys(bool on) { (void)on; }
  virtual bool fullScreen() const { return false; }

  intptr_t Forward(const WindowMessage& message);
  void OnPaint();
  // A right click: the context menu at the point and its command.
  void OnRightButtonDown(int32_t x, int32_t y);
  void OnFrameTick();
  // A stream worker's message (its record is freed here).
  void OnStreamMessage(const WindowMessage& message);
  // WM_IME_COMPOSITION: the composition steps (the message's string is
  // freed here); the window procedure's result.
  intptr_t OnImeComposition(const WindowMessage& message);
  // Starts a program of the command folder beside the player.
  void ExecCommand(const char* argument);

  KeyPairing keys_;
  WindowBackend* window_ = nullptr;
  EventQueue* queue_ = nullptr;
  FrameTimer* timer_ = nullptr;
  int32_t rightClickX_ = 0, rightClickY_ = 0;
  ImeComposition ime_;
  WindowProcedure previous_ = nullptr;
  void* previousContext_ = nullptr;
};

}  // namespace vxm
