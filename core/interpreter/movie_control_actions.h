// Handlers of the frame navigation and player switches: goto, next/prev
// frame, play and stop, the frames-loaded tests, set targets, frames run as
// subroutines, quality, sounds and trace.
#pragma once

namespace vxm {

struct ActionContext;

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
