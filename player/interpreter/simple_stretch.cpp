#include "player/interpreter/simple_stretch.h"

#include <cmath>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/constant_pool.h"
#include "core/script/conversions.h"
#include "core/base/double_helpers.h"
#include "player/interpreter/action_context.h"
#include "player/interpreter/action_table.h"
#include "player/actions/arithmetic_actions.h"
#include "player/interpreter/frame_run.h"
#include "player/actions/function_actions.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/member_site.h"
#include "player/interpreter/name_arithmetic.h"
#include "player/interpreter/named_slots.h"
#include "core/script/plain_store.h"
#include "player/interpreter/stretch_code.h"
#include "player/interpreter/stretch_names.h"
#include "core/script/script_heap.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_list.h"
#include "player/player.h"

namespace vxm {

namespace {

// Asks the host whether to stop a script that runs past its time limit.
class HostStopQuestion : public ScriptStopQuestion {
 public:
  explicit HostStopQuestion(Player& player) : player_(player) {}
  bool AskStopScript() override { return player_.AskYesNo(); }

 private:
  Player& player_;
};

// The integer of a word tagged as one (the stack holds no named cells).
inline int64_t RawInt(ScriptValue v) { return static_cast<intptr_t>(v.word) >> 3; }

// Two words that are both integers or doubles (at least one a double).
inline bool BothNumbers(ScriptValue a, ScriptValue b) { return a.Tag() <= kTagDouble && b.Tag() <= kTagDouble; }

// The number of an integer or double word.
inline double RawNumber(ScriptValue v) {
  return v.Tag() == kTagInt ? static_cast<double>(RawInt(v)) : *static_cast<const double*>(v.GetPointer());
}

// The integer result of an arithmetic opcode (not OpNumDivide) on y and x as
// the handlers give it; false when that is not an inline integer (remainders
// by 0, results past the inline range).
inline bool IntegerResult(uint8_t code, int64_t y, int64_t x, int64_t* r) {
  switch (code) {
    case kOpNumSubtract:
      *r = y - x;
      break;
    case kOpNumMultiply:
      *r = y * x;  // exact: two 29-bit factors
      break;
    case kOpModulo:
      if (x == 0) return false;  // NaN
      *r = y % x;                // the dividend's sign, as fmod gives
      break;
    default:  // OpAdd, OpNumAdd
      *r = y + x;
  }
  return ScriptValue::FitsInline(*r);
}

// No conversion of the value for the generic addition runs script (it is
// not an object, nor a clip whose object could convert itself; a named cell
// on the stack is judged by its value).
inline bool NoScriptInAdd(ScriptValue v) {
  uintptr_t tag = v.LookThrough().Tag();
  return tag != kTagObject && tag != kTagClipRef;
}

// What a stretch does after a call or the end of its frame's block.
struct StretchStep {
  enum Kind : uint8_t {
    kGo,       // on with operation op of code (held) in the frame now in cx
    kLeave,    // the full loop goes on at cx.next (nothing held)
    kRunEnds,  // the run ends with run.ending (nothing held)
  };
  // Sixteen bytes: returned in registers.
  StretchCode* code;
  uint32_t op;
  Kind kind;
};

// The running frame's block ended with how (code let go): on in its caller
// behind its call, else the full loop, or the run's end.
[[gnu::noinline]] StretchStep EndFrameFromStretch(FrameRun& run, BlockEnd how, StretchCode* code) {
  ReleaseStretchCode(code);
  if (!run.FrameEnded(&how)) {
    run.ending = how;
    return {nullptr, 0, StretchStep::kRunEnds};
  }
  // The caller resumes at cx.next: behind the call in the translation it
  // called from, else in one found for it.
  StretchResume resumed = run.TakeResumedCaller();
  if (resumed.code == nullptr) {
    if (!run.StretchMayRun()) return {nullptr, 0, StretchStep::kLeave};
    resumed = run.TakeResume();
    if (resumed.code == nullptr) resumed.code = run.AcquireCode();
    if (resumed.code == nullptr) return {nullptr, 0, StretchStep::kLeave};
  }
  return {resumed.code, resumed.op, StretchStep::kGo};
}

// Runs the call, construct, variable or member operation ip of code (the
// stack's count and the action counter written back) as the full loop
// would, and counts it.
[[gnu::noinline]] StretchStep CallFromStretch(FrameRun& run, const StretchOp* ip, StretchCode* code,
                                              uint32_t after) {
  ActionContext& cx = run.cx;
  InterpreterState& state = cx.state;
  Player& player = cx.player;
  ValueStack& stack = cx.stack;
  ScriptContext* const running = cx.context;
  DecodedAction& a = cx.action;
  a = DecodedAction{};
  a.code = ip->a;
  a.offset = ip->pc;
  a.next = ip->next;
  cx.next = ip->next;
  cx.target = running->setTargetFlag ? running->setTarget : cx.record->target;
  state.currentTarget = cx.target;
  if ((ip->a == kOpCallNamed || ip->a == kOpConstructNamed) && stack.count() >= 2 &&
      stack.Slot(0).Tag() == kTagName && stack.Slot(1).Tag() == kTagInt) {
    // A call by an interned name with an integer count (neither holds a
    // reference): the handler's road from its operands on.
    ScriptValue name = stack.Slot(0);
    auto requested = static_cast<int32_t>(RawInt(stack.Slot(1)));
    stack.Slot(0).SetUndefined();
    stack.Slot(1).SetUndefined();
    stack.SetCountInPlace(stack.count() - 2);
    CallNamedWith(cx, name, requested, ip->a == kOpConstructNamed);
  } else {
    reinterpret_cast<ActionHandler>(ip->word)(cx);
  }
  if (++state.actionCounter == 0) CheckTimeLimit(player, state);
  if (player.displayList().contextTop != running) {
    // A context was pushed: the callee's block when the run enters it.
    if (!run.EnterPushed(StretchResume{code, after})) {
      run.ending = BlockEnd::kCall;
      return {nullptr, 0, StretchStep::kRunEnds};
    }
    if (!run.CalleeMayRunStretch()) return {nullptr, 0, StretchStep::kLeave};
    StretchCode* callee = run.AcquireCode();
    if (callee == nullptr) return {nullptr, 0, StretchStep::kLeave};
    return {callee, 0, StretchStep::kGo};
  }
  cx.next = ip->next;
  if (player.abortFlag) return EndFrameFromStretch(run, BlockEnd::kAborted, code);
  if (cx.exit == ActionExit::kEndBlock) return EndFrameFromStretch(run, BlockEnd::kFinished, code);
  if (cx.record->actions == nullptr) return EndFrameFromStretch(run, BlockEnd::kCancelled, code);
  // A native ran: script it ran may have left what the stretch cannot take.
  if (!run.StretchMayRun()) {
    ReleaseStretchCode(code);
    return {nullptr, 0, StretchStep::kLeave};
  }
  return {code, after, StretchStep::kGo};
}

}  // namespace

void CheckTimeLimit(Player& player, InterpreterState& state) {
  HostStopQuestion host(player);
  uint32_t admin = player.globals() != nullptr ? static_cast<uint32_t>(player.globals()->settings.scriptStuckTimeoutMs) : 0;
  state.timeLimit.Check(player.ScriptClockNow(), player.scriptTimeLimitMs, admin, host, &player.abortFlag);
}

// Runs the pre-decoded form of the instructions from cx.next (see
// stretch_code.h). The operand stack, the registers and the action counter
// live in locals; the stack's count is written back before anything that may
// look at it (an allocation, a conversion, a handler) and at the end. Every
// operation gives what its handler gives, value for value; what falls outside
// the cases handled here leaves for the full loop before it changed anything.
StretchEnd RunSimpleStretch(FrameRun& run) {
  static const void* const kLabels[kStretchOpKinds] = {
      &&pushWord, &&pushRegister, &&pushConstant, &&pushRest, &&nop, &&storeRegister, &&drop, &&jump,
      &&jumpOut, &&jumpIf, &&jumpIfOut, &&jumpIfEnd, &&endBlock, &&arithmetic, &&step, &&compare,
      &&compareJump, &&compareJumpOut, &&compareJumpEnd, &&leaveOp, &&fuseRegisterImmediate, &&fuseImmediate,
      &&fuseRegister, &&fuseStepRegister, &&fuseCompareJump, &&pushString, &&call, &&ret, &&handler, &&readMember,
      &&writeMember, &&fuseNameArithmetic, &&fuseNamedSlot, &&pushName};
  ActionContext& cx = run.cx;
  InterpreterState& state = cx.state;
  // The running frame: it changes at a call the run enters and at a return.
  StretchCode* code;
  const StretchOp* ops;
  const StretchOp* ip;
  {
    StretchResume resumed = run.TakeResume();
    if (resumed.code != nullptr) {
      code = resumed.code;
      ops = code->ops.data();
      ip = ops + resumed.op;
    } else {
      code = run.AcquireCode();
      if (code == nullptr) return StretchEnd::kLeft;
      ops = code->ops.data();
      ip = ops;
      if (ops[0].kind == kStretchLeave) {
        ReleaseStretchCode(code);
        return StretchEnd::kLeft;
      }
    }
  }
  // What only some operations need is read where they need it.
  Player& player = cx.player;
  ValueStack& stack = cx.stack;
  ScriptValue* regs = cx.registers.values;
  uint32_t regCount = regs != nullptr ? cx.registers.count : 0;
  // The block (cx.block) and the collector of a function's registers
  // (cx.registers.collector) are read where they are needed.
  auto constantPool = [&] { return static_cast<const ConstantPool*>(cx.context->constantPool); };
  ScriptValue* base = stack.slots();
  ScriptValue* sp = base + stack.count();  // one past the top
  ScriptValue* limit = base + stack.capacity();
  // Actions until the counter wraps (1 .. 65536).
  uint32_t actionsLeft = 0x10000u - state.actionCounter;
  uint32_t pc = 0;  // where execution goes on when the stretch ends
  BlockEnd endHow = BlockEnd::kFinished;  // how the running frame's block ended
  StretchStep step;                       // after a call or a frame's end
  bool ended = false;
  bool result = false;  // of a comparison

  auto sync = [&] { stack.SetCountInPlace(static_cast<uint32_t>(sp - base)); };
  // Counts the action just run; when the counter wraps, the time limit is
  // checked.
  auto countAction = [&] {
    if (--actionsLeft == 0) {
      sync();
      state.actionCounter = 0;
      actionsLeft = 0x10000u;
      CheckTimeLimit(player, state);
    }
  };
  auto reload = [&] {
    base = stack.slots();
    sp = base + stack.count();
    limit = base + stack.capacity();
  };
  // Pops the top (its reference passes to the caller); undefined when empty.
  auto pop = [&]() -> ScriptValue {
    if (sp == base) return ScriptValue::Undefined();
    ScriptValue top = *--sp;
    sp->SetUndefined();
    return top;
  };
  // Replaces the two operands on top by a result that holds no reference.
  auto replaceTwo = [&](ScriptValue result) {
    sp[-2] = result;
    --sp;
    sp->SetUndefined();
  };
  // Number results as the handlers store them (they may allocate: the stack
  // is written back first).
  auto numberWord = [&](double d) {
    sync();
    return NumberValueOf(player.collector(), d);
  };
  auto boxed = [&](double d) {
    sync();
    return BoxNumber(player.collector(), d);
  };

// Counts the operation's action (the time-limit check at a wrap), then runs
// the operation at ip.
#define VXM_NEXT(to)                                   \
  do {                                                 \
    const StretchOp* done = ip;                        \
    ip = (to);                                         \
    actionsLeft -= done->count;                        \
    if (actionsLeft == 0) goto timeCheck;              \
    goto* kLabels[ip->kind];                           \
  } while (0)

  goto* kLabels[ip->kind];

pushWord:
  if (sp == limit) goto pushSlow;
  *sp++ = ScriptValue::FromWord(ip->word);
  VXM_NEXT(ip + 1);
pushRegister: {
  if (sp == limit) goto pushSlow;
  ScriptValue v = ip->a < regCount ? regs[ip->a].LookThrough() : ScriptValue::Undefined();
  v.AddRef();
  *sp++ = v;
  VXM_NEXT(ip + 1);
}
pushConstant:
  if (const ConstantPool* pool = constantPool()) {  // no pool: the entry pushes nothing
    if (sp == limit) goto pushSlow;
    ScriptValue v = pool->At(static_cast<uint32_t>(ip->word));
    v.AddRef();
    *sp++ = v;
  }
  VXM_NEXT(ip + 1);
pushString: {
  if (sp == limit) goto pushSlow;
  sync();  // the string is allocated
  ScriptValue v = ScriptValue::Undefined();
  v.SetStringCopy(player, reinterpret_cast<const char*>(cx.block + ip->word), cx.version);
  *sp++ = v;  // a string holds no counted reference
  VXM_NEXT(ip + 1);
}
pushName: {
  // Inline text its consumer takes as a name: the name interning it finds.
  if (sp == limit) goto pushSlow;
  NameSite& site = code->names[ip->word];
  ScriptValue v;
  if (InlineNameHolds(cx, site)) {
    v = ScriptValue::FromWord(site.nameWord);
  } else {
    sync();  // interned (a string may be allocated)
    v = FindInlineName(cx, site);
  }
  *sp++ = v;  // neither holds a counted reference
  VXM_NEXT(ip + 1);
}
pushSlow: {
  // The stack must grow first. When it cannot, the first entry of a record
  // goes to the full loop; a later one goes with the rest of its record to
  // the push handler (which sets the abort flag), as the handler alone would.
  sync();
  if (stack.Grow()) {
    reload();
    goto* kLabels[ip->kind];
  }
  if (ip->flags & kStretchFirst) {
    pc = ip->pc;
    goto leave;
  }
  goto pushRestFrom;
}
pushRest:
pushRestFrom: {
  // The rest of the record from this entry on through the push handler.
  uint32_t from = ip->target;
  sync();
  DecodedAction& a = cx.action;
  a.code = kOpPush;
  a.offset = ip->pc;
  a.next = ip->next;
  a.truncated = false;
  a.operands = cx.block + from;
  a.operandLength = ip->next - from;
  cx.next = ip->next;
  OpPushHandler(cx);
  reload();
  {
    // On to the record's last entry (past fused operations in front of
    // later entries: they stand for what the handler just ran).
    const uint32_t record = ip->pc;
    for (const StretchOp* p = ip + 1; p->pc == record; ++p) {
      if (!IsFusedStretchOp(p->kind)) ip = p;
    }
  }
  if (player.abortFlag) {
    pc = ip->next;
    goto countThenAbort;
  }
  VXM_NEXT(ip + 1);
}
nop:
  VXM_NEXT(ip + 1);
storeRegister: {
  if (ip->a >= regCount) {
    pc = ip->pc;  // nothing stored; the OpDrop behind runs by itself
    goto leave;
  }
  ScriptValue* reg = regs + ip->a;
  // A named cell on the stack (a bound text-field variable) is copied as its value.
  ScriptValue top = sp != base ? sp[-1].LookThrough() : ScriptValue::Undefined();
  bool dropped = (ip->flags & kStretchDropsTop) != 0;
  if (top.Tag() != kTagObject && reg->Tag() != kTagObject) {
    // No count to move: a plain store (through the barrier into a
    // function's collected array).
    if (GarbageCollector* regGc = cx.registers.collector) GcBarrier(regGc, regs, top.word);
    *reg = top;
    if (dropped && sp != base) (--sp)->SetUndefined();
  } else {
    sync();
    if (dropped) {
      top = stack.Pop();
      cx.registers.Write(ip->a, top);
      top.ReleaseRef();
    } else {
      cx.registers.Write(ip->a, top);
    }
    reload();
  }
  VXM_NEXT(ip + 1);
}
drop:
  if (sp != base) {
    ScriptValue top = *--sp;
    sp->SetUndefined();
    if (top.Tag() == kTagObject) {
      sync();
      top.ReleaseRef();
    }
  }
  VXM_NEXT(ip + 1);
jump:
  VXM_NEXT(ops + ip->target);
jumpOut:
  pc = static_cast<uint32_t>(ip->word);
  goto jumpedOut;
endBlock:
  pc = ip->next;
  ended = true;
  goto countThenLeave;
jumpIf:
jumpIfOut:
jumpIfEnd: {
  ScriptValue condition = pop();
  bool taken;
  if (condition.word == kTrueWord) {
    taken = true;
  } else if (condition.word == kFalseWord) {
    taken = false;
  } else if (condition.Tag() == kTagInt) {
    taken = condition.word != 0;
  } else {
    sync();
    taken = ToBoolean(player, condition);
    condition.ReleaseRef();
  }
  if (!taken) VXM_NEXT(ip + 1);
  goto branchTaken;
}
branchTaken:
  // ip is a taken branch (a plain or a fused one).
  switch (ip->kind) {
    case kStretchJumpIf:
    case kStretchCompareJump:
      VXM_NEXT(ops + ip->target);
    case kStretchJumpIfOut:
    case kStretchCompareJumpOut:
      pc = static_cast<uint32_t>(ip->word);
      goto jumpedOut;
    default:  // a destination outside the block
      pc = ip->next;
      ended = true;
      goto countThenLeave;
  }
arithmetic: {
  if (sp - base < 2) goto leaveHere;
  ScriptValue a = sp[-1];
  ScriptValue b = sp[-2];
  uint8_t op = ip->a;
  if (((a.word | b.word) & 7) == kTagInt && op != kOpNumDivide) {
    int64_t x = RawInt(a);
    int64_t y = RawInt(b);
    int64_t r;
    if (op == kOpNumSubtract) {
      r = y - x;
    } else if (op == kOpNumMultiply) {
      r = y * x;  // exact: two 29-bit factors
    } else if (op == kOpModulo) {
      if (x == 0) goto leaveHere;  // NaN
      r = y % x;                   // the dividend's sign, as fmod gives
    } else {
      r = y + x;
    }
    replaceTwo(ScriptValue::FitsInline(r) ? ScriptValue::InlineInt(static_cast<int32_t>(r))
                                          : boxed(static_cast<double>(r)));
  } else if (BothNumbers(a, b)) {
    double x = RawNumber(a);
    double y = RawNumber(b);
    double r;
    if (op == kOpNumSubtract) {
      r = y - x;
    } else if (op == kOpNumMultiply) {
      r = y * x;
    } else if (op == kOpModulo) {
      r = SafeFmod(y, x);
    } else if (op == kOpNumDivide) {
      if (x == 0 && player.oldMovieMode) goto leaveHere;  // "#ERROR#"
      r = y / x;
    } else {
      r = y + x;
    }
    replaceTwo(numberWord(r));
  } else if (op == kOpAdd && NoScriptInAdd(a) && NoScriptInAdd(b)) {
    // Strings and other primitives: the generic addition runs no script.
    sync();
    bool longResult = DoGenericAdd(player, stack);
    reload();
    if (player.abortFlag) {
      pc = ip->next;
      goto countThenAbort;
    }
    // A very long result lets the time-limit check run after this action.
    if (longResult) actionsLeft = ip->count;
  } else {
    goto leaveHere;
  }
  VXM_NEXT(ip + 1);
}
step: {
  if (sp == base) goto leaveHere;
  ScriptValue v = sp[-1];
  int delta = ip->a == kOpIncrement ? 1 : -1;
  if (v.Tag() == kTagInt) {
    int64_t r = RawInt(v) + delta;
    sp[-1] = ScriptValue::FitsInline(r) ? ScriptValue::InlineInt(static_cast<int32_t>(r))
                                        : boxed(static_cast<double>(r));
  } else if (v.Tag() == kTagDouble) {
    sp[-1] = boxed(RawNumber(v) + delta);  // a double stays a double
  } else {
    goto leaveHere;
  }
  VXM_NEXT(ip + 1);
}
compare:
compareJump:
compareJumpOut:
compareJumpEnd: {
  if (sp - base < 2) goto leaveHere;
  ScriptValue a = sp[-1];
  ScriptValue b = sp[-2];
  uint8_t op = ip->a;
  if (((a.word | b.word) & 7) == kTagInt) {
    int64_t x = RawInt(a);
    int64_t y = RawInt(b);
    result = op == kOpGreater ? (x < y) : (op == kOpNumLess || op == kOpLess) ? (y < x) : (x == y);
  } else if (BothNumbers(a, b)) {
    double x = RawNumber(a);
    double y = RawNumber(b);
    // An ordering with NaN is undefined for the generic comparisons:
    // pushed, never fused (the full loop's road).
    if ((op == kOpLess || op == kOpGreater) && (std::isnan(x) || std::isnan(y))) goto leaveHere;
    // The generic equalities take one boxed word as equal to itself (a
    // NaN too); the typed one compares the numbers alone.
    result = op == kOpGreater                       ? (x < y)
             : (op == kOpNumLess || op == kOpLess)  ? (y < x)
             : op == kOpNumEquals                   ? (x == y)
                                                    : (x == y || a.word == b.word);
  } else {
    goto leaveHere;
  }
  sp -= 2;  // numbers hold no counted reference
  sp[0].SetUndefined();
  sp[1].SetUndefined();
  goto compareResult;
}
compareResult:
  // ip is the comparison; its operands are gone (room for the result).
  if (ip->flags & kStretchInvert) result = !result;
  if (ip->kind != kStretchCompare) {
    if (result) goto branchTaken;
    VXM_NEXT(ip + 1);
  }
  *sp++ = ScriptValue::Bool(result);
  VXM_NEXT(ip + 1);
fuseRegisterImmediate: {
  // [push register][push integer][arithmetic or comparison] on integers.
  const StretchOp* last = ip + ip->target;
  if (actionsLeft <= ip->count || ip->a >= regCount || sp == limit) goto unfused;
  ScriptValue v = regs[ip->a];
  if (v.Tag() != kTagInt) goto unfused;
  int64_t y = RawInt(v);
  int64_t x = RawInt(ScriptValue::FromWord(ip->word));
  if (last->kind == kStretchArithmetic) {
    int64_t r;
    if (!IntegerResult(last->a, y, x, &r)) goto unfused;
    *sp++ = ScriptValue::InlineInt(static_cast<int32_t>(r));
    actionsLeft -= ip->count;
    ip = last + 1;
    goto* kLabels[ip->kind];
  }
  uint8_t op = last->a;
  result = op == kOpGreater ? (x < y) : (op == kOpNumLess || op == kOpLess) ? (y < x) : (x == y);
  actionsLeft -= ip->count - last->count;  // the comparison counts its own
  ip = last;
  goto compareResult;
}
fuseImmediate:
fuseRegister: {
  // [push integer or register][arithmetic] on integers: the top changes.
  const StretchOp* last = ip + ip->target;
  if (actionsLeft <= ip->count || sp == base) goto unfused;
  ScriptValue top = sp[-1];
  ScriptValue operand;
  if (ip->kind == kStretchFuseImmediate) {
    operand = ScriptValue::FromWord(ip->word);
  } else {
    if (ip->a >= regCount) goto unfused;
    operand = regs[ip->a];
  }
  if (((top.word | operand.word) & 7) != kTagInt) goto unfused;
  int64_t r;
  if (!IntegerResult(last->a, RawInt(top), RawInt(operand), &r)) goto unfused;
  sp[-1] = ScriptValue::InlineInt(static_cast<int32_t>(r));
  actionsLeft -= ip->count;
  ip = last + 1;
  goto* kLabels[ip->kind];
}
fuseStepRegister: {
  // [push register][increment or decrement][store into a register, dropped]
  // on an integer: register to register.
  const StretchOp* last = ip + ip->target;
  if (actionsLeft <= ip->count || ip->a >= regCount || ip->word >= regCount) goto unfused;
  ScriptValue v = regs[ip->a];
  ScriptValue* into = regs + ip->word;
  if (v.Tag() != kTagInt || into->Tag() == kTagObject) goto unfused;
  int64_t r = RawInt(v) + (ip[2].a == kOpIncrement ? 1 : -1);
  if (!ScriptValue::FitsInline(r)) goto unfused;
  ScriptValue stored = ScriptValue::InlineInt(static_cast<int32_t>(r));
  if (GarbageCollector* regGc = cx.registers.collector) GcBarrier(regGc, regs, stored.word);
  *into = stored;
  actionsLeft -= ip->count;
  ip = last + 1;
  goto* kLabels[ip->kind];
}
fuseCompareJump: {
  // [push register][push integer][comparison and its branch] on integers.
  const StretchOp* last = ip + ip->target;
  if (actionsLeft <= ip->count || ip->a >= regCount) goto unfused;
  ScriptValue v = regs[ip->a];
  if (v.Tag() != kTagInt) goto unfused;
  int64_t y = RawInt(v);
  int64_t x = RawInt(ScriptValue::FromWord(ip->word));
  bool taken = (ip->flags & kStretchCompareLess) ? y < x : (ip->flags & kStretchCompareGreater) ? x < y : x == y;
  if (ip->flags & kStretchInvert) taken = !taken;
  if (!taken) {
    actionsLeft -= ip->count;
    ip = last + 1;
    goto* kLabels[ip->kind];
  }
  if (last->kind == kStretchCompareJump) {
    actionsLeft -= ip->count;
    ip = ops + last->target;
    goto* kLabels[ip->kind];
  }
  // A branch that leaves the stretch or the block: the comparison counts its own.
  actionsLeft -= ip->count - last->count;
  ip = last;
  goto branchTaken;
}
fuseNameArithmetic:
  // x = x op y on numbers by the names' kept answers; the stack stays as it is.
  if (actionsLeft <= ip->count) goto unfused;
  sync();  // a result may be boxed, an inline name interned
  if (!RunNameArithmetic(cx, *code, ip)) goto unfused;
  actionsLeft -= ip->count;
  ip += ip->target + 1;
  goto* kLabels[ip->kind];
fuseNamedSlot:
  // A parameter read by name in a call running without its activation.
  if (actionsLeft > ip->count && sp != limit && cx.context->namedSlots != 0) {
    sync();  // an inline name may be interned
    ScriptValue v;
    if (NamedSlotValue(player, cx.context, PushedName(cx, *code, ip[1]), &v)) {
      v.AddRef();
      *sp++ = v;
      actionsLeft -= ip->count;
      ip += ip->target + 1;
      goto* kLabels[ip->kind];
    }
  }
  goto unfused;
unfused:
  // The fused operation does not apply: its operations one by one.
  ++ip;
  goto* kLabels[ip->kind];
leaveOp:
leaveHere:
  // The operation at ip needs the full loop (nothing of it ran).
  pc = ip->pc;
  goto leave;
readMember: {
  // [object][name] -> the member, from the kept answer while it holds.
  if (sp - base < 2) goto call;
  MemberSite& site = code->sites[ip->target];
  ScriptValue held = sp[-2];
  ScriptValue name = sp[-1];
  ScriptObject* object = PlainMemberObject(held);
  if (object == nullptr) goto call;
  bool caseSensitive = cx.version >= 7;
  PropEntry* entry = nullptr;
  if (name.Tag() == kTagInt) {
    // An element: the index changes from turn to turn, so nothing is kept.
    entry = PlainElementReadEntry(player, object, RawInt(name), caseSensitive);
    if (entry == nullptr) goto call;
  } else {
    entry = MemberSiteEntry(site, player, object, name, caseSensitive);
    if (entry == nullptr) {
      KeepMemberRead(&site, player, object, name, caseSensitive);
      goto call;
    }
  }
  ScriptValue v = entry->value;
  v.AddRef();
  sp[-2] = v;
  (--sp)->SetUndefined();  // a name holds no reference
  if (held.Tag() == kTagObject) {
    sync();
    held.ReleaseRef();
  }
  VXM_NEXT(ip + 1);
}
writeMember: {
  // [object][name][value] -> nothing: stored by the kept answer while it holds.
  if (sp - base < 3) goto call;
  MemberSite& site = code->sites[ip->target];
  ScriptValue held = sp[-3];
  ScriptValue name = sp[-2];
  ScriptObject* object = PlainMemberObject(held);
  if (object == nullptr) goto call;
  PropEntry* entry = nullptr;
  if (name.Tag() == kTagInt) {
    entry = PlainElementWriteEntry(player, object, RawInt(name));
    if (entry == nullptr) goto call;
  } else {
    entry = MemberWriteSiteEntry(site, player, object, name);
    if (entry == nullptr) {
      KeepMemberWrite(&site, player, object, name);
      goto call;
    }
  }
  ScriptValue raw = sp[-1];
  sync();  // releasing the value it replaces may collect
  StorePlainEntryValue(player.collector(), object, entry, raw.LookThrough());
  sp -= 3;
  sp[0].SetUndefined();
  sp[1].SetUndefined();
  sp[2].SetUndefined();
  if (raw.Tag() == kTagObject || held.Tag() == kTagObject) {
    sync();
    raw.ReleaseRef();
    held.ReleaseRef();
  }
  VXM_NEXT(ip + 1);
}
handler:
  if (ip->a == kOpReadVariable && sp != base && sp[-1].Tag() == kTagName) {
    // A parameter of a call running without its activation, read by name;
    // else a variable by its kept answer.
    ScriptValue v;
    if (cx.context->namedSlots != 0 && NamedSlotValue(player, cx.context, sp[-1], &v)) {
      v.AddRef();
      sp[-1] = v;  // the name it replaces holds no reference
      VXM_NEXT(ip + 1);
    }
    if (ReadKeptVariable(cx, sp[-1].word, &v.word)) {
      v.AddRef();
      sp[-1] = v;
      VXM_NEXT(ip + 1);
    }
  } else if (ip->a == kOpWriteVariable && sp - base >= 2 && sp[-2].Tag() == kTagName) {
    // [name][value] -> nothing: stored by the name's kept answer.
    ScriptValue raw = sp[-1];
    sync();  // releasing the value it replaces may collect
    if (WriteKeptVariable(cx, sp[-2].word, raw.LookThrough().word)) {
      sp -= 2;
      sp[0].SetUndefined();
      sp[1].SetUndefined();
      if (raw.Tag() == kTagObject) {
        sync();
        raw.ReleaseRef();
      }
      VXM_NEXT(ip + 1);
    }
  }
  goto call;
call:
  sync();
  state.actionCounter = static_cast<uint16_t>(0x10000u - actionsLeft);
  step = CallFromStretch(run, ip, code, static_cast<uint32_t>(ip + 1 - ops));
  goto takeStep;
ret:
  // No try record is in force and nothing unwinds: the block ends with the
  // value on top (OpReturnHandler's road without them).
  pc = ip->next;
  countAction();
  if (player.abortFlag) {
    endHow = BlockEnd::kAborted;
    goto frameEnd;
  }
  cx.exit = ActionExit::kReturn;
  endHow = BlockEnd::kReturned;
  goto frameEnd;
timeCheck:
  // The counter wrapped with the action just run; ip is the next one.
  sync();
  state.actionCounter = 0;
  actionsLeft = 0x10000u;
  CheckTimeLimit(player, state);
  if (player.abortFlag) {
    pc = ip->pc;
    endHow = BlockEnd::kAborted;
    goto frameEnd;
  }
  goto* kLabels[ip->kind];
countThenAbort:
countThenLeave:
  // The last action of the stretch: counted (and the time check at a wrap)
  // before it ends.
  countAction();
  if (player.abortFlag) {
    endHow = BlockEnd::kAborted;
    goto frameEnd;
  }
  if (ended) {
    cx.exit = ActionExit::kEndBlock;
    endHow = BlockEnd::kFinished;
    goto frameEnd;
  }
  goto leave;
jumpedOut:
  // A jump to an instruction of the block outside this translation: on at
  // once in the translation from there, as a jump inside it goes on (the
  // full loop would run the instruction there and then start one anyway).
  countAction();
  if (player.abortFlag) {
    endHow = BlockEnd::kAborted;
    goto frameEnd;
  }
  sync();
  state.actionCounter = static_cast<uint16_t>(0x10000u - actionsLeft);
  cx.next = pc;
  if (StretchCode* there = run.AcquireCode()) {
    if (there->ops[0].kind != kStretchLeave) {
      ReleaseStretchCode(code);
      step = StretchStep{there, 0, StretchStep::kGo};
      goto takeStep;
    }
    ReleaseStretchCode(there);
  }
leave:
#undef VXM_NEXT
  sync();
  state.actionCounter = static_cast<uint16_t>(0x10000u - actionsLeft);
  cx.next = pc;
  ReleaseStretchCode(code);
  return StretchEnd::kLeft;
frameEnd:
  // The running frame's block ended (endHow).
  sync();
  state.actionCounter = static_cast<uint16_t>(0x10000u - actionsLeft);
  cx.next = pc;
  ReleaseStretchCode(code);
  if (!run.FrameEnded(&endHow)) {
    run.ending = endHow;
    return StretchEnd::kRunEnds;
  }
  {
    // The caller resumes behind its call in the translation it called
    // from, else in one found for it.
    StretchResume resumed = run.TakeResumedCaller();
    if (resumed.code == nullptr) {
      if (!run.StretchMayRun()) return StretchEnd::kLeft;
      resumed = run.TakeResume();
      if (resumed.code == nullptr) resumed.code = run.AcquireCode();
      if (resumed.code == nullptr) return StretchEnd::kLeft;
    }
    step = StretchStep{resumed.code, resumed.op, StretchStep::kGo};
  }
takeStep:
  if (step.kind == StretchStep::kRunEnds) return StretchEnd::kRunEnds;
  if (step.kind == StretchStep::kLeave) return StretchEnd::kLeft;
  // On in the frame now in cx (maybe another one).
  reload();
  actionsLeft = 0x10000u - state.actionCounter;
  ended = false;
  code = step.code;
  ops = code->ops.data();
  ip = ops + step.op;
  regs = cx.registers.values;
  regCount = regs != nullptr ? cx.registers.count : 0;
  goto* kLabels[ip->kind];
}

}  // namespace vxm
