#include "player/interpreter/name_arithmetic.h"

#include "core/bytecode/action_codes.h"
#include "core/bytecode/constant_pool.h"
#include "core/script/plain_store.h"
#include "core/script/script_string.h"
#include "player/actions/variable_actions.h"
#include "player/interpreter/action_context.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/scope_lookup_cache.h"
#include "player/interpreter/stretch_code.h"
#include "player/interpreter/stretch_names.h"
#include "player/player.h"

namespace vxm {

namespace {

// A pool name that a read and a write by name take as a plain variable: an
// interned name neither beginning with '_' (the clip properties, _parent and
// the level names have roads of their own) nor a handler's.
bool PlainVariableName(ScriptValue name) { return name.Tag() == kTagName && IsPlainStoreName(name.String()); }

// The number the kept answer of a plain pool name holds, else a non-number.
ScriptValue KeptNumber(Player& player, TimelineThread* target, ScriptValue name, const ScopeAnswer** answer) {
  *answer = PlainVariableName(name) ? ProbeScopeAnswer(player, target, name) : nullptr;
  return *answer != nullptr ? (*answer)->entry->value : ScriptValue::Undefined();
}

bool IsNumberWord(ScriptValue v) { return v.Tag() <= kTagDouble; }

double NumberOfWord(ScriptValue v) {
  return v.Tag() == kTagInt ? static_cast<double>(v.IntValue()) : *static_cast<const double*>(v.GetPointer());
}

// What OpAdd, OpNumAdd, OpNumSubtract and OpNumMultiply give for two numbers
// (y below, x on top), stored as the stretch stores it: two integers give an
// integer while it fits, else a boxed double; otherwise the number's word.
ScriptValue Arithmetic(GarbageCollector* gc, uint8_t code, ScriptValue y, ScriptValue x) {
  if (((y.word | x.word) & 7) == kTagInt) {
    int64_t a = y.IntValue();
    int64_t b = x.IntValue();
    int64_t r = code == kOpNumSubtract ? a - b : code == kOpNumMultiply ? a * b : a + b;
    return ScriptValue::FitsInline(r) ? ScriptValue::InlineInt(static_cast<int32_t>(r))
                                      : BoxNumber(gc, static_cast<double>(r));
  }
  double a = NumberOfWord(y);
  double b = NumberOfWord(x);
  return NumberValueOf(gc, code == kOpNumSubtract ? a - b : code == kOpNumMultiply ? a * b : a + b);
}

// OpIncrement and OpDecrement: an integer stays one while it fits, a double
// stays a double.
ScriptValue Step(GarbageCollector* gc, uint8_t code, ScriptValue v) {
  int delta = code == kOpIncrement ? 1 : -1;
  if (v.Tag() == kTagInt) {
    int64_t r = int64_t{v.IntValue()} + delta;
    return ScriptValue::FitsInline(r) ? ScriptValue::InlineInt(static_cast<int32_t>(r))
                                      : BoxNumber(gc, static_cast<double>(r));
  }
  return BoxNumber(gc, NumberOfWord(v) + delta);
}

// The target the running instruction reads variables on, when its kept
// answers may serve it (the running context is the top one); else null.
inline TimelineThread* KeptReadTarget(ActionContext& cx) {
  ScriptContext* running = cx.context;
  if (running != cx.player.displayList().contextTop) return nullptr;
  return running->setTargetFlag ? running->setTarget : cx.record->target;
}

// The same for writes: frame code writes the variables of a target it may
// reach only.
TimelineThread* KeptAnswerTarget(ActionContext& cx) {
  TimelineThread* target = KeptReadTarget(cx);
  if (target == nullptr) return nullptr;
  if (!IsLocalContext(cx.context) && target->scriptObject != nullptr &&
      !MayReach(cx.player, target->scriptObject, 1)) {
    return nullptr;
  }
  return target;
}

// Whether a plain write into entry of holder stores only (an array's length
// follows what is written into it).
bool StoresOnly(Player& player, ScriptObject* holder, const PropEntry* entry) {
  return holder->classCode() != kClassArray && !entry->value.IsCell() && MayReach(player, holder, 1);
}

}  // namespace

bool ReadKeptVariable(ActionContext& cx, uintptr_t nameWord, uintptr_t* valueWord) {
  ScriptValue name = ScriptValue::FromWord(nameWord);
  // _parent has a road of its own in the read handler; every other name
  // goes to the kept answers first there too.
  if (nameWord == cx.player.wellKnownName(Player::kNameParent).word) return false;
  TimelineThread* target = KeptReadTarget(cx);
  if (target == nullptr) return false;
  const ScopeAnswer* kept = ProbeScopeAnswer(cx.player, target, name);
  if (kept == nullptr || kept->entry->value.IsCell()) return false;
  cx.target = target;
  cx.state.currentTarget = target;
  *valueWord = kept->entry->value.word;
  return true;
}

bool WriteKeptVariable(ActionContext& cx, uintptr_t nameWord, uintptr_t valueWord) {
  ScriptValue name = ScriptValue::FromWord(nameWord);
  if (!PlainVariableName(name)) return false;
  TimelineThread* target = KeptAnswerTarget(cx);
  if (target == nullptr) return false;
  Player& player = cx.player;
  const ScopeAnswer* kept = ProbeScopeAnswer(player, target, name);
  if (kept == nullptr || !StoresOnly(player, kept->holder, kept->entry)) return false;
  cx.target = target;
  cx.state.currentTarget = target;
  StorePlainEntryValue(player.collector(), kept->holder, kept->entry, ScriptValue::FromWord(valueWord));
  return true;
}

bool RunNameArithmetic(ActionContext& cx, StretchCode& code, const StretchOp* fused) {
  Player& player = cx.player;
  TimelineThread* target = KeptAnswerTarget(cx);
  if (target == nullptr) return false;
  // [push x, x][read][push y][read][op][write], [push x, x][read][push n or
  // register][op][write] or [push x, x][read][step][write].
  const uint32_t ops = fused->target;
  ScriptValue name = PushedName(cx, code, fused[1]);
  if (name.Tag() != kTagName) return false;
  const ScopeAnswer* kept = nullptr;
  ScriptValue x = KeptNumber(player, target, name, &kept);
  if (kept == nullptr || !IsNumberWord(x)) return false;
  ScriptValue operand = ScriptValue::Undefined();
  if (ops == 7) {
    const ScopeAnswer* other = nullptr;
    ScriptValue otherName = PushedName(cx, code, fused[4]);
    if (otherName.Tag() != kTagName) return false;
    operand = KeptNumber(player, target, otherName, &other);
    if (other == nullptr || !IsNumberWord(operand)) return false;
  } else if (ops == 6 && fused[4].kind == kStretchPushRegister) {
    // A named cell in a register is pushed as its value.
    operand = cx.registers.Read(fused[4].a).LookThrough();
    if (!IsNumberWord(operand)) return false;
  } else if (ops == 6) {
    operand = ScriptValue::FromWord(fused[4].word);
  }
  ScriptObject* holder = kept->holder;
  PropEntry* entry = kept->entry;
  if (!StoresOnly(player, holder, entry)) return false;
  const uint64_t epoch = kept->epoch;
  GarbageCollector* gc = player.collector();
  ScriptValue result = ops == 5 ? Step(gc, fused[4].a, x) : Arithmetic(gc, fused[ops - 1].a, x, operand);
  // A collection that boxing ran may have moved the epoch: the general road
  // then decides (the box is garbage).
  if (epoch != NameLookupEpoch()) return false;
  cx.target = target;
  cx.state.currentTarget = target;
  StorePlainEntryValue(gc, holder, entry, result);
  return true;
}

}  // namespace vxm
