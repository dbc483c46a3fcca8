/*
 * Steers timelines: moves and plays clips, chooses the target for later actions, tests whether
 * frames are loaded, and handles quality, sound and trace output. Handlers with operands in the
 * record read them first and end the block when they run out; those that take a frame from the
 * stack share PoppedFrameTarget. Running a frame's actions goes through QueueFrameActions, which
 * scans the clip's tags, and a new script context that carries the queue.
 */
#include "player/actions/movie_control_actions.h"

#include "core/bytecode/action_format.h"
#include "core/script/conversions.h"
#include "player/interpreter/action_context.h"
#include "player/interpreter/player_settings.h"
#include "player/interpreter/popped_value.h"
#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_string.h"
#include "media/sound/sound_mixer.h"
#include "player/player.h"
#include "core/memory/garbage_collector.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_object.h"
#include "player/player_globals.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"

namespace vxm {

namespace {

// The index of the target movie's last complete frame (-1 before the first).
int32_t LastLoadedFrame(const TimelineThread* target) {
  const Sprite* movie = target->movie;
  if (movie == nullptr) return -1;
  // framesLoaded is a count and the result an index: 5 loaded frames give 4, and 0 gives -1, which
  // lies below frame 0.
  return movie->framesLoaded < 0 ? -1 : movie->framesLoaded - 1;
}

// The record's own target (a set target never decides where a new one is
// resolved from).
TimelineThread* RecordTarget(const ActionContext& cx) { return cx.record != nullptr ? cx.record->target : cx.target; }

void SetTargetPath(ActionContext& cx, const char* path) {
  ScriptContext* context = cx.context;
  if (context == nullptr) return;
  if (path[0] == 0) {
    context->setTarget = nullptr;
    context->setTargetFlag = 0;
    return;
  }
  TimelineThread* base = RecordTarget(cx);
  // The flag goes up even when no clip is found, so a path that failed (flag 1, no clip) differs
  // from a cleared target (flag 0).
  context->setTargetFlag = 1;
  context->setTarget = base != nullptr ? FindTargetClip(cx.player, base, path, 1) : nullptr;
}

// A frame reference popped from the stack, resolved from the target.
TimelineThread* PoppedFrameTarget(ActionContext& cx, int32_t* frame) {
  PoppedValue value(cx.stack);
  // Checked after the pop, so the frame reference leaves the stack even without a target.
  if (cx.target == nullptr) return nullptr;
  char* text = ValueToCString(cx.player, *value);
  TimelineThread* clip = text != nullptr ? ResolveFrameTarget(cx.player, text, cx.target, frame) : nullptr;
  MemFree(text);
  return clip;
}

}  // namespace

// A tag header past the data flags a corrupt movie.
bool QueueFrameActions(PlayerCore& player, TimelineThread* clip, int32_t frame, ActionQueue* queue) {
  if (clip->movie == nullptr) return false;
  // A copy of the reader, so the clip's own reading position does not move.
  MovieReader scan = clip->reader;
  scan.SetPosition(clip->firstFramePosition);
  scan.SetEndLimit(MovieReader::kNoEndLimit);
  int32_t at = 0;
  for (;;) {
    int code = scan.ReadTagHeader(clip->available);
    if (code == MovieReader::kOverrun) {
      player.FlagCorruptMovie();
      return at == frame;
    }
    // Data may end inside the wanted frame: the frame then counts as found, with what was queued
    // from it so far.
    if (code == MovieReader::kIncomplete || code == kTagEnd) return at == frame;
    if (code == kTagFrameEnd) {
      // The counter holds the frame ends passed: for frame 2, two ends go by, the actions that
      // follow are queued, and the third end finishes the scan.
      if (at == frame) return true;
      ++at;
    } else if (code == kTagFrameActions && at == frame) {
      const uint8_t* actions = scan.Current();
      if (actions != nullptr) {
        uint32_t id = static_cast<uint32_t>(clip->streamOffset + scan.position());
        queue->Add(&player, actions, id, clip, -1, &clip->movie->security, scan.tagLength());
      }
    }
    scan.SkipToTagEnd();
  }
}

void OpSetTargetHandler(ActionContext& cx) {
  OperandReader operands = cx.Operands();
  const char* path = operands.String();
  if (path == nullptr) return cx.EndBlock();
  SetTargetPath(cx, path);
}

void OpTargetFromStackHandler(ActionContext& cx) {
  PoppedValue value(cx.stack);
  char* path = ValueToCString(cx.player, *value);
  bool saved = cx.player.lockRootOverride;
  // The override is a setting of the whole player, so it holds only while this path is resolved,
  // and the saved value comes back right after.
  cx.player.lockRootOverride = PathOverridesLockRoot(cx.player, RecordTarget(cx), cx.version);
  SetTargetPath(cx, path != nullptr ? path : "");
  cx.player.lockRootOverride = saved;
  MemFree(path);
}

void OpGotoFrameFromStackHandler(ActionContext& cx) {
  OperandReader operands = cx.Operands();
  uint8_t flags = operands.U8();
  // The bit of value 2 says that a bias follows in the record, the bit of value 1 that the clip
  // plays on. Flags 3, bias 10 and a popped frame 4 go to frame 14 and play.
  uint16_t bias = (flags & 2) != 0 ? operands.U16() : 0;
  if (operands.overrun()) return cx.EndBlock();
  int32_t frame = 0;
  TimelineThread* clip = PoppedFrameTarget(cx, &frame);
  if (clip == nullptr) return;
  clip->GotoAndStop(static_cast<int32_t>(static_cast<uint32_t>(frame) + bias));
  if ((flags & 1) != 0) clip->Play(true);
}

void OpIfFrameLoadedFromStackHandler(ActionContext& cx) {
  OperandReader operands = cx.Operands();
  uint8_t skip = operands.U8();
  if (operands.overrun()) return cx.EndBlock();
  int32_t frame = 0;
  if (PoppedFrameTarget(cx, &frame) == nullptr) return;
  // A clip was resolved, which also means that cx.target is not null, as LastLoadedFrame requires.
  if (LastLoadedFrame(cx.target) < frame) cx.skipCount = skip;
}

void OpRunFrameHandler(ActionContext& cx) {
  DisplayList& list = cx.player.displayList();
  if (list.contextDepth >= static_cast<int32_t>(cx.player.maxRecursion)) {
    PoppedValue dropped(cx.stack);
    cx.player.abortFlag = true;
    return;
  }
  int32_t frame = 0;
  TimelineThread* clip = PoppedFrameTarget(cx, &frame);
  if (clip == nullptr) return;
  auto* queue = new (cx.player.collector()) ActionQueue();
  if (queue == nullptr) return;
  if (!QueueFrameActions(cx.player, clip, frame, queue) || queue->empty()) {
    delete queue;
    return;
  }
  auto* context = new (cx.player.collector()) ScriptContext(&cx.player);
  if (context == nullptr) {
    delete queue;
    return;
  }
  // From here the context holds the queue; on the earlier exits the queue has to be deleted by
  // hand.
  GcStore(context, &context->queue, queue);
  list.PushScriptContext(context);
}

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
  // A negative index means the label was not found, and the clip stays where it is.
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
  // With 5 frames loaded the last index is 4: a test for frame 4 passes, one for frame 5 sets
  // skipCount.
  if (LastLoadedFrame(cx.target) < frame) cx.skipCount = skip;
}

void OpSwitchQualityHandler(ActionContext& cx) {
  int32_t quality = 0;
  bool best = false;
  PlayerQuality(cx.player, &quality, &best);
  // Toggles between two levels: 2 goes to 0, and any other level goes to 2.
  SetPlayerQuality(cx.player, quality == 2 ? 0 : 2, false);
  cx.player.RecalcView(2);
}

void OpStopAllSoundsHandler(ActionContext& cx) {
  if (SoundMixer* mixer = cx.player.globals()->mixer) mixer->StopAll();
}

void OpTraceHandler(ActionContext& cx) {
  PoppedValue value(cx.stack);
  // Undefined prints nothing at all, while a value that yields no text still traces an empty
  // string.
  if ((*value).IsUndefined()) return;
  ScriptString* text = ValueToScriptString(cx.player, *value);
  char* utf8 = text != nullptr ? text->ToUtf8Copy() : nullptr;
  cx.player.TraceOutput(utf8 != nullptr ? utf8 : "");
  MemFree(utf8);
}

}  // namespace vxm
