// Handlers of the URL opcodes: OpOpenUrl and OpOpenUrlFromStack build a
// request (print targets, load targets, variables by GET or POST, sandbox
// cuts) and queue it for the next frame.
#pragma once

#include <cstdint>

namespace vxm {

struct ActionContext;
class PlayerCore;
class TimelineThread;

void OpOpenUrlHandler(ActionContext& cx);
void OpOpenUrlFromStackHandler(ActionContext& cx);

// The load target of a window text for flag 0x40 (also used by the clip
// loader): the same text, a new one (MemAlloc, the old one freed) or null
// (none); *flags loses 0x40 for level loads. Without flags the text comes
// back unchanged.
char* NormalizeLoadTarget(PlayerCore& player, char* text, TimelineThread* target, uint8_t* flags);

}  // namespace vxm
