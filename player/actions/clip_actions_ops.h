// Handlers of the clip opcodes: duplicating a clip and removing a clip
// made by script.
#pragma once

namespace vxm {

struct ActionContext;

void OpDuplicateClipHandler(ActionContext& cx);
void OpRemoveClipHandler(ActionContext& cx);

}  // namespace vxm
