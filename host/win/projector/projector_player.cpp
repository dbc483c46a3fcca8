/*
 * Ties the player to one window and its event queue, neither of which is deleted here, and to a
 * frame timer it owns. AttachWindow is the switch: it ends the old timer, points the stream
 * workers' message sink at the new queue and, given both a window and a queue, starts the frame
 * clock again. Worker results are copied into heap records and posted, so the window's thread
 * handles and frees them. Most host operations pass through window_, queue_ or timer_ and check
 * for null, because the player also exists while detached.
 */
#include "host/win/projector/projector_player.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base/cstring_utils.h"
#include "core/memory/garbage_collector.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "host/win/services/browser_launch.h"
#include "host/win/dialogs/file_dialogs.h"
#include "host/win/dialogs/menu_captions.h"
#include "host/win/desktop/host_strings.h"
#include "host/win/desktop/screen_surface.h"
#include "platform/window/message_box.h"
#include "platform/system/process_info.h"
#include "platform/system/process_spawn.h"
#include "net/stream_registry.h"

namespace vxm {
namespace {

constexpr char kHostCommandPrefix[] = "VXCommand:";

// The player's cursor kinds to the window's cursors.
constexpr int kCursorOfKind[5] = {kCursorHidden, kCursorArrow, kCursorHand, kCursorGrab, kCursorIBeam};

// A fetch worker's result travels to the window as its message code with a
// record {stream id, bytes, value} that the window thread frees.
void FreeStreamRecord(void* data) {
  auto* record = static_cast<StreamMessage*>(data);
  MemFree(record->bytes);
  MemFree(record);
}

// The context is the queue given to SetMessageSink. Socket notices and codes from kMsgWorkerFirst
// to kMsgWorkerLast, both ends included, are accepted; other codes return false before a record is
// allocated.
bool PostStreamMessage(void* context, const StreamMessage& message) {
  const bool socketNotice = message.code == kMsgSocketNotify || message.code == kMsgHostResolved;
  if (!socketNotice && (message.code < kMsgWorkerFirst || message.code > kMsgWorkerLast)) return false;
  auto* record = static_cast<StreamMessage*>(MemAlloc(sizeof(StreamMessage)));
  if (record == nullptr) return false;
  *record = message;
  if (!static_cast<EventQueue*>(context)->Post(message.code, message.id, message.value, record, &FreeStreamRecord)) {
    // The record is a shallow copy, so after a failed post its bytes still belong to the sender.
    // FreeStreamRecord here would free them under the mailbox that keeps the message.
    MemFree(record);
    return false;  // the loop has ended: the mailbox keeps it
  }
  return true;
}

}  // namespace

ProjectorPlayer::ProjectorPlayer(PlatformGlobals* platform) : WinPlayer(platform) { SetBaseUrl("."); }

ProjectorPlayer::~ProjectorPlayer() {
  closing = true;
  // Nothing more goes to the window from here on.
  AttachWindow(nullptr, nullptr, nullptr, nullptr);
  // Virtual calls made by Reset still reach this class's overrides here; from the base destructor
  // they would not.
  Reset();
}

void ProjectorPlayer::AttachWindow(WindowBackend* window, EventQueue* queue, WindowProcedure previous,
                                   void* previousContext) {
  if (timer_ != nullptr) {
    // The timer thread has ended before the queue can go away.
    delete timer_;
    timer_ = nullptr;
  }
  ResetSurfaces();
  StreamRegistry* streams = globals() != nullptr ? globals()->streams : nullptr;
  // The workers' results come to this window while it is attached.
  if (streams != nullptr) streams->SetMessageSink(this, queue != nullptr ? &PostStreamMessage : nullptr, queue);
  window_ = window;
  queue_ = queue;
  // Without a window the previous procedure is dropped too, so Forward answers 0 instead of
  // calling into a detached window's context.
  previous_ = window != nullptr ? previous : nullptr;
  previousContext_ = window != nullptr ? previousContext : nullptr;
  if (window_ == nullptr || queue_ == nullptr) return;
  // StartFrameTimer returns 0 while timer_ is null, so the timer has to exist before the frame
  // clock starts.
  timer_ = new FrameTimer(queue_);
  int width = 0, height = 0;
  window_->GetClientSize(&width, &height);
  queue_->Invalidate(InvalidRect{0, 0, width, height});
  StartFrameClock();
}

intptr_t ProjectorPlayer::Forward(const WindowMessage& message) {
  return previous_ != nullptr ? previous_(message, previousContext_) : 0;
}

bool ProjectorPlayer::IsBuiltInMenuCaption(const char* caption) { return IsHostMenuCaption(*this, caption); }

// Prefix and names match in either case: "vxcommand:FullScreen" leaves "FullScreen", which reaches
// SetFullScreen with the argument read as a yes or no. The window effects are virtual methods with
// empty bodies in this class, so a subclass has to supply them.
int ProjectorPlayer::RunHostCommand(const char* url, const char* argument) {
  const char* command = url != nullptr ? StartsWithNoCase(url, kHostCommandPrefix) : nullptr;
  if (command == nullptr) return 0;
  // The same six names are tested again below, where the last else takes trapallkeys without a
  // test. A new command therefore needs a name here and a branch there. An unknown name returns 0,
  // a refused one 1.
  const bool known = StrEqualNoCase(command, "quit") || StrEqualNoCase(command, "fullscreen") ||
                     StrEqualNoCase(command, "allowscale") || StrEqualNoCase(command, "exec") ||
                     StrEqualNoCase(command, "showmenu") || StrEqualNoCase(command, "trapallkeys");
  if (!known) return 0;
  // A movie from elsewhere may not start programs, take the whole screen or
  // swallow the keys: such a request is handled by doing nothing.
  if (!HostCommandAllowed(command, movieTrust)) return 1;
  if (StrEqualNoCase(command, "quit")) {
    DestroyPlayerWindow();
  } else if (StrEqualNoCase(command, "fullscreen")) {
    SetFullScreen(ParseHostBool(argument) != 0);
  } else if (StrEqualNoCase(command, "allowscale")) {
    // Show all when scaling is allowed, else the movie at 100 %.
    scaleMode = ParseHostBool(argument) != 0 ? 0 : 3;
    RecalcView(2);
  } else if (StrEqualNoCase(command, "exec")) {
    ExecCommand(argument);
  } else if (StrEqualNoCase(command, "showmenu")) {
    showMenu = ParseHostBool(argument) != 0;
    ShowMenuBar(showMenu);
  } else {
    SetTrapAllKeys(ParseHostBool(argument) != 0);
  }
  return 1;
}

void ProjectorPlayer::ExecCommand(const char* argument) {
  char playerPath[4096];
  if (!GetProgramPath(playerPath, sizeof playerPath)) return;
  char program[4096 + 64], folder[4096 + 64];
  if (!ExecProgramPath(playerPath, argument, program, sizeof program, folder, sizeof folder)) return;
  // Failures to start are not reported to the movie.
  SpawnProgramInFolder(program, folder);
}

PixelSurface* ProjectorPlayer::ConstructScreenSurface(int x, int y, int width, int height) {
  (void)x;
  (void)y;
  return ConstructForScreen(this, width, height);
}

void ProjectorPlayer::BlitToWindow(PixelSurface* surface, int x, int y, int width, int height) {
  // The qualified name selects the free function; the bare name would find this member, which
  // takes no window argument.
  vxm::BlitToWindow(surface, window_, x, y, width, height);
}

int ProjectorPlayer::StartFrameTimer(uint32_t tickMs, uint32_t idleTickMs) {
  if (timer_ == nullptr) return 0;
  return timer_->Start(tickMs, idleTickMs) ? 1 : 0;
}

int ProjectorPlayer::StopFrameTimer() { return timer_ != nullptr && timer_->Stop() ? 1 : 0; }

bool ProjectorPlayer::HasFocus() { return window_ != nullptr && window_->HasFocus(); }

// A missing or closed window leaves a default SRect. Otherwise client pixels become player units,
// the reverse of the conversion in InvalidatePlayerRect.
void ProjectorPlayer::GetClientRect(SRect* rect) {
  *rect = SRect{};
  if (window_ == nullptr || !window_->IsOpen()) return;
  int width = 0, height = 0;
  window_->GetClientSize(&width, &height);
  *rect = RectToPlayerRect(WinRect{0, 0, width, height});
}

void ProjectorPlayer::GetViewRect(SRect* rect) { GetClientRect(rect); }

bool ProjectorPlayer::AskYesNo() {
  char* text = nullptr;
  char* title = nullptr;
  LoadResString(104, &text);
  LoadResString(105, &title);
  const bool yes = ShowMessageBox(kMessageBoxYesNo, title, text);
  MemFree(text);
  MemFree(title);
  // The box may have covered the window.
  if (PixelSurface* surface = offscreenSurface()) BlitToWindow(surface, 0, 0, surface->width, surface->height);
  return yes;
}

void ProjectorPlayer::ScriptStoppedAtHeapLimit() {
  // The cast comes first so that the product is computed in 64 bits, and the shift applies to the
  // product. With 4096-byte pages, a limit of 32768 pages is 134217728 bytes and prints as 128.
  const unsigned long long mb = static_cast<unsigned long long>(collector()->pageLimit()) * kPageSize >> 20;
  std::fprintf(stderr, "vexil: a script was stopped: the movie's memory reached the heap limit (%llu MB)\n", mb);
}

int ProjectorPlayer::ShowWarning() {
  char* text = nullptr;
  char* title = nullptr;
  LoadResString(106, &text);
  LoadResString(107, &title);
  ShowMessageBox(kMessageBoxWarning, title, text);
  MemFree(text);
  MemFree(title);
  return 1;
}

bool ProjectorPlayer::ShowFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) {
  bool noChooser = false;
  const bool chosen =
      RunFileDialog(*this, request, paths, window_ != nullptr ? window_->OwnerHandle() : std::string(), &noChooser);
  // noChooser tells a dialog that could not be shown apart from one the user cancelled, which
  // prints no message.
  if (noChooser) {
    fprintf(stderr,
            "vexil: no file dialog can be shown: no desktop portal offers one and the chooser program %s "
            "cannot be started (install %s)\n",
            kChooserProgram, kChooserProgram);
  }
  return chosen;
}

int ProjectorPlayer::OpenUrlInBrowser(const char* url, const char* target, const uint8_t* postData,
                                      int32_t postLength, int method, int reserved) {
  (void)target;
  (void)method;
  (void)reserved;
  // The browser gets an address alone, so post data travels as its query whatever the method is.
  return OpenUrlInWebBrowser(url, postData, postLength);
}

int ProjectorPlayer::FillBackground(uint8_t red, uint8_t green, uint8_t blue) {
  if (window_ == nullptr || !window_->IsOpen()) return 0;
  int width = 0, height = 0;
  window_->GetClientSize(&width, &height);
  if (width <= 0 || height <= 0) return 0;
  // Packed as 0x00RRGGBB: red 255, green 128 and blue 0 give 0x00FF8000.
  const uint32_t pixel = uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
  std::vector<uint32_t> row(size_t(width), pixel);
  // One row presented with a row step of 0 covers the whole client area.
  return window_->Present(reinterpret_cast<const uint8_t*>(row.data()), 0, 0, 0, width, height) ? 1 : 0;
}

int ProjectorPlayer::SetCursorKind(int kind) {
  // The range matches kCursorOfKind: kind 2 selects kCursorHand, kind 5 is refused. A valid kind
  // returns 1 even with no window attached.
  if (kind < 0 || kind > 4) return 0;
  if (window_ != nullptr) window_->SetCursorKind(kCursorOfKind[kind]);
  return 1;
}

void ProjectorPlayer::ResizeWindowToMovie(int width, int height) {
  if (window_ != nullptr && width > 0 && height > 0) window_->SetClientSize(width, height);
}

// Both paths set *out to a copy that the caller releases with MemFree, so AskYesNo and ShowWarning
// free their strings without looking at the result. 0 means that the id has no string or that the
// copy failed.
int ProjectorPlayer::LoadResString(int id, char** out) {
  if (const char* text = HostString(id)) {
    *out = StrDup(text);
    return *out != nullptr ? 1 : 0;
  }
  *out = StrDup("");
  return 0;
}

void ProjectorPlayer::InvalidatePlayerRect(const SRect& rect) {
  if (window_ == nullptr || queue_ == nullptr || rect.IsEmpty()) return;
  const WinRect r = PlayerRectToRect(rect);
  queue_->Invalidate(InvalidRect{r.left, r.top, r.right, r.bottom});
}

}  // namespace vxm
