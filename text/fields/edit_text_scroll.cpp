// Scroll setters of a text field: the first visible line, the horizontal
// scroll, how many lines the text area shows, the heights that inline images
// flow by, and the "onScroller" report of a changed scroll state.
#include "text/fields/edit_text.h"

#include <algorithm>

#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

constexpr int32_t kScrollerEvent = 20;  // the handler index of "onScroller"

// Whether the queue still holds the field's scroll event.
bool ScrollEventQueued(const ActionQueue* queue, const TimelineThread* target) {
  if (queue == nullptr) return false;
  for (const ActionRecord* r = queue->head(); r != nullptr; r = r->next) {
    if (r->target == target && r->handler == kScrollerEvent) return true;
  }
  return false;
}

}  // namespace

void EditText::SetScroll(int32_t value) {
  if (value == 0) {
    scroll = 0;
    return;
  }
  scroll = std::clamp(value, 0, std::max(0, GetMaxScroll()));
}

void EditText::ScrollBy(int32_t delta) {
  const int64_t wanted = int64_t(scroll) + delta;
  scroll = int32_t(std::clamp<int64_t>(wanted, 0, std::max(0, GetMaxScroll())));
}

int32_t EditText::VisibleLineCount() {
  int32_t count = 0;
  int32_t y = bounds.ymin;
  for (int32_t i = std::max(0, scroll); i < lineCount; ++i) {
    LineMetrics m;
    EnsureLineMetrics(i, &m);
    if (int64_t(y) + m.ascent + m.descent > bounds.ymax) break;
    ++count;
    y += m.height;
  }
  return std::max(count, 1);
}

void EditText::SetHScroll(int32_t value) {
  if ((flags & (kEditWordWrap | kEditNoSelect)) != 0 && (flags & kEditScriptHScroll) == 0) {
    hscroll = 0;
    return;
  }
  if (value == 0) {
    hscroll = 0;
    return;
  }
  hscroll = std::clamp(value, 0, std::max(0, GetMaxHScroll()));
}

void EditText::SumLineMetrics(int32_t n) {
  n = std::clamp(n, int32_t{0}, lineCount);
  int64_t cells = 0;
  int64_t height = 0;
  for (int32_t i = 0; i < n; ++i) {
    LineMetrics m;
    EnsureLineMetrics(i, &m);
    cells += lines[i]->count;
    height += m.height;
  }
  imageFlowChars = static_cast<int32_t>(std::min<int64_t>(cells, INT32_MAX));
  imageFlowY = static_cast<int32_t>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
}

int32_t EditText::ScrolledHeight() {
  const int32_t n = std::clamp(lastScroll, int32_t{0}, lineCount);
  int64_t height = 0;
  for (int32_t i = 0; i < n; ++i) {
    LineMetrics m;
    EnsureLineMetrics(i, &m);
    height += m.height;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
}

bool EditText::CheckScrollChange() {
  DisplayObject* object = displayObject;
  TimelineThread* timeline = object != nullptr ? object->timeline : nullptr;
  if (timeline == nullptr || GetMovieVersion() < 6) return false;
  ScriptObject* script = timeline->scriptObject;
  if (script != nullptr && script->classCode() != kClassTextField) return false;
  const int32_t maxScroll = GetMaxScroll();
  const int32_t maxHscroll = GetMaxHScroll();
  if (scroll == lastScroll && maxScroll == lastMaxScroll && hscroll == lastHscroll && maxHscroll == lastMaxHscroll) {
    return false;
  }
  lastScroll = scroll;
  lastMaxScroll = maxScroll;
  lastHscroll = hscroll;
  lastMaxHscroll = maxHscroll;
  ActionQueue* queue = nullptr;
  if (DisplayList* list = object->displayList; list != nullptr && list->valid()) queue = list->queues[kQueueFrame];
  // The flag stands for a queued event: once it ran (or was dropped), the
  // next change is reported again.
  if (scrollEventPending && !ScrollEventQueued(queue, timeline)) scrollEventPending = 0;
  if (!scrollEventPending && queue != nullptr && player != nullptr) {
    SecurityContext* security = script != nullptr ? script->GetSecurityOwner() : nullptr;
    if (queue->Add(player, nullptr, 0, timeline, kScrollerEvent, security)) scrollEventPending = 1;
  }
  // Inline images follow the scrolled text.
  PositionAllImages();
  return true;
}

}  // namespace vxm
