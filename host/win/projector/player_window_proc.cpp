// The message table of the player window.
#include <cfenv>

#include "core/memory/mem_alloc.h"
#include "host/win/desktop/clipboard.h"
#include "host/win/dialogs/context_menus.h"
#include "host/win/desktop/host_strings.h"
#include "host/win/desktop/key_event.h"
#include "host/win/desktop/palette_pool.h"
#include "host/win/projector/projector_app.h"
#include "host/win/projector/projector_player.h"
#include "host/win/desktop/screen_surface.h"
#include "player/loading/url_stream.h"
#include "platform/window/message_box.h"
#include "platform/window/virtual_keys.h"
#include "player/display/display_list.h"
#include "net/stream_registry.h"

namespace vxm {
namespace {

// The streams' worker results keep the numbers of the window messages.
constexpr bool SameCode(uint32_t a, uint32_t b) { return a == b; }
static_assert(SameCode(kStreamMsgData, kMsgStreamData) && SameCode(kStreamMsgFailed, kMsgStreamFailed) &&
              SameCode(kStreamMsgOpened, kMsgStreamOpened) && SameCode(kStreamMsgComplete, kMsgStreamComplete) &&
              SameCode(kStreamMsgLength, kMsgStreamLength) && SameCode(kStreamMsgStatus, kMsgStreamStatus) &&
              SameCode(kStreamMsgFinalUrl, kMsgStreamFinalUrl) && SameCode(kStreamMsgHeaders, kMsgStreamHeaders) &&
              SameCode(kStreamMsgRedirect, kMsgStreamRedirect));
constexpr uintptr_t kHitClient = 1;  // WM_SETCURSOR: the pointer is over the client area

// The player's floating-point mode (round to nearest) for the whole of a
// message; the caller's mode comes back on return.
class FloatModeGuard {
 public:
  FloatModeGuard() : saved_(fegetround()) { fesetround(FE_TONEAREST); }
  ~FloatModeGuard() { fesetround(saved_); }

 private:
  int saved_;
};

}  // namespace

void ProjectorPlayer::OnRightButtonDown(int32_t x, int32_t y) {
  PopupMenu menu;
  if (!BuildRightClickPopup(*this, x, y, &menu)) return;
  rightClickX_ = int16_t(x);
  rightClickY_ = int16_t(y);
  if (window_ == nullptr) return;
  const uint32_t chosen = window_->TrackPopupMenu(menu, x, y);
  if (chosen == 0) return;
  WindowMessage command;
  command.code = WM_COMMAND;
  command.wParam = chosen;
  WindowProc(command);
}

void ProjectorPlayer::ShowAbout() {
  ShowMessageBox(kMessageBoxWarning, HostString(kStringAboutTitle), HostString(kStringAboutText));
}

void ProjectorPlayer::OnPaint() {
  InvalidRect area;
  if (queue_ == nullptr || !queue_->TakeInvalidRect(&area)) return;
  const SRect rect = RectToPlayerRect(WinRect{area.left, area.top, area.right, area.bottom});
  RenderTo(&rect);
}

void ProjectorPlayer::OnStreamMessage(const WindowMessage& message) {
  auto* record = static_cast<StreamMessage*>(message.data);
  if (record == nullptr) return;
  StreamRegistry* streams = globals() != nullptr ? globals()->streams : nullptr;
  if (streams != nullptr) {
    streams->DeliverMessage(*record);  // frees the bytes
  } else {
    MemFree(record->bytes);
  }
  MemFree(record);
}

void ProjectorPlayer::OnFrameTick() {
  DoFrame(true);
  // The timer may post the next tick now.
  if (timer_ != nullptr) timer_->ClearTickPending();
}

intptr_t ProjectorPlayer::WindowProc(const WindowMessage& message) {
  FloatModeGuard floatMode;
  switch (message.code) {
    case WM_SIZE: {
      const intptr_t result = Forward(message);
      ResetSurfaces();
      int width = 0, height = 0;
      if (window_ != nullptr) window_->GetClientSize(&width, &height);
      if (queue_ != nullptr) queue_->Invalidate(InvalidRect{0, 0, width, height});
      return result;
    }
    case WM_PAINT:
      OnPaint();
      return Forward(message);
    case WM_ERASEBKGND:
      return 0;
    case WM_SETFOCUS:
      HandleWindowFocus(true);
      return Forward(message);
    case WM_KILLFOCUS:
      HandleWindowFocus(false);
      return Forward(message);
    case WM_SETCURSOR:
      if ((uintptr_t(message.lParam) & 0xFFFF) != kHitClient) return Forward(message);
      return SetCursorKind(ComputeCursor()) != 0 ? 1 : Forward(message);
    case WM_KEYDOWN: {
      KeyEvent event = KeyEvent::FromWindowsKey(uint32_t(message.wParam), true);
      keys_.OnKeyDown(uint32_t(message.wParam));
      OnKeyDown(event);
      // The navigation and editing keys make no character: they reach the
      // character entry from here.
      if (EchoesAsCharacter(event)) OnKeyChar(event, nullptr);
      // Escape always leaves full screen, even while the movie traps keys.
      if (message.wParam == VK_ESCAPE && fullScreen()) SetFullScreen(false);
      return Forward(message);
    }
    case WM_KEYUP:
      if (keys_.OnKeyUp(uint32_t(message.wParam), GetCurrentVersion()))
        OnKeyUp(KeyEvent::FromWindowsKey(uint32_t(message.wParam), true));
      return Forward(message);
    case WM_CHAR: {
      KeyEvent event;
      if (CharacterKeyEvent(uint32_t(message.wParam), trapAllKeys(), &event)) OnKeyChar(event, nullptr);
      return Forward(message);
    }
    case WM_IME_STARTCOMPOSITION:
      // A Korean layout composes in the field itself: no composition window.
      if (GetKeyboardAnsiCodePage() == kKoreanCodePage) return 1;
      return Forward(message);
    case WM_IME_COMPOSITION:
      return OnImeComposition(message);
    case WM_TIMER:
    case kMsgFrameTick:
      if (IsFrameTick(message)) {
        OnFrameTick();
        return 0;
      }
      if (IsCaretTick(message)) {
        ToggleCaretBlink();
        return 0;
      }
      return Forward(message);
    case WM_COMMAND:
      // The player's commands (the context menus, the frame menu's and the
      // accelerators' same ids); the frame window gets the rest.
      if (RunPlayerMenuCommand(*this, uint32_t(message.wParam & 0xFFFF), SPoint{rightClickX_, rightClickY_}, this))
        return 0;
      return Forward(message);
    // Pointer input in client pixels; the window keeps the capture while the
    // button is held.
    case WM_MOUSEMOVE:
      OnMouseMove(PointParamX(message.lParam), PointParamY(message.lParam), false);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (window_ != nullptr) window_->SetCapture(true);
      OnMouseDown(PointParamX(message.lParam), PointParamY(message.lParam));
      return 0;
    case WM_LBUTTONUP:
      if (window_ != nullptr) window_->SetCapture(false);
      OnMouseUp(PointParamX(message.lParam), PointParamY(message.lParam));
      return 0;
    case WM_RBUTTONDOWN:
      OnRightButtonDown(PointParamX(message.lParam), PointParamY(message.lParam));
      return 0;
    case WM_MOUSEWHEEL: {
      // The wheel's point is on the screen: the pointer's last client
      // position stands for it.
      const int16_t delta = WheelDelta(message.wParam, kWheelScrollLines);
      if (delta != 0) OnMouseWheel(delta, input.pointer.x, input.pointer.y);
      return 0;
    }
    case WM_MOUSELEAVE:
      // The pointer left the client area with no button held.
      if (input.buttonState == 0) SetMouseOutside(true);
      return 0;
    case WM_CAPTURECHANGED:
      if (window_ == nullptr || !window_->HasCapture()) SetMouseOutside(false);
      return Forward(message);
    case kMsgStreamData:
    case kMsgStreamFailed:
    case kMsgStreamOpened:
    case kMsgStreamComplete:
    case kMsgStreamLength:
    case kMsgStreamStatus:
    case kMsgStreamFinalUrl:
    case kMsgStreamHeaders:
    case kMsgStreamRedirect:
    case kMsgSocketNotify:
    case kMsgHostResolved:
      // A fetch worker's result or a socket notice: to its task by id (gone
      // tasks drop it).
      OnStreamMessage(message);
      return 0;
    case WM_QUERYNEWPALETTE:
      // The halftone palette always exists here; realising a palette is
      // nothing on a true-colour window, the pool keeps the standard one.
      GetHalftonePalette();
      if (owner == nullptr) return 0;
      owner->CheckSystemPalette();
      owner->GetStandardPalette();
      return 1;
    case WM_PALETTECHANGED:
      // wParam: the window that changed the palette.
      if (message.wParam == reinterpret_cast<uintptr_t>(window_) || owner == nullptr) return Forward(message);
      owner->CheckSystemPalette();
      owner->GetStandardPalette();
      return 0;
    default:
      return Forward(message);
  }
}

}  // namespace vxm
