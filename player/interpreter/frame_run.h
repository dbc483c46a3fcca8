// FrameRun: one run of the instruction loop over the block of a queued
// record and the script function calls it makes. A call whose context can be
// entered at once continues in the callee's block without leaving the loop
// (or the simple stretch), and the callee's return continues in its caller
// behind the call; only what such a switch changes is set up again. Anything
// else (a context of another kind, a cancelled record, the abort flag) ends
// the run, and the loop of DoActions goes on with the context on top.
#pragma once

#include <cstdint>

#include "player/interpreter/action_context.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/stretch_code.h"
#include "core/script/scope_link.h"
#include "player/timeline/action_queue.h"
#include "player/player_core.h"

namespace vxm {

class DisplayList;
class Player;
class ScriptContext;
class Sprite;
class TimelineThread;
struct ActionDispatch;
struct ActionRecord;
struct InterpreterState;
struct SecurityContext;

enum class BlockEnd : uint8_t {
  kFinished,   // ran to its end (or a malformed record ended it)
  kCall,       // a context was pushed; the record resumes behind the call
  kReturned,   // OpReturn
  kAborted,
  kCancelled,  // a native cancelled the record
};

// A record's movie as the current movie (its version and case rules) while
// its block runs, as TargetGuard does; the movie and versions from before
// come back at the end. Enter may be called for one record after another.
class RecordMovieScope {
 public:
  RecordMovieScope(Player& player, InterpreterState& state);
  ~RecordMovieScope();
  // The record's movie and version for the context that runs it.
  void Enter(ScriptContext* context, ActionRecord* record);
  // Enter in two steps: what a record's target makes current, and making it so.
  struct Entry {
    Sprite* movie;
    int version;       // of the context
    int movieVersion;  // target and current version (with a movie)
  };
  Entry Find(TimelineThread* target) const;
  void Apply(const Entry& entry, ScriptContext* context, bool frameCode);
  RecordMovieScope(const RecordMovieScope&) = delete;
  RecordMovieScope& operator=(const RecordMovieScope&) = delete;

 private:
  Player& player_;
  InterpreterState& state_;
  Sprite* saved_;
  int savedTargetVersion_;
  int savedCurrentVersion_;
};

class FrameRun {
 public:
  FrameRun(Player& player, InterpreterState& state, ScriptContext* context, ActionRecord* record,
           RecordMovieScope& movieScope, ScriptValue* frameRegisters, bool* resume);
  ~FrameRun();
  FrameRun(const FrameRun&) = delete;
  FrameRun& operator=(const FrameRun&) = delete;

  // Runs until the first record's block ends, or the run must go back to
  // DoActions (kCall: the context on top is to run).
  BlockEnd Run();

  // For the loop and the stretch.
  // Whether the instructions ahead in the running frame may run as a simple
  // stretch (see RunSimpleStretch): nothing that the checks before an
  // instruction look at is in force.
  bool StretchMayRun() const { return StretchMayRunIn(player_core_, state_, cx, context_, record_); }
  static bool StretchMayRunIn(const PlayerCore& player, const InterpreterState& state, const ActionContext& cx,
                              const ScriptContext* context, const ActionRecord* record) {
    return !player.abortFlag && !state.fastPathsOff && context->tryRecords == nullptr &&
           state.throwing.unwind == kUnwindNone && cx.skipCount == 0 &&
           (context->scopeChain == nullptr || context->scopeChain->rangeStart() == 0) &&
           (context->kind != 0 || record->target == context->thisClip);
  }
  // The instruction in cx.action pushed a context: the record resumes
  // behind it; a directly enterable callee becomes the running frame (true),
  // the caller's stretch position (kept, may be empty) kept for its return.
  // False: the run ends with kCall (kept is released).
  bool EnterPushed(StretchResume kept);
  // The running frame's block ended with *how: the duties of its end, and
  // for a frame this run entered, its caller resumes behind its call (true).
  // False: the run ends with *how.
  bool FrameEnded(BlockEnd* how);
  // StretchMayRun for a callee just entered from a stretch (frame code it is
  // not, and it has no records to skip).
  bool CalleeMayRunStretch() const {
    const ScriptContext* context = context_;
    return !player_core_.abortFlag && state_.throwing.unwind == kUnwindNone && context->tryRecords == nullptr &&
           (context->scopeChain == nullptr || context->scopeChain->rangeStart() == 0);
  }
  // The stretch position of a caller that a stretch's return just resumed
  // (FrameEnded true): its translation runs on behind the call unless the
  // return left something the stretch cannot take (the abort flag, an
  // unwinding); its try records and scopes are as they were at the call,
  // which a stretch made. Empty when there is none or it cannot run now.
  StretchResume TakeResumedCaller() {
    StretchResume r = resumed_;
    if (r.code == nullptr || player_core_.abortFlag || state_.throwing.unwind != kUnwindNone ||
        r.code->block != cx.block || r.code->ops[r.op].pc != cx.next) {
      return {};
    }
    resumed_ = {};
    return r;
  }
  // The translation and operation to go on with at cx.next when the running
  // frame was resumed from the stretch position kept for it; empty when
  // there is none (the caller acquires one).
  StretchResume TakeResume() {
    StretchResume r = resumed_;
    if (r.code == nullptr) return r;
    resumed_ = {};
    // Only for the place behind the call, in the same block.
    if (r.code->block == cx.block && r.code->length == cx.blockLength && r.code->ops[r.op].pc == cx.next) return r;
    ReleaseStretchCode(r.code);
    return {};
  }
  // The translation of the running frame's block from cx.next (held until
  // ReleaseStretchCode), or null. Translations this frame's block already
  // used are taken again without the cache's byte check: the block stays in
  // place while a frame runs on it.
  StretchCode* AcquireCode() {
    StretchCode* code = cx.block == memoBlock_ ? memo_.Find(cx.next) : nullptr;
    if (code != nullptr) {
      ++code->busy;
      return code;
    }
    return AcquireCodeSlow();
  }

  ActionContext cx;
  BlockEnd ending = BlockEnd::kFinished;  // how the run ends (when the stretch ends it)

 private:
  // resumed: the context goes on behind a call (its set target stays).
  void EnterFrame(ScriptContext* context, ActionRecord* record, bool resumed);
  // The movie scope and EnterFrame for a function frame the run switches to.
  void SwitchTo(ScriptContext* context, ActionRecord* record, bool resumed);
  StretchCode* AcquireCodeSlow();
  void ForgetMemo();
  void Keep(StretchResume kept);
  StretchResume Unkeep();

  Player& player_;
  PlayerCore& player_core_;
  InterpreterState& state_;
  DisplayList& list_;
  RecordMovieScope& movieScope_;
  ScriptValue* frameRegisters_;
  bool* resume_;
  const ActionDispatch& dispatch_;
  // The security contexts and the running instruction's target from before
  // the run: every block starts from them, and they come back at the end.
  SecurityContext* outerCurrent_;
  SecurityContext* outerEffective_;
  TimelineThread* outerTarget_;
  ActionRecord* const first_;
  int depth_ = 0;  // contexts entered above the first
  // The running frame.
  ScriptContext* context_ = nullptr;
  ActionRecord* record_ = nullptr;
  uint32_t resumedAt_ = 0;  // the record's offset when the frame was entered
  // Stretch positions of the suspended callers of this run (in the
  // interpreter's stretch cache, from keptBase_ on) and the one of the
  // caller just resumed.
  bool keeps_ = false;
  uint32_t keptBase_ = 0;
  StretchResume resumed_;
  // Translations of the block the running frame runs on (held), by start.
  const uint8_t* memoBlock_ = nullptr;
  uint32_t memoLength_ = 0;
  StretchMemo memo_;
};

}  // namespace vxm
