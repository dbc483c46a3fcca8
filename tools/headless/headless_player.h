// A player without a window: its clock is virtual (advanced by the caller),
// host commands and trace text are printed to a stream, and the window's
// offscreen surface lives in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/base/geometry.h"
#include "host/win/dialogs/context_menus.h"
#include "host/win/projector/frame_menu.h"
#include "platform/system/key_store.h"
#include "player/player.h"
#include "render/pixels/pixel_format.h"

namespace vxm::tools {

class HeadlessPlayer : public Player, public PlayerHost, public MenuCommandHost, public FrameMenuHost {
 public:
  HeadlessPlayer(PlayerGlobals* globals, std::FILE* out);

  // The virtual clock (31-bit ms).
  uint32_t ClockNow() override { return now_ & kClockMask; }
  void AdvanceClock(uint32_t ms) { now_ += ms; }
  void SetClock(uint32_t ms) { now_ = ms; }

  void set_trace(bool on) { trace_ = on; }

  // A headless player stands for a window that has the keyboard focus
  // (carets blink, keys read as down, Selection.setFocus succeeds) until
  // the focus is taken away; the player hears of each change as a window's
  // focus messages.
  bool HasFocus() override { return focused_; }
  void SetWindowFocus(bool focused);
  bool quitRequested() const { return quit_; }
  // The answer to the question whether to stop a script that runs too long
  // (stop unless set otherwise); each answer is printed as a line.
  void set_stopStuckScripts(bool stop) { stopStuckScripts_ = stop; }
  bool AskYesNo() override;
  void ScriptStoppedAtHeapLimit() override;
  // The print dialog: a scripted answer (print events) chooses among the
  // system's printers as the window program's dialog does, the offer, the
  // choice and what became of the job printed as "print:" lines; without
  // one every job goes into this PDF file, and without that it is
  // cancelled.
  void set_printPath(const char* path) { printPath_ = path != nullptr ? path : ""; }
  int ShowPrintDialog(PrintJob* job) override;

  // System.IME answers as in the window program (host/win/services/input_method_hooks.h).
  int GetImeOpen() override;
  int GetImeConversionMode() override;

  void TraceOutput(const char* text) override;
  PlayerHost* GetHost() override { return this; }
  int StartFrameTimer(uint32_t tickMs, uint32_t idleTickMs) override;
  // The view is the level-0 movie's stage in pixels.
  void GetClientRect(SRect* rect) override { GetViewRect(rect); }
  void GetViewRect(SRect* rect) override;

  bool HandleHostCommand(const char* command, const char* argument) override;
  // A fixed virtual screen of kScreenWidth x kScreenHeight (the offscreen
  // display's size, whatever the machine's screen), the system's name and
  // the language of the locale; no input method.
  void GetPlatformCapabilities(int movieVersion, PlatformCapabilities* out) override;
  static constexpr int32_t kScreenWidth = 1024;
  static constexpr int32_t kScreenHeight = 768;
  PixelSurface* ConstructScreenSurface(int x, int y, int width, int height) override;
  // The offscreen surface's pixel format (32-bit unless set before it is made).
  void set_screenFormat(int format) { screenFormat_ = format; }
  // The offscreen surface is the window: nothing to copy.
  void BlitToWindow(PixelSurface* surface, int x, int y, int width, int height) override;
  // The window repaints at once.
  void InvalidateDeviceRect(const SRect& rect) override { RenderTo(&rect); }

  // The desktop's dialogs as the window program shows them, answered from
  // the scripted answers (dialog and warning events); each request and its
  // answer are printed as "dialog:" and "warning:" lines.
  bool ShowFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) override;
  int RunPlatformDialog(uintptr_t moviePath, uintptr_t other, uintptr_t otherIsUrl) override;

  // A URL for the browser is printed as "browser: URL [?VARIABLES]" when the
  // window program would hand it over; it is started only when set to
  // start the browser, through the window program's own browser launch
  // ("browser: not started" when that fails).
  void set_startBrowser(bool on) { startBrowser_ = on; }
  int OpenUrlInBrowser(const char* url, const char* target, const uint8_t* postData, int32_t postLength, int method,
                       int reserved) override;

  // A right click at the pointer: the context menu is built as the window
  // program shows it and printed ("menu:" and one line an item).
  void RightClick();
  // A menu command as if chosen (context, frame or accelerator id); printed
  // as "menu: ID" first, "menu: ID unknown" when nothing runs it.
  void RunMenuCommand(uint32_t id);
  void ShowAbout() override;
  bool IsBuiltInMenuCaption(const char* caption) override;
  // The File menu printed as rightdown prints the context menu, and a file
  // dropped on the window.
  void PrintFileMenu();
  void DropFile(const std::string& path);
  // A movie opened from the File menu or dropped goes into the recent
  // movies once it has arrived as a movie; one that failed is printed as
  // "open: PATH: REASON".
  void RootMovieEnded(const char* problem) override;

  // The File menu's host: full screen is a flag printed as "window: full
  // screen on|off"; the recent movies live in the user's key store; a
  // projector copies this program.
  Player& framePlayer() override { return *this; }
  bool embedded() const override { return false; }
  bool fullScreen() const override { return fullScreen_; }
  void SetFullScreen(bool on) override;
  void Exit() override { quit_ = true; }
  const char* programPath() const override;
  bool SaveAsProjector(const char* path) override;
  KeyStore* keyStore() override;

  uint32_t frameTimerTick() const { return frameTimerTick_; }

 private:
  int RunScriptedPrintDialog(PrintJob* job);

  std::FILE* out_;
  uint32_t now_ = 0;
  uint32_t frameTimerTick_ = 0;
  bool trace_ = false;
  bool quit_ = false;
  bool stopStuckScripts_ = true;
  bool focused_ = true;
  bool startBrowser_ = false;
  int screenFormat_ = kFormat32;
  SPoint rightClick_{0, 0};
  bool fullScreen_ = false;
  std::unique_ptr<KeyStore> keyStore_;
  mutable std::string programPath_;
  std::string printPath_;
};

}  // namespace vxm::tools
