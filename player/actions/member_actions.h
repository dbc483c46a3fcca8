// Handlers of the member opcodes: read, write and delete object members,
// enumerate names, clip paths and the numbered clip properties.
#pragma once

namespace vxm {

struct ActionContext;

void OpReadMemberHandler(ActionContext& cx);
void OpWriteMemberHandler(ActionContext& cx);
void OpDeleteMemberHandler(ActionContext& cx);
void OpEnumerateObjectHandler(ActionContext& cx);
void OpClipPathHandler(ActionContext& cx);
void OpReadClipPropertyHandler(ActionContext& cx);
void OpWriteClipPropertyHandler(ActionContext& cx);

}  // namespace vxm
