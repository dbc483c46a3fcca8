// The frame driver: one tick of the host's frame timer decides how many movie
// frames are due, advances every timeline that often, runs the queued
// actions and the per-frame work, repaints and adapts the quality.
#include <cfenv>

#include "core/memory/garbage_collector.h"
#include "player/display/display_list.h"
#include "player/player.h"
#include "player/loading/player_stream_client.h"
#include "player/loading/sound_loads.h"
#include "player/player_globals.h"
#include "net/stream_registry.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

// Keeps the floating-point control state of the caller across a tick.
class FloatStateGuard {
 public:
  FloatStateGuard() { std::fegetenv(&saved_); }
  ~FloatStateGuard() { std::fesetenv(&saved_); }
  FloatStateGuard(const FloatStateGuard&) = delete;
  FloatStateGuard& operator=(const FloatStateGuard&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace

int32_t Player::LatenessCorrection(int32_t late, uint32_t interval, int32_t soundFrameMs) {
  lateness[latenessIndex] = late;
  latenessIndex = (latenessIndex + 1) % 5;
  int32_t largest = 0;
  int64_t sum = 0;
  for (int32_t v : lateness) {
    if (v > largest) largest = v;
    sum += v;
  }
  int64_t average = (sum - largest) / 4;
  if (average > 10 && average < 1000) {
    if (soundFrameMs <= 0) return 0;
    return static_cast<int32_t>((static_cast<int64_t>(interval) + interval / 2 + average) / soundFrameMs);
  }
  if (largest > 0) {
    for (int32_t& v : lateness) v = 0;
  }
  return 0;
}

void Player::AdjustAutomaticQuality(uint32_t elapsed, uint32_t interval) {
  if (elapsed > interval) {
    ++slowFrames;
  } else if (elapsed < interval / 4) {
    ++fastFrames;
  }
  ++measuredFrames;
  if (measuredFrames > 4 && framesSinceQualityChange > 10) {
    int32_t before = quality;
    if (quality == 2) {
      if (3 * static_cast<int64_t>(slowFrames) > measuredFrames) quality = 0;
    } else if (3 * static_cast<int64_t>(fastFrames) > measuredFrames) {
      quality = 2;
    }
    if (quality != before) {
      framesSinceQualityChange = 0;
      RecalcView(2);
    }
  }
  ++framesSinceQualityChange;
}

void Player::DispatchStreamMessages() {
  if (streamClient_ != nullptr) streamClient_->ForgetEnded();
  if (globals_ != nullptr && globals_->streams != nullptr) globals_->streams->DispatchMessages(this);
}

void Player::DoFrame(bool waitForFrameTime) {
  collector()->CleanStack();
  if (QuitIfCorruptMovie()) return;
  DispatchStreamMessages();
  if (printing) return;
  if (platformDialogPending) {
    platformDialogPending = false;
    RunPlatformDialog(0, 0, 0);
  }
  FloatStateGuard floatState;
  if (modalQuestion || !playing || scriptNesting > 0) return;

  const uint32_t now = ClockNow() & kClockMask;
  const uint32_t interval = FrameInterval();
  int32_t frames = 1;
  const bool frameDue = !waitForFrameTime || dueAtOnce_ || ClockReached(now, static_cast<uint32_t>(nextFrameTime));

  bool newVideo = ServiceMediaAndConnections();
  if (newVideo && !frameDue) UpdateScreen();
  ServiceLocalConnectionsAndJobs();

  TimelineThread* master = nullptr;
  StreamSoundLead lead;
  if (FindStreamSoundMaster(&master, &lead)) {
    // The sound leads: as many frames as it is ahead of its timeline.
    frames = lead.streamFrame - master->currentFrame;
    if (GetCurrentVersion() >= 6 && lead.soundFrameMs > 0) {
      int32_t late = static_cast<int32_t>(((now - static_cast<uint32_t>(nextFrameTime)) & kClockMask) << 1) >> 1;
      frames += LatenessCorrection(late, interval, lead.soundFrameMs);
    }
    if (frames > kMaxCatchUpFrames) frames = kMaxCatchUpFrames;
    if (frames < 1) {
      RunPendingActionsV6();
      return;
    }
  } else if (!frameDue) {
    FireFastIntervals();
    DispatchSoundComplete();
    RunPendingActionsV6();
    return;
  }

  // The clock stays drift-free: the next frame is due one interval after
  // this one was, whenever the tick came. It starts anew from now when the
  // frame was forced or due at once, when a stream sound leads, or when the
  // next due time has passed already (a frame was skipped: no catching up).
  const uint32_t followingDue = (static_cast<uint32_t>(nextFrameTime) + interval) & kClockMask;
  const bool anchorAtNow = !waitForFrameTime || dueAtOnce_ || master != nullptr || ClockReached(now, followingDue);
  dueAtOnce_ = false;
  nextFrameTime = static_cast<int32_t>(anchorAtNow ? (now + interval) & kClockMask : followingDue);
  PtrVector& timelines = displayList().timelines;
  for (int32_t frame = 0; frame < frames; ++frame) {
    for (int32_t i = 0; i < timelines.Count(); ++i) {
      auto* t = static_cast<TimelineThread*>(timelines.At(i));
      if (t != master && TimelineAheadOfItsSound(t)) continue;
      t->AdvanceFrame(1);
    }
    if (handlerMasksStale) {
      handlerMasksStale = false;
      RecomputeHandlerMasks();
    }
    FireDueIntervals();
    DispatchSoundComplete();
    ReleaseOrphanSoundLevels(*this);
    DisplayList& list = displayList();
    list.queues[kQueueFrame]->PrependQueue(list.queues[kQueueLoading]);
    RunActionQueues();
    DeliverLoadInit();
    ++framesAdvanced;
  }
  ServiceSharedObjectsAndCalls();
  ProcessUrlRequests();
  UpdateBoundTextFields();
  FinishPrintJob(false);
  UpdateDragAndMouse();
  UpdateScreen();
  if (autoQuality) AdjustAutomaticQuality((ClockNow() - now) & kClockMask, interval);
}

int Player::PushPendingQueueContexts() {
  if (abortFlag) return 0;
  DisplayList& list = displayList();
  int result = 0;
  ScriptContext* running = list.contextTop;
  if ((running == nullptr || running->queue == list.queues[kQueueFrame]) && !list.queues[kQueueConstruct]->empty()) {
    if (!PushQueueContext(list.queues[kQueueConstruct])) return result;
    result = 1;
  }
  if (running != nullptr && running->queue != list.queues[kQueueFrame] &&
      running->queue != list.queues[kQueueConstruct]) {
    return result;
  }
  if (list.queues[kQueueInitialize]->empty()) return result;
  return PushQueueContext(list.queues[kQueueInitialize]) ? 1 : result;
}

bool Player::PushQueueContext(ActionQueue* queue) {
  auto* context = new (collector()) ScriptContext(this);
  if (context == nullptr) return false;
  context->queue = queue;
  context->ownsQueueAndBlocks = 0;
  displayList().PushScriptContext(context);
  return true;
}

void Player::RunPendingActionsV6() {
  if (GetCurrentVersion() >= 6) RunActionQueues();
}

}  // namespace vxm
