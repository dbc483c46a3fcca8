// The value-computing opcodes on numbers: arithmetic, bit operations, the
// generic addition, increments, conversions, random numbers and the clock.
// Each pops its operands from the operand stack and pushes one result; the
// version rules are the runtime's running-context switches.
#pragma once

#include <cstdint>

namespace vxm {

class ScriptRuntime;
class ValueStack;
struct RandomState;

// OpNumAdd .. OpNumDivide, OpModulo, OpIncrement, OpDecrement, OpToNumber,
// OpTruncate and the six bit operations; false for any other code.
bool DoNumericAction(ScriptRuntime& rt, ValueStack& stack, uint8_t code);

// OpAdd, OpNumAdd, OpNumSubtract, OpNumMultiply and OpModulo of two integer
// words, OpIncrement and OpDecrement of one: the exact result, as the full
// operations give it. False (nothing done) for other operands or codes.
bool DoIntegerArithmetic(ScriptRuntime& rt, ValueStack& stack, uint8_t code);

// OpAdd. True when it produced a string longer than 65535 units (the caller
// then lets the time-limit check run after the next action).
bool DoGenericAdd(ScriptRuntime& rt, ValueStack& stack);

// OpRandom on the shared generator.
void DoRandom(ScriptRuntime& rt, ValueStack& stack, RandomState* generator);

// OpElapsedTime: milliseconds since the player's start, both read unsigned.
void DoElapsedTime(ScriptRuntime& rt, ValueStack& stack, uint32_t now, uint32_t start);

// Strings longer than this make OpAdd ask for the time-limit check.
constexpr uint32_t kLongConcatUnits = 65535;

}  // namespace vxm
