// Mouse and key events to every clip, run at once when asked.
#include "player/interpreter/action_interpreter.h"
#include "core/script/script_object.h"
#include "player/timeline/clip_events.h"
#include "player/player.h"
#include "core/script/security_context.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

// While the settings panel is open only clips of contexts with exact
// domains hear the pointer and the keys.
bool HearsWhilePanelOpen(const TimelineThread* clip) {
  const ScriptObject* object = clip->scriptObject;
  const SecurityContext* context = object != nullptr ? object->securityContext() : nullptr;
  return context != nullptr && context->exactDomains;
}

}  // namespace

void Player::DispatchClipEventToAll(uint32_t event, bool runNow) {
  PtrVector& timelines = displayList().timelines;
  bool queued = false;
  bool filtered = settingsPanelOpen && (event & kClipEventsPointerAndKey) != 0;
  // A dispatch may place or remove clips: the count is read each time.
  for (int32_t i = 0; i < timelines.Count(); ++i) {
    auto* clip = static_cast<TimelineThread*>(timelines.At(i));
    if (filtered && !HearsWhilePanelOpen(clip)) continue;
    if (clip->DispatchClipEvent(event)) queued = true;
  }
  if (!runNow || !queued) return;
  ActionInterpreter::DoActions(*this, false);
  DoFrame(true);
  if (updateAfterEventPending) {
    updateAfterEventPending = false;
    UpdateScreen();
  }
}

}  // namespace vxm
