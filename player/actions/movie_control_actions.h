// Handlers of the frame navigation and player switches: goto, next/prev
// frame, play and stop, the frames-loaded tests, set targets, frames run as
// subroutines, quality, sounds and trace.
#pragma once

#include <cstdint>

namespace vxm {

struct ActionContext;
class ActionQueue;
class PlayerCore;
class TimelineThread;

// Appends the FrameActions blocks of one frame of a timeline to the queue;
// false when the frame is not there.
bool QueueFrameActions(PlayerCore& player, TimelineThread* clip, int32_t frame, ActionQueue* queue);

void OpGotoFrameHandler(ActionContext& cx);
void OpNextFrameHandler(ActionContext& cx);
void OpPrevFrameHandler(ActionContext& cx);
void OpGotoNamedFrameHandler(ActionContext& cx);
void OpPlayHandler(ActionContext& cx);
void OpStopHandler(ActionContext& cx);
void OpIfFrameLoadedHandler(ActionContext& cx);
void OpSetTargetHandler(ActionContext& cx);
void OpTargetFromStackHandler(ActionContext& cx);
void OpGotoFrameFromStackHandler(ActionContext& cx);
void OpIfFrameLoadedFromStackHandler(ActionContext& cx);
void OpRunFrameHandler(ActionContext& cx);
void OpSwitchQualityHandler(ActionContext& cx);
void OpStopAllSoundsHandler(ActionContext& cx);
void OpTraceHandler(ActionContext& cx);

}  // namespace vxm
