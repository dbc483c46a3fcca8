// Handlers of startDrag and stopDrag: the clip named by the path (or the
// target) follows the pointer, optionally centred and constrained.
#pragma once

namespace vxm {

struct ActionContext;

void OpBeginDragHandler(ActionContext& cx);
void OpStopDragHandler(ActionContext& cx);

}  // namespace vxm
