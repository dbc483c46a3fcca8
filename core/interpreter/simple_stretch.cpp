#include "core/interpreter/simple_stretch.h"

#include "core/action_codes.h"
#include "core/constant_pool.h"
#include "core/conversions.h"
#include "core/interpreter/action_context.h"
#include "core/interpreter/action_table.h"
#include "core/interpreter/interpreter_state.h"
#include "core/value_stack.h"
#include "player/player.h"

namespace vxm {

// Asks the host whether to stop a script that runs past its time limit.
namespace {

class HostStopQuestion : public ScriptStopQuestion {
 public:
  explicit HostStopQuestion(Player& player) : player_(player) {}
  bool AskStopScript() override { return player_.AskYesNo(); }

 private:
  Player& player_;
};

}  // namespace

void CheckTimeLimit(Player& player, InterpreterState& state) {
  HostStopQuestion host(player);
  uint32_t admin = player.globals() != nullptr ? static_cast<uint32_t>(player.globals()->settings.scriptStuckTimeoutMs) : 0;
  state.timeLimit.Check(player.ClockNow(), player.scriptTimeLimitMs, admin, host, &player.abortFlag);
}

namespace {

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

}  // namespace

StretchEnd RunSimpleStretch(ActionContext& cx) {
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
        return StretchEnd::kAborted;
      }
      if (cx.exit == ActionExit::kEndBlock) {
        cx.next = pc;
        return StretchEnd::kFinished;
      }
    }
  }
leave:
  cx.next = pc;
  return StretchEnd::kLeft;
}

}  // namespace vxm
