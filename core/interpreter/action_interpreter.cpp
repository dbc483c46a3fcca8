#include "core/interpreter/action_interpreter.h"

#include <cfenv>

#include "core/action_codes.h"
#include "core/constant_pool.h"
#include "core/conversions.h"
#include "core/interpreter/action_table.h"
#include "core/interpreter/arithmetic_actions.h"
#include "core/interpreter/call_context_pool.h"
#include "core/interpreter/comparison_actions.h"
#include "core/interpreter/exception_actions.h"
#include "core/interpreter/interpreter_state.h"
#include "core/interpreter/script_context_setup.h"
#include "core/interpreter/popped_value.h"
#include "core/prop_entry.h"
#include "core/scope_link.h"
#include "core/script_object.h"
#include "core/value_stack.h"
#include "player/action_queue.h"
#include "player/player.h"
#include "player/sprite.h"
#include "player/timeline_thread.h"

namespace vxm {

namespace {

// The floating-point environment of script: round to nearest, exceptions
// masked; the caller's environment comes back at the end.
class FpuState {
 public:
  FpuState() {
    std::feholdexcept(&saved_);
    std::fesetround(FE_TONEAREST);
  }
  ~FpuState() { std::fesetenv(&saved_); }

 private:
  std::fenv_t saved_;
};

// Asks the host whether to stop a script that runs past its time limit.
class HostStopQuestion : public ScriptStopQuestion {
 public:
  explicit HostStopQuestion(Player& player) : player_(player) {}
  bool AskStopScript() override { return player_.AskYesNo(); }

 private:
  Player& player_;
};

void CheckTimeLimit(Player& player, InterpreterState& state) {
  HostStopQuestion host(player);
  uint32_t admin = player.globals() != nullptr ? static_cast<uint32_t>(player.globals()->settings.scriptStuckTimeoutMs) : 0;
  state.timeLimit.Check(player.ClockNow(), player.scriptTimeLimitMs, admin, host, &player.abortFlag);
}

enum class BlockEnd {
  kFinished,  // ran to its end (or a malformed record ended it)
  kCall,      // a context was pushed; the record resumes behind the call
  kReturned,  // OpReturn
  kAborted,
  kCancelled,  // a native cancelled the record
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

// Two integers on top of the stack: a comparison of them runs no script.
bool TopTwoAreIntegers(ValueStack& stack) {
  return stack.count() >= 2 && ((stack.Slot(0).word | stack.Slot(1).word) & 7) == kTagInt;
}

// The integer of a word tagged as one (the stack holds no named cells).
inline int64_t RawInt(ScriptValue v) { return static_cast<intptr_t>(v.word) >> 3; }

// Pushes the entries of an OpPush record at operands [0, n): registers,
// integers, constants and the one-byte entries in place, the others through
// the push handler. A push the stack cannot take sets the abort flag.
inline void PushEntries(ActionContext& cx, const uint8_t* p, uint32_t n) {
  ValueStack& stack = cx.stack;
  uint32_t i = 0;
  while (i < n) {
    ScriptValue v;
    switch (p[i]) {
      case kPushRegister:
        if (n - i < 2) return;
        v = cx.registers.Read(p[i + 1]);
        i += 2;
        break;
      case kPushInteger: {
        if (n - i < 5) return;
        auto k = static_cast<int32_t>(p[i + 1] | uint32_t{p[i + 2]} << 8 | uint32_t{p[i + 3]} << 16 |
                                      uint32_t{p[i + 4]} << 24);
        v = ScriptValue::FitsInline(k) ? ScriptValue::InlineInt(k) : BoxNumber(cx.player.collector(), k);
        i += 5;
        break;
      }
      case kPushConstant8: {
        if (n - i < 2) return;
        uint32_t index = p[i + 1];
        i += 2;
        auto* pool = static_cast<const ConstantPool*>(cx.context->constantPool);
        if (pool == nullptr) continue;  // no pool: the entry pushes nothing
        v = pool->At(index);
        break;
      }
      default:
        // The rest of the record through the general handler.
        cx.action.operands = p + i;
        cx.action.operandLength = n - i;
        OpPushHandler(cx);
        return;
    }
    if (!stack.Push(v)) {
      cx.player.abortFlag = true;
    }
  }
}

// Runs simple instructions one after another while nothing that the full
// loop checks before an instruction can change: the caller made sure there
// are no try records, no unwinding, no with-scopes, no records to skip and
// the this clip in place, and none of these instructions runs script or
// changes any of it. True when the block ended (*end says how); false at the
// first instruction the full loop must run (cx.next is its offset).
bool RunSimpleStretch(ActionContext& cx, BlockEnd* end) {
  Player& player = cx.player;
  InterpreterState& state = cx.state;
  ValueStack& stack = cx.stack;
  const uint8_t* block = cx.block;
  const uint32_t length = cx.blockLength;
  DecodedAction& a = cx.action;
  uint32_t pc = cx.next;
  bool mayStop = false;
  for (;;) {
    if (pc >= length) break;
    uint8_t code = block[pc];
    // The record within the block (a record cut by the block's end goes to
    // the full loop).
    const uint8_t* operands = nullptr;
    uint32_t n = 0;
    uint32_t next;
    if (code < 0x80) {
      next = pc + 1;
    } else {
      if (length - pc < 3) break;
      n = block[pc + 1] | uint32_t{block[pc + 2]} << 8;
      if (n > length - pc - 3) break;
      operands = block + pc + 3;
      next = pc + 3 + n;
    }
    // The destination of a branch record (its offset counts from the next
    // record); one outside the block ends the block.
    auto branch = [&](uint32_t from) -> bool {
      int64_t destination = int64_t{from} + static_cast<int16_t>(operands[0] | (operands[1] << 8));
      if (destination < 0 || destination >= int64_t{length}) {
        cx.exit = ActionExit::kEndBlock;
        return false;
      }
      pc = static_cast<uint32_t>(destination);
      return true;
    };
    switch (code) {
      case kOpPush:
        a.code = code;
        a.offset = pc;
        a.next = next;
        a.truncated = false;
        cx.next = next;
        PushEntries(cx, operands, n);
        pc = next;
        mayStop = true;
        break;
      case kOpCopyToRegister: {
        pc = next;
        if (n < 1) break;
        RegisterFile& registers = cx.registers;
        uint32_t index = operands[0];
        if (!registers.Valid(index)) break;
        bool dropped = next < length && block[next] == kOpDrop;
        ScriptValue top = stack.Peek();
        if (registers.collector == nullptr && top.Tag() == kTagInt && registers.values[index].Tag() != kTagObject) {
          // An integer into a frame register: no count, no barrier.
          registers.values[index] = top;
          if (dropped) stack.Pop();
        } else if (dropped) {
          top = stack.Pop();
          registers.Write(index, top);
          top.ReleaseRef();
        } else {
          registers.Write(index, top);
        }
        // A consumed OpDrop behind: execution continues after it.
        if (dropped) pc = next + 1;
        break;
      }
      case kOpDrop:
        pc = next;
        stack.Drop();
        break;
      case kOpJump:
        mayStop = true;
        if (n < 2) {
          cx.exit = ActionExit::kEndBlock;
          pc = next;
          break;
        }
        if (!branch(next)) pc = next;
        break;
      case kOpJumpIf: {
        mayStop = true;
        if (n < 2) {
          cx.exit = ActionExit::kEndBlock;
          pc = next;
          break;
        }
        ScriptValue condition = stack.Pop();
        bool taken = condition.word == kTrueWord    ? true
                     : condition.word == kFalseWord ? false
                                                    : ToBoolean(player, condition);
        condition.ReleaseRef();
        if (!taken || !branch(next)) pc = next;
        break;
      }
      case kOpAdd:
      case kOpNumAdd:
      case kOpNumSubtract:
      case kOpNumMultiply:
      case kOpModulo: {
        // Two integers with an integer result in place; anything else
        // (boxing included) through the full loop.
        if (!TopTwoAreIntegers(stack)) goto leave;
        int64_t x = RawInt(stack.Slot(0));
        int64_t y = RawInt(stack.Slot(1));
        int64_t r;
        if (code == kOpNumSubtract) {
          r = y - x;
        } else if (code == kOpNumMultiply) {
          r = y * x;
        } else if (code == kOpModulo) {
          if (x == 0) goto leave;
          r = y % x;
        } else {
          r = y + x;
        }
        if (!ScriptValue::FitsInline(r)) goto leave;
        stack.Pop();  // integers hold no counted reference
        stack.Slot(0) = ScriptValue::InlineInt(static_cast<int32_t>(r));
        pc = next;
        break;
      }
      case kOpIncrement:
      case kOpDecrement: {
        if (stack.count() == 0 || stack.Slot(0).Tag() != kTagInt) goto leave;
        int64_t r = RawInt(stack.Slot(0)) + (code == kOpIncrement ? 1 : -1);
        if (!ScriptValue::FitsInline(r)) goto leave;
        stack.Slot(0) = ScriptValue::InlineInt(static_cast<int32_t>(r));
        pc = next;
        break;
      }
      case kOpNumEquals:
      case kOpNumLess:
      case kOpLess:
      case kOpGreater:
      case kOpEquals:
      case kOpIdentical: {
        if (!TopTwoAreIntegers(stack)) goto leave;
        mayStop = true;
        int64_t x = RawInt(stack.Slot(0));
        int64_t y = RawInt(stack.Slot(1));
        stack.Pop();  // integers hold no counted reference
        stack.Pop();
        int result = code == kOpGreater ? (x < y) : (code == kOpNumLess || code == kOpLess) ? (y < x) : (x == y);
        // A following OpLogicalNot (or two) and OpJumpIf take the result
        // without a push.
        uint32_t at = next;
        if (at < length && block[at] == kOpLogicalNot) {
          ++at;
          if (at < length && block[at] == kOpLogicalNot) {
            ++at;
          } else {
            result = !result;
          }
        }
        if (at < length && block[at] == kOpJumpIf && length - at >= 3) {
          uint32_t jumpLength = block[at + 1] | uint32_t{block[at + 2]} << 8;
          if (jumpLength <= length - at - 3 && jumpLength >= 2) {
            uint32_t jumpNext = at + 3 + jumpLength;
            operands = block + at + 3;
            if (!result || !branch(jumpNext)) pc = jumpNext;
            break;
          }
        }
        pc = at;
        if (!stack.Push(ScriptValue::Bool(result != 0))) player.abortFlag = true;
        break;
      }
      default:
        goto leave;
    }
    if (++state.actionCounter == 0) {
      CheckTimeLimit(player, state);
      mayStop = true;
    }
    // Only pushes, branches and the time check may abort or end the block.
    if (mayStop) {
      mayStop = false;
      if (player.abortFlag) {
        cx.next = pc;
        *end = BlockEnd::kAborted;
        return true;
      }
      if (cx.exit == ActionExit::kEndBlock) {
        cx.next = pc;
        *end = BlockEnd::kFinished;
        return true;
      }
    }
  }
leave:
  cx.next = pc;
  return false;
}

BlockEnd RunBlock(Player& player, InterpreterState& state, ScriptContext* context, ActionRecord* record,
                  ScriptValue* frameRegisters, bool* resume) {
  // The record's security context runs for the whole block.
  struct Security {
    Player& p;
    SecurityContext* current;
    SecurityContext* effective;
    ~Security() {
      p.currentContext = current;
      p.effectiveContext = effective;
    }
  } security{player, player.currentContext, player.effectiveContext};
  if (record->security != nullptr) {
    player.currentContext = record->security;
    player.effectiveContext = record->security;
  }
  TimelineThread* recordTarget = record->target;
  // The running instruction's target, restored when the block is left.
  struct TargetScope {
    InterpreterState& s;
    TimelineThread* saved;
    ~TargetScope() { s.currentTarget = saved; }
  } targetScope{state, state.currentTarget};
  if (context->thisObject == nullptr && context->mayCreateThisObject) {
    EnsureThisObject(player, context);
    if (recordTarget != nullptr) StoreThisClip(player, context, recordTarget);
  }
  if (context->kind == 0 && context->scopeChain == nullptr) BuildFrameScopeChain(player, context, recordTarget);

  // Offsets count from the start of the record's action list, so a record
  // resumed behind a call keeps its jumps, try ranges and with ranges.
  uint32_t resumedAt = record->position - record->start;
  const uint8_t* block = record->actions - resumedAt;
  uint64_t end = record->limit >= 0 && record->limit != kUnboundedActions
                     ? uint64_t{resumedAt} + static_cast<uint32_t>(record->limit)
                     : uint64_t{resumedAt};
  auto blockLength = static_cast<uint32_t>(end > 0xFFFFFFFFu ? 0xFFFFFFFFu : end);
  if (!*resume) {
    context->setTarget = nullptr;
    context->setTargetFlag = 0;
  }
  *resume = false;

  RegisterFile registers = context->registers != nullptr
                               ? RegisterFile{context->registers, context->registerCount, player.collector()}
                               : RegisterFile{frameRegisters, kFrameRegisterCount, nullptr};
  ActionContext cx{player, state, *state.stack(), *state.unwindStack(), context, record, registers,
                   block, blockLength, {}, resumedAt, recordTarget, context->version, context->oldRules != 0};
  const ActionDispatch& dispatch = GetActionDispatch();
  DisplayList& list = player.displayList();
  ScriptContext* self = list.contextTop;

  // Whether the instructions ahead may run as a simple stretch (see
  // RunSimpleStretch): nothing that the checks before an instruction look
  // at is in force.
  auto stretchMayRun = [&] {
    return context->tryRecords == nullptr && state.throwing.unwind == kUnwindNone && cx.skipCount == 0 &&
           (context->scopeChain == nullptr || context->scopeChain->rangeStart() == 0) &&
           (context->kind != 0 || record->target == context->thisClip);
  };
  for (;;) {
    if (!player.abortFlag && stretchMayRun()) {
      BlockEnd end = BlockEnd::kFinished;
      if (RunSimpleStretch(cx, &end)) return end;
    }
    uint32_t pc = cx.next;
    if (context->tryRecords != nullptr || state.throwing.unwind != kUnwindNone) {
      cx.next = pc;
      if (!TryUpkeepAndUnwind(cx, pc)) {
        return cx.exit == ActionExit::kReturn ? BlockEnd::kReturned : BlockEnd::kFinished;
      }
      pc = cx.next;
    }
    // Only with-scopes have a range to leave.
    if (context->scopeChain != nullptr && context->scopeChain->rangeStart() != 0) {
      ScopeLink* kept = ScopeLink::PopToPosition(context->scopeChain, pc);
      if (kept != context->scopeChain) SetScopeChain(context, kept);
    }
    if (player.abortFlag) return BlockEnd::kAborted;
    if (pc >= blockLength || block[pc] == kActionEnd) return BlockEnd::kFinished;
    if (!DecodeActionRecord(block, blockLength, pc, &cx.action) || cx.action.truncated) {
      return BlockEnd::kFinished;  // operands reach past the block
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
    if (list.contextTop != self) {
      // A call or OpRunFrame pushed a context: resume behind this instruction.
      ActionCursor::Skip(record, int64_t{cx.action.next} - int64_t{resumedAt});
      return BlockEnd::kCall;
    }
    if (player.abortFlag) return BlockEnd::kAborted;
    if (cx.exit == ActionExit::kReturn) return BlockEnd::kReturned;
    if (cx.exit == ActionExit::kEndBlock) return BlockEnd::kFinished;
    if (record->actions == nullptr) return BlockEnd::kCancelled;
  }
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
  FpuState fpu;
  InterpreterState* state = GetInterpreterState(player);
  if (state == nullptr || !state->scriptsEnabled || player.abortFlag) return;
  if (player.scriptNesting > 0 && !allowNested) return;
  if (player.scriptNesting == 0) {
    state->entryClock = player.ClockNow() & Player::kClockMask;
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
    player.PushPendingQueueContexts();
    ScriptContext* context = list.contextTop;
    ActionQueue* queue = context->queue;
    bool pushed = false;
    bool returned = false;
    while (queue != nullptr && !queue->empty()) {
      if (player.abortFlag) break;
      if (player.PushPendingQueueContexts()) {
        pushed = true;
        break;
      }
      ActionRecord* record = queue->head();
      TimelineThread* target = record->target;
      int version = target != nullptr ? target->GetVersion() : player.GetCurrentVersion();
      TargetGuard guard;
      guard.Enter(player, target != nullptr ? target->movie : player.levelZero());
      context->version = static_cast<uint8_t>(version);
      context->oldRules = version < 5 && context->kind == 0;
      player.runningVersion = version;
      player.oldMovieMode = context->oldRules != 0;

      BlockEnd how = BlockEnd::kFinished;
      if (record->handler != -1 && target != nullptr) {
        RunHandlerRecord(player, record);
      } else if (record->actions == nullptr) {
        if (queue == list.queues[kQueueConstruct] && target != nullptr) player.ConstructClip(target);
      } else {
        how = RunBlock(player, *state, context, record, frameRegisters, &resume);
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
      SetScopeChain(context, nullptr);
      queue->PopHead();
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
