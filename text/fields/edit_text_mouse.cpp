// Mouse selection in a text field: presses, drags, releases, double-click
// word selection, drag auto-scroll and link clicks.
#include <algorithm>
#include <cstdlib>

#include "player/actions/url_requests.h"
#include "core/script/script_object.h"
#include "platform/system/clock.h"
#include "platform/window/virtual_keys.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"
#include "render/display/display_surface.h"
#include "text/fields/edit_text.h"
#include "text/fields/inline_image.h"

namespace vxm {
namespace {

// Turns pointer events into caret and selection changes and into link requests. HandleMouse tries
// links on a release, then maps the point to field units and passes the text position found there
// to SetSelection. The mouseSelecting flag carries a drag from press to release, and
// DragAutoScroll works only while it is set, replaying the stored last point after a scroll. That
// last point is in field units, while pressX and pressY stay in the units of the incoming event.
constexpr int32_t kLinkClickSlack = 4;        // release this near the press opens a link
constexpr uint32_t kAutoScrollIntervalMs = 100;

// GetKeyState reports a held key in the high bit; the low bit is the toggle state and is masked
// out.
bool ShiftDown() { return (uint16_t(GetKeyState(VK_SHIFT)) & 0x8000) != 0; }

}  // namespace

uint32_t EditText::ClockNow() const {
  if (player != nullptr) {
    if (Player* p = player->AsPlayer()) return p->ClockNow();
  }
  return timeGetTime();
}

// A field without embedded fonts gets its point back unchanged. Otherwise the point goes through
// fromDevice, and both callers run UpdateMatrix first.
SPoint EditText::MapPointToField(int32_t x, int32_t y) {
  SPoint p{x, y};
  if ((flags & kEditEmbedFonts) == 0) return p;
  DisplayList* list = displayObject != nullptr ? displayObject->displayList : nullptr;
  if (list != nullptr && list->stage != nullptr) list->stage->raster.ScalePoint(&p);
  SPoint field;
  SMatrix::TransformPoint(fromDevice, p, &field);
  return field;
}

void EditText::HandleMouse(int32_t x, int32_t y, int32_t event) {
  if (event == kMouseMoveUp) return;
  if (event == kMousePress) {
    // Kept unmapped for the slack test on release: after a press at x 100, a release at 104 still
    // opens a text link, one at 105 does not.
    pressX = x;
    pressY = y;
  }
  if (event == kMouseRelease) {
    const char* target = nullptr;
    if (const char* url = FindLinkAt(x, y, &target)) {
      // An image's link opens at once; a text link only for a click that stayed put.
      if (FindInlineImageAt(x, y, true) != nullptr) {
        OpenLink(url, target);
        // During a drag the release must carry on, or mouseSelecting would stay set.
        if (mouseSelecting == 0) return;
      } else if (std::abs(x - pressX) <= kLinkClickSlack && std::abs(y - pressY) <= kLinkClickSlack) {
        OpenLink(url, target);
      }
    }
  }
  // Placed after the link handling so that links also work in fields that cannot be selected.
  if ((flags & kEditNoSelect) != 0) return;
  // An auto-scroll step repeats the last point, which is in field units already.
  if (event != kMouseAutoScroll) UpdateMatrix();
  const SPoint point = event == kMouseAutoScroll ? SPoint{x, y} : MapPointToField(x, y);
  // Auto-scroll repeats the stored point, so letting it in here could turn a drag into a
  // double-click.
  if (event != kMouseRelease && event != kMouseAutoScroll) {
    const uint32_t now = ClockNow();
    // The unsigned difference survives a clock wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (displayObject != nullptr && point.x == lastMouseX && point.y == lastMouseY &&
        ((now - lastPressTime) & 0x7FFFFFFF) < kDoubleClickTimeMs) {
      event = kMouseDoubleClick;
    }
    lastPressTime = now;
  }
  if (event == kMouseDoubleClick) return SelectWordAtCaret();
  if (event == kMouseDrag && mouseSelecting == 0) return;
  lastMouseX = point.x;
  lastMouseY = point.y;
  lastEventWasPress = event != kMouseRelease ? 1 : 0;
  const bool shift = ShiftDown();
  const int32_t p = PositionAtPoint(point.x, point.y, true);
  // selectionBegin is the fixed end and selectionEnd the moving caret. Shift on a press keeps the
  // old anchor, as does a running drag.
  int32_t anchor = selectionBegin;
  if (mouseSelecting == 0) {
    // A release that follows no press in this field starts no selection.
    if (event != kMouseRelease) mouseSelecting = 1;
    if (!shift) anchor = p;
  } else if (event == kMouseRelease) {
    mouseSelecting = 0;
  }
  SetSelection(anchor, p, false);
}

// Works from selectionEnd, which an earlier press placed. With spaces as boundaries, a caret at 1
// in "ab cd" selects 0 to 2.
void EditText::SelectWordAtCaret() {
  int32_t end = selectionEnd;
  while (end < length && !IsWordBoundary(end)) ++end;
  if (end < length) {
    // The boundary character that ends the word is selected with it, unless it is a space or
    // hyphen.
    const uint16_t c = CharAt(end);
    if (c != ' ' && c != '-') ++end;
  } else {
    end = length;
  }
  // Stops on the boundary before the word, or at -1, so before + 1 is the word's start in both
  // cases.
  int32_t before = selectionEnd - 1;
  while (before >= 0 && !IsWordBoundary(before)) --before;
  SetSelection(before + 1, end, false);
}

void EditText::DragAutoScroll() {
  if ((flags & kEditNoSelect) != 0 || mouseSelecting == 0) return;
  const bool above = lastMouseY < bounds.ymin, below = lastMouseY > bounds.ymax;
  const bool left = lastMouseX < bounds.xmin, right = lastMouseX > bounds.xmax;
  if (!above && !below && !left && !right) return;
  const uint32_t now = ClockNow();
  if (((now - lastAutoScrollTime) & 0x7FFFFFFF) < kAutoScrollIntervalMs) return;
  lastAutoScrollTime = now;
  const int32_t oldScroll = scroll, oldHScroll = hscroll;
  if (above && selectionEnd > 0 && scroll > 0) {
    SetScroll(scroll - 1);
  } else if (below && selectionEnd < length && scroll < GetMaxScroll()) {
    SetScroll(scroll + 1);
  }
  if ((flags & kEditWordWrap) == 0) {
    // Word-wrapped fields skip this part. With xmin 0, a line ending at 1000, a step of 200 and
    // hscroll at 700, the right branch gives min(900, 800) = 800.
    const int32_t step = GetHScrollMargin();
    const LinePosition caret = IndexToLine(selectionEnd);
    const TextLine* line = Line(caret.line);
    const int32_t lineEnd = line != nullptr ? line->MeasuredCount() : 0;
    if (right && caret.column < lineEnd) {
      int32_t lineRight = 0;
      GetColumnX(caret.line, 0, &lineRight, false, nullptr);
      const int32_t extent = std::max(0, lineRight - bounds.xmin);
      hscroll = std::min(hscroll + step, std::max(0, extent - step));
    } else if (left && caret.column > 0) {
      hscroll = std::max(0, hscroll - step);
    }
  }
  // Replayed only if something moved, so the selection grows to the text now under the resting
  // pointer.
  if (scroll != oldScroll || hscroll != oldHScroll) HandleMouse(lastMouseX, lastMouseY, kMouseAutoScroll);
}

// Takes an unmapped point. The returned url and target still belong to the image or run, and
// target stays null when the link names none.
const char* EditText::FindLinkAt(int32_t x, int32_t y, const char** target) {
  if (target != nullptr) *target = nullptr;
  if ((flags & kEditHtml) == 0) return nullptr;
  UpdateMatrix();
  const SPoint p = MapPointToField(x, y);
  if (p.x < bounds.xmin || p.x > bounds.xmax || p.y < bounds.ymin || p.y > bounds.ymax) return nullptr;
  // An image wins over text; one without a url falls through to the character at that point.
  if (InlineImage* image = FindInlineImageAt(p.x, p.y, false)) {
    if (image->url != nullptr && image->url[0] != 0) {
      if (target != nullptr && image->target != nullptr && image->target[0] != 0) *target = image->target;
      return image->url;
    }
  }
  CharCell cell;
  if (!GetCell(PositionAtPoint(p.x, p.y, false), &cell)) return nullptr;
  const RunFormatRecord* run = GetRun(cell.run);
  if (run == nullptr || run->url.Length() == 0 || run->url.Data() == nullptr) return nullptr;
  if (target != nullptr && run->target[0] != 0) *target = run->target;
  return run->url.Data();
}

void EditText::OpenLink(const char* url, const char* target) {
  if (displayObject == nullptr || player == nullptr) return;
  // The request is either queued or freed below, and its security owner is set before it is
  // queued.
  UrlRequest* request = NewUrlRequest(url, target != nullptr && target[0] != 0 ? target : "_self");
  if (request == nullptr) return;
  if (displayObject->timeline != nullptr && displayObject->timeline->scriptObject != nullptr)
    request->security = displayObject->timeline->scriptObject->GetSecurityOwner();
  if (UrlRequestQueue* queue = GetUrlRequestQueue(*player)) {
    queue->Enqueue(request);
  } else {
    FreeUrlRequest(request);
  }
}

}  // namespace vxm
