#include "player/interpreter/action_interpreter.h"

#include <cfenv>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/constant_pool.h"
#include "core/script/conversions.h"
#include "player/interpreter/action_table.h"
#include "player/actions/arithmetic_actions.h"
#include "player/interpreter/call_context_pool.h"
#include "player/actions/comparison_actions.h"
#include "player/actions/exception_actions.h"
#include "player/interpreter/frame_run.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/script_context_setup.h"
#include "player/interpreter/simple_stretch.h"
#include "player/interpreter/stretch_code.h"
#include "player/interpreter/popped_value.h"
#include "core/script/prop_entry.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

// The floating-point environment of script: round to nearest, exceptions
// masked; the caller's environment comes back at the end. A run nested in
// one that holds it (a native calling script, as a sort's compare function)
// finds it in force and leaves it alone: nothing between the two changes it.
class FpuState {
 public:
  explicit FpuState(InterpreterState* state) {
    if (state == nullptr || state->scriptFpuHeld) return;
    std::feholdexcept(&saved_);
    std::fesetround(FE_TONEAREST);
    state->scriptFpuHeld = true;
    holder_ = state;
  }
  ~FpuState() {
    if (holder_ == nullptr) return;
    holder_->scriptFpuHeld = false;
    std::fesetenv(&saved_);
  }
  FpuState(const FpuState&) = delete;
  FpuState& operator=(const FpuState&) = delete;

 private:
  InterpreterState* holder_ = nullptr;
  std::fenv_t saved_;
};

bool QueuesEmpty(DisplayList& list) {
  return list.queues[kQueueFrame]->empty() && list.queues[kQueueInitialize]->empty() &&
         list.queues[kQueueConstruct]->empty();
}

// The branch of an OpJumpIf at offset; false when the record is not there.
bool ReadJumpIf(const uint8_t* block, uint32_t length, uint32_t offset, DecodedAction* out) {
  return offset < length && block[offset] == kOpJumpIf && DecodeActionRecord(block, length, offset, out) &&
         !out->truncated && out->operandLength >= 2;
}

// A comparison and the OpLogicalNot / OpJumpIf records that follow it: the
// result feeds the branch without being pushed.
void RunComparison(ActionContext& cx) {
  int result = EvaluateComparison(cx.player, cx.stack, cx.action.code);
  if (result == kComparisonUndefined) {
    PushComparisonResult(cx.player, cx.stack, result);
    return;
  }
  uint32_t at = cx.action.next;
  if (at < cx.blockLength && cx.block[at] == kOpLogicalNot) {
    ++at;
    if (at < cx.blockLength && cx.block[at] == kOpLogicalNot) {
      ++at;
    } else {
      result = result ? 0 : 1;
    }
  }
  DecodedAction jump;
  if (ReadJumpIf(cx.block, cx.blockLength, at, &jump)) {
    cx.next = jump.next;
    if (result == 1) {
      auto offset = static_cast<int16_t>(jump.operands[0] | (jump.operands[1] << 8));
      cx.action.next = jump.next;
      cx.JumpBy(offset);
    }
    return;
  }
  cx.next = at;
  PushComparisonResult(cx.player, cx.stack, result);
}

// Puts a reference to the record's target clip on the this object as "this".
void StoreThisClip(Player& player, ScriptContext* context, TimelineThread* target) {
  context->thisClip = target;
  if (context->thisObject == nullptr || target == nullptr || target->scriptObject == nullptr) return;
  ScriptValue clip;
  clip.SetObject(player, target->scriptObject);
  ScriptValue name = player.InternCString("this");
  context->thisObject->PutProperty(player, name, clip, kAttrDontEnum);
}

// Whether the running context may get pending queue contexts on top: only
// frame and construction code does (Player::PushPendingQueueContexts does
// nothing for any other).
bool TakesPendingContexts(DisplayList& list) {
  ScriptContext* top = list.contextTop;
  return top == nullptr || top->queue == list.queues[kQueueFrame] || top->queue == list.queues[kQueueConstruct];
}

// A call's context that the run may enter at once: a script function's
// context pushed by the running one, holding its body record only.
bool EntersDirectly(Player& player, ScriptContext* running, ScriptContext* callee) {
  if (player.abortFlag || callee == nullptr || callee->previous != running || callee->kind == 0 ||
      !callee->ownsQueueAndBlocks || callee->queue == nullptr) {
    return false;
  }
  ActionRecord* body = callee->queue->head();
  return body != nullptr && body == callee->queue->tail() && body->handler == -1 && body->actions != nullptr;
}

// The end of the outermost run: abort clean-up and the run's duties.
void FinishOutermostRun(Player& player, InterpreterState& state, ScriptContext* entry, bool allowNested) {
  DisplayList& list = player.displayList();
  if (player.abortFlag) {
    while (list.contextTop != nullptr && list.contextTop != entry) list.PopScriptContext();
    for (int q : {kQueueFrame, kQueueLoading, kQueueInitialize, kQueueConstruct}) {
      list.queues[q]->Clear();
      list.queues[q]->SetClosed(true);
    }
    state.stack()->Truncate(0);
  }
  if (!allowNested) {
    state.stack()->Truncate(0);
    state.unwindStack()->Truncate(0);
  }
  player.UpdateBoundTextFields();
  player.FinishPrintJob(true);
  list.RemoveUnloadedClips();
  player.FreeDeferredStrings();
}

}  // namespace

RecordMovieScope::RecordMovieScope(Player& player, InterpreterState& state)
    : player_(player),
      state_(state),
      saved_(state.currentMovie),
      savedTargetVersion_(player.targetVersion()),
      savedCurrentVersion_(player.currentVersion()) {}

RecordMovieScope::~RecordMovieScope() {
  state_.currentMovie = saved_;
  player_.setTargetVersion(savedTargetVersion_);
  player_.setCurrentVersion(savedCurrentVersion_);
}

[[gnu::always_inline]] inline RecordMovieScope::Entry RecordMovieScope::Find(TimelineThread* target) const {
  // A target's version is its movie's (0 without one); without a target
  // the current version runs with level 0 as the current movie.
  if (target != nullptr) {
    Sprite* movie = target->movie;
    int version = movie != nullptr ? movie->CachedVersion() : 0;
    return Entry{movie, version, version};
  }
  Sprite* movie = player_.levelZero();
  int version = player_.GetCurrentVersion();
  return Entry{movie, version, movie != nullptr ? movie->CachedVersion() : 0};
}

[[gnu::always_inline]] inline void RecordMovieScope::Apply(const Entry& entry, ScriptContext* context,
                                                           bool frameCode) {
  state_.currentMovie = entry.movie;
  if (entry.movie != nullptr) {
    player_.setTargetVersion(entry.movieVersion);
    player_.setCurrentVersion(entry.movieVersion);
  } else {
    player_.setTargetVersion(savedTargetVersion_);
    player_.setCurrentVersion(savedCurrentVersion_);
  }
  bool oldRules = entry.version < 5 && frameCode;
  context->version = static_cast<uint8_t>(entry.version);
  context->oldRules = oldRules;
  player_.runningVersion = entry.version;
  player_.oldMovieMode = oldRules;
}

[[gnu::always_inline]] inline void RecordMovieScope::Enter(ScriptContext* context, ActionRecord* record) {
  Apply(Find(record->target), context, context->kind == 0);
}

FrameRun::FrameRun(Player& player, InterpreterState& state, ScriptContext* context, ActionRecord* record,
                   RecordMovieScope& movieScope, ScriptValue* frameRegisters, bool* resume)
    : cx{player, state, *state.stack(), *state.unwindStack(), nullptr, nullptr, {}, nullptr, 0, {}, 0,
         nullptr, 0, false},
      player_(player),
      player_core_(player),
      state_(state),
      list_(player.displayList()),
      movieScope_(movieScope),
      frameRegisters_(frameRegisters),
      resume_(resume),
      dispatch_(GetActionDispatch()),
      outerCurrent_(player.currentContext),
      outerEffective_(player.effectiveContext),
      outerTarget_(state.currentTarget),
      first_(record),
      context_(context),
      record_(record) {
  if (!state.fastPathsOff && EnsureStretchCache(&state.stretchCache) != nullptr) {
    keeps_ = true;
    keptBase_ = static_cast<uint32_t>(state.stretchCache->kept.size());
  }
}

FrameRun::~FrameRun() {
  ForgetMemo();
  if (resumed_.code != nullptr) ReleaseStretchCode(resumed_.code);
  if (keeps_) {
    std::vector<StretchResume>& kept = state_.stretchCache->kept;
    for (size_t i = keptBase_; i < kept.size(); ++i) {
      if (kept[i].code != nullptr) ReleaseStretchCode(kept[i].code);
    }
    kept.resize(keptBase_);
  }
  player_.currentContext = outerCurrent_;
  player_.effectiveContext = outerEffective_;
  state_.currentTarget = outerTarget_;
}

[[gnu::always_inline]] inline void FrameRun::Keep(StretchResume kept) {
  if (!keeps_) {
    if (kept.code != nullptr) ReleaseStretchCode(kept.code);
    return;
  }
  state_.stretchCache->kept.push_back(kept);
}

[[gnu::always_inline]] inline StretchResume FrameRun::Unkeep() {
  if (!keeps_) return {};
  std::vector<StretchResume>& kept = state_.stretchCache->kept;
  StretchResume top = kept.back();
  kept.pop_back();
  return top;
}

void FrameRun::ForgetMemo() {
  memo_.Clear();
  memoBlock_ = nullptr;
}

StretchCode* FrameRun::AcquireCodeSlow() {
  StretchCode* code = AcquireStretchCode(&state_.stretchCache, cx.block, cx.blockLength, cx.next);
  if (code == nullptr) return nullptr;
  if (memoBlock_ != cx.block || memoLength_ != cx.blockLength) {
    ForgetMemo();
    memoBlock_ = cx.block;
    memoLength_ = cx.blockLength;
  }
  ++code->busy;
  memo_.Put(cx.next, code);
  return code;
}

// The frame's set-up: what a block needs before its first instruction.
[[gnu::always_inline]] inline void FrameRun::EnterFrame(ScriptContext* context, ActionRecord* record,
                                                         bool resumed) {
  context_ = context;
  record_ = record;
  // The record's security context runs for the whole block.
  if (record->security != nullptr) {
    player_.currentContext = record->security;
    player_.effectiveContext = record->security;
  } else {
    player_.currentContext = outerCurrent_;
    player_.effectiveContext = outerEffective_;
  }
  TimelineThread* recordTarget = record->target;
  state_.currentTarget = outerTarget_;
  if (context->thisObject == nullptr && context->mayCreateThisObject) {
    EnsureThisObject(player_, context);
    if (recordTarget != nullptr) StoreThisClip(player_, context, recordTarget);
  }
  if (context->kind == 0 && context->scopeChain == nullptr) BuildFrameScopeChain(player_, context, recordTarget);

  // Offsets count from the start of the record's action list, so a record
  // resumed behind a call keeps its jumps, try ranges and with ranges.
  uint32_t resumedAt = record->position - record->start;
  resumedAt_ = resumedAt;
  uint64_t end = record->limit >= 0 && record->limit != kUnboundedActions
                     ? uint64_t{resumedAt} + static_cast<uint32_t>(record->limit)
                     : uint64_t{resumedAt};
  // A context that resumes behind a call keeps its set target.
  if (!resumed) {
    context->setTarget = nullptr;
    context->setTargetFlag = 0;
  }

  // The run's handler context, set up for this block.
  cx.context = context;
  cx.record = record;
  cx.registers = context->registers != nullptr
                     ? RegisterFile{context->registers, context->registerCount, player_.collector()}
                     : RegisterFile{frameRegisters_, kFrameRegisterCount, nullptr};
  cx.block = record->actions - resumedAt;
  cx.blockLength = static_cast<uint32_t>(end > 0xFFFFFFFFu ? 0xFFFFFFFFu : end);
  // Remembered translations stand only while a frame runs on their block.
  if ((cx.block != memoBlock_ || cx.blockLength != memoLength_) && memoBlock_ != nullptr) ForgetMemo();
  cx.next = resumedAt;
  cx.target = recordTarget;
  cx.version = context->version;
  cx.oldRules = context->oldRules != 0;
  cx.skipCount = 0;
  cx.exit = ActionExit::kContinue;
}

// Enter and EnterFrame for a function context (not frame code) whose this
// object, if it may have one, exists: everything is read before the
// byte-sized fields are written (they may alias anything).
[[gnu::always_inline]] inline void FrameRun::SwitchTo(ScriptContext* context, ActionRecord* record, bool resumed) {
  if ((context->thisObject == nullptr && context->mayCreateThisObject) || context->kind == 0) {
    movieScope_.Enter(context, record);
    EnterFrame(context, record, resumed);
    return;
  }
  TimelineThread* const target = record->target;
  SecurityContext* const security = record->security;
  const uint8_t* const actions = record->actions;
  const uint32_t resumedAt = record->position - record->start;
  const int32_t limit = record->limit;
  ScriptValue* const registers = context->registers;
  const uint32_t registerCount = context->registerCount;
  const RecordMovieScope::Entry movie = movieScope_.Find(target);
  const uint64_t end = limit >= 0 && limit != kUnboundedActions ? uint64_t{resumedAt} + static_cast<uint32_t>(limit)
                                                                 : uint64_t{resumedAt};
  const uint8_t* const block = actions - resumedAt;
  const auto blockLength = static_cast<uint32_t>(end > 0xFFFFFFFFu ? 0xFFFFFFFFu : end);

  context_ = context;
  record_ = record;
  resumedAt_ = resumedAt;
  player_.currentContext = security != nullptr ? security : outerCurrent_;
  player_.effectiveContext = security != nullptr ? security : outerEffective_;
  state_.currentTarget = outerTarget_;
  cx.context = context;
  cx.record = record;
  cx.registers = registers != nullptr ? RegisterFile{registers, registerCount, player_.collector()}
                                      : RegisterFile{frameRegisters_, kFrameRegisterCount, nullptr};
  cx.block = block;
  cx.blockLength = blockLength;
  cx.next = resumedAt;
  cx.target = target;
  cx.version = movie.version;
  cx.oldRules = false;
  cx.skipCount = 0;
  cx.exit = ActionExit::kContinue;
  if ((block != memoBlock_ || blockLength != memoLength_) && memoBlock_ != nullptr) ForgetMemo();
  movieScope_.Apply(movie, context, false);
  // A context that resumes behind a call keeps its set target.
  if (!resumed) {
    context->setTarget = nullptr;
    context->setTargetFlag = 0;
  }
}

bool FrameRun::EnterPushed(StretchResume kept) {
  {
    // The record resumes behind the instruction (ActionCursor::Skip).
    ActionRecord* record = record_;
    int64_t n = int64_t{cx.action.next} - int64_t{resumedAt_};
    if (record->actions != nullptr) {
      record->actions += n;
      record->position = static_cast<uint32_t>(int64_t{record->position} + n);
      if (record->limit != kUnboundedActions) record->limit = static_cast<int32_t>(int64_t{record->limit} - n);
    }
  }
  ScriptContext* callee = list_.contextTop;
  if (!EntersDirectly(player_, context_, callee)) {
    if (kept.code != nullptr) ReleaseStretchCode(kept.code);
    return false;
  }
  Keep(kept);
  ++depth_;
  // A resume position not taken belongs to the frame now suspended.
  if (resumed_.code != nullptr) {
    ReleaseStretchCode(resumed_.code);
    resumed_ = {};
  }
  SwitchTo(callee, callee->queue->head(), false);
  return true;
}

bool FrameRun::FrameEnded(BlockEnd* how) {
  ScriptContext* context = context_;
  if (depth_ == 0 || list_.contextTop != context) return false;
  // The function of an entered context ended (the loop's duties for it).
  if (*how == BlockEnd::kAborted || *how == BlockEnd::kCancelled || player_.abortFlag) return false;
  bool returned = *how == BlockEnd::kReturned;
  if (!returned && context->queue->head() != context->queue->tail()) {
    // The chain of a body that ran to its end goes with the context (see
    // CallContextPool::PopContext) unless more records follow; a sole
    // record stays, as a returned body's does, for the context's next call.
    context->queue->PopHead();
    if (!context->queue->empty()) {
      SetScopeChain(context, nullptr);
      *how = BlockEnd::kCall;
      return false;
    }
  }
  if (state_.throwing.unwind == kUnwindNone) {
    if (context->kind == 1 && !returned) PushResult(player_, cx.stack, ScriptValue::Undefined());
    if (context->kind == 2 && returned) cx.stack.Drop();
  }
  if (state_.callPool != nullptr) {
    state_.callPool->PopContext(player_, list_);
  } else {
    list_.PopScriptContext();
  }
  --depth_;
  StretchResume kept = Unkeep();
  // The caller resumes behind its call.
  ScriptContext* caller = list_.contextTop;
  ActionRecord* resumed = caller != nullptr && caller->queue != nullptr ? caller->queue->head() : nullptr;
  if (player_.abortFlag || caller == nullptr || caller->kind == 0 || !caller->ownsQueueAndBlocks ||
      resumed == nullptr || resumed != caller->queue->tail() || resumed->handler != -1 ||
      resumed->actions == nullptr || (depth_ == 0 && resumed != first_)) {
    if (kept.code != nullptr) ReleaseStretchCode(kept.code);
    *resume_ = true;  // the loop of DoActions resumes the caller
    *how = BlockEnd::kCall;
    return false;
  }
  SwitchTo(caller, resumed, true);
  if (resumed_.code != nullptr) ReleaseStretchCode(resumed_.code);
  resumed_ = kept;
  return true;
}

BlockEnd FrameRun::Run() {
  // Locals for what the handlers cannot change, and the running frame's
  // context and record taken again after each switch.
  Player& player = player_;
  InterpreterState& state = state_;
  DisplayList& list = list_;
  const ActionDispatch& dispatch = dispatch_;
  ActionContext& cx = this->cx;
  EnterFrame(context_, record_, *resume_);
  *resume_ = false;
  ScriptContext* context = context_;
  ActionRecord* record = record_;
  // Ends the running frame's block: on in the caller, or the run's end.
#define VXM_FRAME_END(how_)              \
  do {                                   \
    BlockEnd how = (how_);               \
    if (FrameEnded(&how)) goto switched; \
    return how;                          \
  } while (0)
  for (;;) {
    if (StretchMayRunIn(player, state, cx, context, record)) {
      if (RunSimpleStretch(*this) == StretchEnd::kRunEnds) return ending;
      context = context_;
      record = record_;
    }
    {
      uint32_t pc = cx.next;
      if (context->tryRecords != nullptr || state.throwing.unwind != kUnwindNone) {
        if (!TryUpkeepAndUnwind(cx, pc)) {
          VXM_FRAME_END(cx.exit == ActionExit::kReturn ? BlockEnd::kReturned : BlockEnd::kFinished);
        }
        pc = cx.next;
      }
      // Only with-scopes have a range to leave.
      if (context->scopeChain != nullptr && context->scopeChain->rangeStart() != 0) {
        ScopeLink* kept = ScopeLink::PopToPosition(context->scopeChain, pc);
        if (kept != context->scopeChain) SetScopeChain(context, kept);
      }
      if (player.abortFlag) VXM_FRAME_END(BlockEnd::kAborted);
      if (pc >= cx.blockLength || cx.block[pc] == kActionEnd) VXM_FRAME_END(BlockEnd::kFinished);
      if (!DecodeActionRecord(cx.block, cx.blockLength, pc, &cx.action) || cx.action.truncated) {
        VXM_FRAME_END(BlockEnd::kFinished);  // operands reach past the block
      }
      if (context->kind == 0 && record->target != context->thisClip) StoreThisClip(player, context, record->target);
      cx.next = cx.action.next;
      if (cx.skipCount > 0) {
        --cx.skipCount;
        continue;
      }
      cx.target = context->setTargetFlag ? context->setTarget : record->target;
      state.currentTarget = cx.target;
      uint8_t code = cx.action.code;
      // The most frequent opcodes are called directly (a predictable branch);
      // the others through the table.
      switch (code) {
        case kOpPush:
          OpPushHandler(cx);
          break;
        case kOpCopyToRegister:
          OpCopyToRegisterHandler(cx);
          break;
        case kOpJump:
          OpJumpHandler(cx);
          break;
        case kOpJumpIf:
          OpJumpIfHandler(cx);
          break;
        case kOpDrop:
          cx.stack.Drop();
          break;
        case kOpAdd:
        case kOpNumAdd:
        case kOpNumSubtract:
        case kOpNumMultiply:
        case kOpModulo:
        case kOpIncrement:
        case kOpDecrement:
          if (!DoIntegerArithmetic(player, cx.stack, code)) dispatch.handlers[code](cx);
          break;
        default:
          if (IsComparisonAction(code)) {
            RunComparison(cx);
          } else if (ActionHandler handler = dispatch.handlers[code]) {
            handler(cx);
          }
      }
      if (++state.actionCounter == 0) CheckTimeLimit(player, state);
      if (list.contextTop != context) {
        // A call or OpRunFrame pushed a context: resume behind this instruction.
        if (EnterPushed(StretchResume{})) goto switched;
        return BlockEnd::kCall;
      }
      if (player.abortFlag) VXM_FRAME_END(BlockEnd::kAborted);
      if (cx.exit == ActionExit::kReturn) VXM_FRAME_END(BlockEnd::kReturned);
      if (cx.exit == ActionExit::kEndBlock) VXM_FRAME_END(BlockEnd::kFinished);
      if (record->actions == nullptr) VXM_FRAME_END(BlockEnd::kCancelled);
    }
    continue;
  switched:
    context = context_;
    record = record_;
  }
#undef VXM_FRAME_END
}

void ActionCursor::Skip(ActionRecord* record, int64_t n) {
  if (record == nullptr || record->actions == nullptr) return;
  record->actions += n;
  record->position = static_cast<uint32_t>(int64_t{record->position} + n);
  if (record->limit != kUnboundedActions) record->limit = static_cast<int32_t>(int64_t{record->limit} - n);
}

void TargetGuard::Enter(Player& player, Sprite* movie) {
  if (active_) return;
  InterpreterState* state = GetInterpreterState(player);
  if (state == nullptr) return;
  player_ = &player;
  saved_ = state->currentMovie;
  savedTargetVersion_ = player.targetVersion();
  savedCurrentVersion_ = player.currentVersion();
  state->currentMovie = movie;
  if (movie != nullptr) {
    int version = movie->CachedVersion();
    player.setTargetVersion(version);
    player.setCurrentVersion(version);
  }
  active_ = true;
}

void TargetGuard::Leave() {
  if (!active_) return;
  active_ = false;
  InterpreterState* state = GetInterpreterState(*player_);
  if (state != nullptr) state->currentMovie = saved_;
  player_->setTargetVersion(savedTargetVersion_);
  player_->setCurrentVersion(savedCurrentVersion_);
}

void ActionInterpreter::DoActions(Player& player, bool allowNested) {
  DisplayList& list = player.displayList();
  if (list.contextTop == nullptr && QueuesEmpty(list)) return;
  InterpreterState* state = GetInterpreterState(player);
  FpuState fpu(state);
  if (state == nullptr || !state->scriptsEnabled || player.abortFlag) return;
  if (player.scriptNesting > 0 && !allowNested) return;
  if (player.scriptNesting == 0) {
    state->entryClock = player.ScriptClockNow() & Player::kClockMask;
    state->timeLimit.Start(state->entryClock);
  }
  if (++player.scriptNesting >= kMaxScriptNesting) player.abortFlag = true;
  if (list.contextTop == nullptr) {
    auto* base = new (player.collector()) ScriptContext(&player);
    if (base == nullptr) {
      --player.scriptNesting;
      return;
    }
    base->queue = list.queues[kQueueFrame];
    base->ownsQueueAndBlocks = 0;
    list.PushScriptContext(base);
  }
  ScriptContext* entry = list.contextTop->previous;
  player.PushPendingQueueContexts();
  // The frame registers live on this frame: the collector scans the stack.
  ScriptValue frameRegisters[kFrameRegisterCount] = {ScriptValue::Undefined(), ScriptValue::Undefined(),
                                                     ScriptValue::Undefined(), ScriptValue::Undefined()};
  bool resume = false;
  int savedRunning = player.runningVersion;
  bool savedOldMode = player.oldMovieMode;

  while (list.contextTop != nullptr && list.contextTop != entry && !player.abortFlag) {
    if (TakesPendingContexts(list)) player.PushPendingQueueContexts();
    ScriptContext* context = list.contextTop;
    ActionQueue* queue = context->queue;
    bool pushed = false;
    bool returned = false;
    while (queue != nullptr && !queue->empty()) {
      if (player.abortFlag) break;
      if (TakesPendingContexts(list) && player.PushPendingQueueContexts()) {
        pushed = true;
        break;
      }
      ActionRecord* record = queue->head();
      TimelineThread* target = record->target;
      RecordMovieScope movieScope(player, *state);
      movieScope.Enter(context, record);

      BlockEnd how = BlockEnd::kFinished;
      if (record->handler != -1 && target != nullptr) {
        RunHandlerRecord(player, record);
      } else if (record->actions == nullptr) {
        if (queue == list.queues[kQueueConstruct] && target != nullptr) player.ConstructClip(target);
      } else {
        how = FrameRun(player, *state, context, record, movieScope, frameRegisters, &resume).Run();
        if (how == BlockEnd::kReturned && context->kind == 0) state->stack()->Drop();
      }
      if (how == BlockEnd::kCall || list.contextTop != context) {
        pushed = true;
        break;
      }
      if (how == BlockEnd::kAborted || how == BlockEnd::kCancelled || player.abortFlag) break;
      if (how == BlockEnd::kReturned && context->kind != 0) {
        returned = true;
        break;
      }
      // A function's sole record stays, as a returned body's does, for the
      // context's next call (see CallContextPool::PopContext).
      if (context->kind != 0 && queue->head() == queue->tail()) break;
      if (context->kind == 0) SetScopeChain(context, nullptr);
      queue->PopHead();
      // A function's chain goes with its context unless more records follow.
      if (context->kind != 0 && !queue->empty()) SetScopeChain(context, nullptr);
      if (context->kind == 0) {
        if (state->throwing.unwind == kUnwindThrow) {
          state->throwing.unwind = kUnwindNone;
          state->unwindStack()->Truncate(0);
        }
        context->ResetTarget();
      }
    }
    if (player.abortFlag) break;
    if (pushed || list.contextTop != context) continue;
    // The context is done: its queue is empty or its function returned.
    resume = true;
    if (state->throwing.unwind == kUnwindNone) {
      if (context->kind == 1 && !returned) PushResult(player, *state->stack(), ScriptValue::Undefined());
      if (context->kind == 2 && returned) state->stack()->Drop();
    }
    if (context->previous == nullptr && state->throwing.unwind != kUnwindNone && player.scriptNesting == 1) {
      state->throwing.unwind = kUnwindNone;
      state->unwindStack()->Truncate(0);
    }
    if (state->callPool != nullptr) {
      state->callPool->PopContext(player, list);
    } else {
      list.PopScriptContext();
    }
  }

  player.runningVersion = savedRunning;
  player.oldMovieMode = savedOldMode;
  if (player.scriptNesting == 1) FinishOutermostRun(player, *state, entry, allowNested);
  --player.scriptNesting;
}

}  // namespace vxm
