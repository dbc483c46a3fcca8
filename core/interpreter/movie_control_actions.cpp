/*
 * Runs the bytecode actions that move a timeline, switch quality, stop sounds and print trace
 * text. Handlers with inline operands read them first and end the block when the record is cut
 * short, before anything has changed. Timeline actions then work on the context's current target
 * and do nothing when there is none. The frame-loaded test does not jump itself; it leaves a skip
 * count in the context.
 */
#include "core/interpreter/movie_control_actions.h"

#include "core/action_format.h"
#include "core/conversions.h"
#include "core/interpreter/action_context.h"
#include "core/interpreter/player_settings.h"
#include "core/interpreter/popped_value.h"
#include "core/mem_alloc.h"
#include "core/script_string.h"
#include "media/sound/sound_mixer.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/sprite.h"

namespace vxm {

namespace {

// The index of the target movie's last complete frame (-1 before the first).
int32_t LastLoadedFrame(const TimelineThread* target) {
  const Sprite* movie = target->movie;
  if (movie == nullptr) return -1;
  // Turns a count into a zero-based index: 3 loaded frames give 2, and 0 or a negative count gives
  // -1.
  return movie->framesLoaded < 0 ? -1 : movie->framesLoaded - 1;
}

}  // namespace

void OpGotoFrameHandler(ActionContext& cx) {
  OperandReader operands = cx.Operands();
  uint16_t frame = operands.U16();
  if (operands.overrun()) return cx.EndBlock();
  if (cx.target != nullptr) cx.target->GotoAndStop(frame);
}

void OpNextFrameHandler(ActionContext& cx) {
  if (cx.target != nullptr) cx.target->GotoAndStop(cx.target->currentFrame + 1);
}

void OpPrevFrameHandler(ActionContext& cx) {
  if (cx.target != nullptr) cx.target->GotoAndStop(cx.target->currentFrame - 1);
}

void OpGotoNamedFrameHandler(ActionContext& cx) {
  OperandReader operands = cx.Operands();
  const char* label = operands.String();
  if (label == nullptr) return cx.EndBlock();
  if (cx.target == nullptr) return;
  int32_t frame = cx.target->FindLabel(label, 0);
  // A negative result means the label was not found, and the timeline stays where it is.
  if (frame >= 0) cx.target->GotoAndStop(frame);
}

void OpPlayHandler(ActionContext& cx) {
  if (cx.target != nullptr) cx.target->Play(true);
}

void OpStopHandler(ActionContext& cx) {
  if (cx.target != nullptr) cx.target->StopPlaying();
}

void OpIfFrameLoadedHandler(ActionContext& cx) {
  OperandReader operands = cx.Operands();
  uint16_t frame = operands.U16();
  uint8_t skip = operands.U8();
  if (operands.overrun()) return cx.EndBlock();
  if (cx.target == nullptr) return;
  // With 5 frames loaded the last index is 4, so a test for frame 5 skips and one for frame 4 does
  // not. Before any frame has loaded, -1 makes even frame 0 skip.
  if (LastLoadedFrame(cx.target) < frame) cx.skipCount = skip;
}

void OpSwitchQualityHandler(ActionContext& cx) {
  int32_t quality = 0;
  bool best = false;
  PlayerQuality(cx.player, &quality, &best);
  // A toggle between the two ends: 2 goes to 0, while 0 and 1 both go to 2. The best flag is
  // cleared either way.
  SetPlayerQuality(cx.player, quality == 2 ? 0 : 2, false);
  cx.player.RecalcView(2);
}

void OpStopAllSoundsHandler(ActionContext& cx) {
  if (SoundMixer* mixer = cx.player.globals()->mixer) mixer->StopAll();
}

void OpTraceHandler(ActionContext& cx) {
  PoppedValue value(cx.stack);
  // The operand has already left the stack here, so an undefined value prints nothing but is still
  // consumed.
  if ((*value).IsUndefined()) return;
  ScriptString* text = ValueToScriptString(cx.player, *value);
  char* utf8 = text != nullptr ? text->ToUtf8Copy() : nullptr;
  cx.player.TraceOutput(utf8 != nullptr ? utf8 : "");
  // The UTF-8 copy belongs to this handler and is released only after the output call has used it.
  MemFree(utf8);
}

}  // namespace vxm
