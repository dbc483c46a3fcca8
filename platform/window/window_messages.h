// Message codes of the window thread's event queue. They keep the numbers of
// the player's message tables: the WM_ values, the frame tick and the worker
// messages, and the socket notifications.
#pragma once

#include <cstdint>

namespace vxm {

enum WindowMessageCode : uint32_t {
  WM_NULL = 0x0000,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014,
  WM_SETCURSOR = 0x0020,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_SYSCHAR = 0x0106,
  WM_IME_STARTCOMPOSITION = 0x010D,
  WM_IME_COMPOSITION = 0x010F,
  WM_COMMAND = 0x0111,
  WM_TIMER = 0x0113,
  WM_MENUSELECT = 0x011F,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MOUSEWHEEL = 0x020A,
  WM_CAPTURECHANGED = 0x0215,
  WM_MOUSELEAVE = 0x02A3,
  WM_DROPFILES = 0x0233,
  WM_QUERYNEWPALETTE = 0x030F,
  WM_PALETTECHANGED = 0x0311,
  kMsgSocketNotify = 883,    // socket readiness of an asynchronous connection
  kMsgHostResolved = 884,    // host name resolution finished
  kMsgFrameTick = 1025,      // posted by the frame timer with wParam 1
  kMsgWorkerFirst = 1026,    // worker messages 1026-1035
  kMsgStreamData = 1026,     // a URL stream's worker: a chunk of data
  kMsgStreamFailed = 1027,   //   the fetch failed
  kMsgStreamOpened = 1028,   //   the answer began
  kMsgStreamComplete = 1029, //   the fetch completed
  kMsgStreamLength = 1030,   //   the announced length
  kMsgStreamStatus = 1031,   //   the HTTP status
  kMsgStreamFinalUrl = 1032, //   the URL finally read
  kMsgStreamHeaders = 1033,  //   the response headers
  kMsgDialogText = 1034,     // a prompt dialog's text (never posted here)
  kMsgStreamRedirect = 1035, //   a redirect's location
  kMsgWorkerLast = 1035,
};

// Key-state bits of wParam of the mouse messages.
constexpr uint32_t kMouseKeyLeft = 0x0001;
constexpr uint32_t kMouseKeyRight = 0x0002;
constexpr uint32_t kMouseKeyShift = 0x0004;
constexpr uint32_t kMouseKeyControl = 0x0008;
constexpr uint32_t kMouseKeyMiddle = 0x0010;

// One wheel notch in WM_MOUSEWHEEL's delta.
constexpr int kWheelDelta = 120;

// wParam of WM_SIZE.
constexpr uint32_t kSizeRestored = 0;
constexpr uint32_t kSizeMinimized = 1;
constexpr uint32_t kSizeMaximized = 2;

// One queued message. lParam packs coordinates as on the platform the
// tables come from: x in the low 16 bits, y in the high 16 bits (signed).
// A worker message may carry an owned record in `data`, freed by its handler.
struct WindowMessage {
  uint32_t code = WM_NULL;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  void* data = nullptr;
  uint32_t time = 0;  // timeGetTime() when posted
};

inline intptr_t MakePointParam(int x, int y) {
  return intptr_t((uint32_t(uint16_t(int16_t(x)))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}
inline int PointParamX(intptr_t lParam) { return int16_t(uint16_t(uintptr_t(lParam) & 0xFFFF)); }
inline int PointParamY(intptr_t lParam) { return int16_t(uint16_t((uintptr_t(lParam) >> 16) & 0xFFFF)); }

}  // namespace vxm
