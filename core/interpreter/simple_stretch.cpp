#include "core/interpreter/simple_stretch.h"

#include <cmath>

#include "core/action_codes.h"
#include "core/constant_pool.h"
#include "core/conversions.h"
#include "core/double_helpers.h"
#include "core/interpreter/action_context.h"
#include "core/interpreter/action_table.h"
#include "core/interpreter/interpreter_state.h"
#include "core/script_heap.h"
#include "core/value_stack.h"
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

}  // namespace

void CheckTimeLimit(Player& player, InterpreterState& state) {
  HostStopQuestion host(player);
  uint32_t admin = player.globals() != nullptr ? static_cast<uint32_t>(player.globals()->settings.scriptStuckTimeoutMs) : 0;
  state.timeLimit.Check(player.ClockNow(), player.scriptTimeLimitMs, admin, host, &player.abortFlag);
}

// The operand stack, the registers and the action counter live in locals for
// the whole stretch; the stack's count is written back before anything that
// may look at it (an allocation, a conversion, a handler) and at the end.
// Every operation gives what its handler gives, value for value; whatever
// falls outside the cases handled here leaves the stretch before it has
// changed anything.
StretchEnd RunSimpleStretch(ActionContext& cx) {
  Player& player = cx.player;
  InterpreterState& state = cx.state;
  ValueStack& stack = cx.stack;
  GarbageCollector* const gc = player.collector();
  const uint8_t* const block = cx.block;
  const uint32_t length = cx.blockLength;
  ScriptValue* const regs = cx.registers.values;
  const uint32_t regCount = regs != nullptr ? cx.registers.count : 0;
  GarbageCollector* const regGc = cx.registers.collector;
  const auto* const pool = static_cast<const ConstantPool*>(cx.context->constantPool);

  ScriptValue* base = stack.slots();
  ScriptValue* sp = base + stack.count();  // one past the top
  ScriptValue* limit = base + stack.capacity();
  // Actions until the counter wraps (1 .. 65536).
  uint32_t actionsLeft = 0x10000u - state.actionCounter;
  uint32_t pc = cx.next;
  StretchEnd how = StretchEnd::kLeft;

  auto sync = [&] { stack.SetCountInPlace(static_cast<uint32_t>(sp - base)); };
  auto reload = [&] {
    base = stack.slots();
    sp = base + stack.count();
    limit = base + stack.capacity();
  };
  // Pushes a copy (a counted reference for objects); false when the stack
  // could not grow.
  auto push = [&](ScriptValue v) -> bool {
    if (sp == limit) {
      sync();
      bool pushed = stack.Push(v);
      reload();
      return pushed;
    }
    v = v.LookThrough();
    v.AddRef();
    *sp++ = v;
    return true;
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
  // A number result as the handlers store it (may allocate: the stack is
  // written back first).
  auto numberWord = [&](double d) {
    sync();
    return NumberValueOf(gc, d);
  };
  auto boxed = [&](double d) {
    sync();
    return BoxNumber(gc, d);
  };

  for (;;) {
    if (pc >= length) break;
    const uint8_t code = block[pc];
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
    // The destination of a branch whose offset (operands [0, 2)) counts from
    // `from`; false for one outside the block, which ends the block.
    auto branch = [&](const uint8_t* offset, uint32_t from) -> bool {
      int64_t destination = int64_t{from} + static_cast<int16_t>(offset[0] | (offset[1] << 8));
      if (destination < 0 || destination >= int64_t{length}) return false;
      pc = static_cast<uint32_t>(destination);
      return true;
    };
    bool endBlock = false;
    switch (code) {
      case kOpPush: {
        // Registers, integers, constants and the one-byte entries in place;
        // from the first other entry on, the rest of the record through the
        // push handler. An entry cut by the record's end ends the record.
        const uint8_t* p = operands;
        uint32_t i = 0;
        bool handler = false;
        while (i < n) {
          ScriptValue v;
          uint32_t left = n - i;
          switch (p[i]) {
            case kPushRegister:
              if (left < 2) goto pushed;
              v = p[i + 1] < regCount ? regs[p[i + 1]] : ScriptValue::Undefined();
              i += 2;
              break;
            case kPushInteger: {
              if (left < 5) goto pushed;
              auto k = static_cast<int32_t>(p[i + 1] | uint32_t{p[i + 2]} << 8 | uint32_t{p[i + 3]} << 16 |
                                            uint32_t{p[i + 4]} << 24);
              if (!ScriptValue::FitsInline(k)) {
                handler = true;
                goto pushed;
              }
              v = ScriptValue::InlineInt(k);
              i += 5;
              break;
            }
            case kPushConstant8:
            case kPushConstant16: {
              uint32_t size = p[i] == kPushConstant8 ? 2 : 3;
              if (left < size) goto pushed;
              uint32_t index = size == 2 ? p[i + 1] : p[i + 1] | uint32_t{p[i + 2]} << 8;
              i += size;
              if (pool == nullptr) continue;  // no pool: the entry pushes nothing
              v = pool->At(index);
              break;
            }
            case kPushNull:
              v = ScriptValue::Null();
              ++i;
              break;
            case kPushUndefined:
              v = ScriptValue::Undefined();
              ++i;
              break;
            case kPushBoolean:
              if (left < 2) goto pushed;
              v = ScriptValue::Bool(p[i + 1] != 0);
              i += 2;
              break;
            default:
              handler = true;
              goto pushed;
          }
          if (!push(v)) player.abortFlag = true;
        }
      pushed:
        if (handler) {
          sync();
          DecodedAction& a = cx.action;
          a.code = code;
          a.offset = pc;
          a.next = next;
          a.truncated = false;
          a.operands = p + i;
          a.operandLength = n - i;
          cx.next = next;
          OpPushHandler(cx);
          reload();
        }
        pc = next;
        if (--actionsLeft == 0) goto timeCheck;
        if (player.abortFlag) goto aborted;
        continue;
      }
      case kOpCopyToRegister: {
        pc = next;
        if (n < 1 || operands[0] >= regCount) break;  // nothing stored; an OpDrop behind runs
        uint32_t index = operands[0];
        bool dropped = next < length && block[next] == kOpDrop;
        ScriptValue top = sp != base ? sp[-1] : ScriptValue::Undefined();
        if (top.Tag() != kTagObject && regs[index].Tag() != kTagObject) {
          // No count to move: a plain store (through the barrier into a
          // function's collected array).
          if (regGc != nullptr) GcBarrier(regGc, regs, top.word);
          regs[index] = top;
          if (dropped && sp != base) (--sp)->SetUndefined();
        } else {
          sync();
          if (dropped) {
            top = stack.Pop();
            cx.registers.Write(index, top);
            top.ReleaseRef();
          } else {
            cx.registers.Write(index, top);
          }
          reload();
        }
        // The consumed OpDrop: execution continues behind it.
        if (dropped) pc = next + 1;
        break;
      }
      case kOpDrop:
        pc = next;
        if (sp != base) {
          ScriptValue top = *--sp;
          sp->SetUndefined();
          if (top.Tag() == kTagObject) {
            sync();
            top.ReleaseRef();
          }
        }
        break;
      case kOpJump:
        if (n < 2 || !branch(operands, next)) {
          pc = next;
          endBlock = true;
        }
        break;
      case kOpJumpIf: {
        if (n < 2) {
          pc = next;  // a cut branch keeps its condition and ends the block
          endBlock = true;
          break;
        }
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
        pc = next;
        if (taken && !branch(operands, next)) endBlock = true;
        break;
      }
      case kOpAdd:
      case kOpNumAdd:
      case kOpNumSubtract:
      case kOpNumMultiply:
      case kOpModulo:
      case kOpNumDivide: {
        if (sp - base < 2) goto leave;
        ScriptValue a = sp[-1];
        ScriptValue b = sp[-2];
        if (((a.word | b.word) & 7) == kTagInt && code != kOpNumDivide) {
          int64_t x = RawInt(a);
          int64_t y = RawInt(b);
          int64_t r;
          if (code == kOpNumSubtract) {
            r = y - x;
          } else if (code == kOpNumMultiply) {
            r = y * x;  // exact: two 29-bit factors
          } else if (code == kOpModulo) {
            if (x == 0) goto leave;  // NaN
            r = y % x;               // the dividend's sign, as fmod gives
          } else {
            r = y + x;
          }
          replaceTwo(ScriptValue::FitsInline(r) ? ScriptValue::InlineInt(static_cast<int32_t>(r))
                                                : boxed(static_cast<double>(r)));
        } else if (BothNumbers(a, b)) {
          double x = RawNumber(a);
          double y = RawNumber(b);
          double r;
          if (code == kOpNumSubtract) {
            r = y - x;
          } else if (code == kOpNumMultiply) {
            r = y * x;
          } else if (code == kOpModulo) {
            r = SafeFmod(y, x);
          } else if (code == kOpNumDivide) {
            if (x == 0 && player.oldMovieMode) goto leave;  // "#ERROR#"
            r = y / x;
          } else {
            r = y + x;
          }
          replaceTwo(numberWord(r));
        } else {
          goto leave;
        }
        pc = next;
        break;
      }
      case kOpIncrement:
      case kOpDecrement: {
        if (sp == base) goto leave;
        ScriptValue v = sp[-1];
        int delta = code == kOpIncrement ? 1 : -1;
        if (v.Tag() == kTagInt) {
          int64_t r = RawInt(v) + delta;
          sp[-1] = ScriptValue::FitsInline(r) ? ScriptValue::InlineInt(static_cast<int32_t>(r))
                                              : boxed(static_cast<double>(r));
        } else if (v.Tag() == kTagDouble) {
          sp[-1] = boxed(RawNumber(v) + delta);  // a double stays a double
        } else {
          goto leave;
        }
        pc = next;
        break;
      }
      case kOpNumEquals:
      case kOpNumLess:
      case kOpLess:
      case kOpGreater:
      case kOpEquals:
      case kOpIdentical: {
        if (sp - base < 2) goto leave;
        ScriptValue a = sp[-1];
        ScriptValue b = sp[-2];
        int result;
        if (((a.word | b.word) & 7) == kTagInt) {
          int64_t x = RawInt(a);
          int64_t y = RawInt(b);
          result = code == kOpGreater ? (x < y) : (code == kOpNumLess || code == kOpLess) ? (y < x) : (x == y);
        } else if (BothNumbers(a, b)) {
          double x = RawNumber(a);
          double y = RawNumber(b);
          // An ordering with NaN is undefined for the generic comparisons:
          // pushed, never fused (the handler's road).
          if ((code == kOpLess || code == kOpGreater) && (std::isnan(x) || std::isnan(y))) goto leave;
          result = code == kOpGreater ? (x < y) : (code == kOpNumLess || code == kOpLess) ? (y < x) : (x == y);
        } else {
          goto leave;
        }
        sp -= 2;  // numbers hold no counted reference
        sp[0].SetUndefined();
        sp[1].SetUndefined();
        // A following OpLogicalNot (or two) and OpJumpIf take the result
        // without a push; the consumed records are not counted.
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
            pc = jumpNext;
            if (result && !branch(block + at + 3, jumpNext)) endBlock = true;
            break;
          }
        }
        pc = at;
        if (!push(ScriptValue::Bool(result != 0))) player.abortFlag = true;
        if (--actionsLeft == 0) goto timeCheck;
        if (player.abortFlag) goto aborted;
        continue;
      }
      default:
        goto leave;
    }
    if (--actionsLeft == 0) goto timeCheck;
    if (endBlock) goto finished;
    continue;
  timeCheck:
    // The counter wrapped with the action just run.
    sync();
    state.actionCounter = 0;
    actionsLeft = 0x10000u;
    CheckTimeLimit(player, state);
    if (player.abortFlag) goto aborted;
    if (endBlock) goto finished;
  }
  goto leave;
aborted:
  how = StretchEnd::kAborted;
  goto leave;
finished:
  cx.exit = ActionExit::kEndBlock;
  how = StretchEnd::kFinished;
leave:
  sync();
  state.actionCounter = static_cast<uint16_t>(0x10000u - actionsLeft);
  cx.next = pc;
  return how;
}

}  // namespace vxm
