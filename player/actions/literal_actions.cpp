/*
 * Builds arrays and objects from values lying on the operand stack. Both handlers pop a count,
 * bound it with LiteralCount, create the object, move the items in while popping them, and push
 * the result. A counted reference holds the new object during that work and is released once the
 * result is pushed.
 */
#include "player/actions/literal_actions.h"

#include <cmath>

#include "core/script/conversions.h"
#include "player/interpreter/action_context.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/popped_value.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/player.h"

namespace vxm {

namespace {

// A literal's count: -1 when negative, else at most the number of items
// (of perItem values each) that the operand stack holds.
int64_t LiteralCount(ActionContext& cx, ScriptValue v, uint32_t perItem) {
  double d = ToNumber(cx.player, v);
  if (std::isnan(d)) return 0;
  d = std::trunc(d);
  if (d < 0) return -1;
  // Bounding by whole items keeps pairs intact: with 7 values left and perItem 2, a count of 10 or
  // infinity gives 3. A count of -0.5 has been truncated to zero by now and makes an empty
  // literal.
  uint32_t available = cx.stack.count() / perItem;
  return d >= available ? available : static_cast<int64_t>(d);
}

}  // namespace

void OpMakeArrayHandler(ActionContext& cx) {
  PoppedValue count(cx.stack);
  int64_t n = LiteralCount(cx, *count, 1);
  if (n < 0) return PushResult(cx.player, cx.stack, ScriptValue::Undefined());
  ScriptObject* made = NewArrayObject(cx.player, static_cast<uint32_t>(n));
  ScriptValue array;
  array.SetObject(cx.player, made);
  if (made == nullptr || !array.IsObject()) {
    // The items go even though no array was made, so undefined lands where the array would have
    // been.
    cx.stack.Truncate(cx.stack.count() - static_cast<uint32_t>(n));
    return PushResult(cx.player, cx.stack, ScriptValue::Undefined());
  }
  array.AddRef();  // counted while the elements go in
  ScriptObject* object = array.Object();
  for (int64_t i = 0; i < n; ++i) {
    // The value on top of the stack becomes element 0.
    PoppedValue element(cx.stack);
    object->SetElementByIndex(cx.player, static_cast<int32_t>(i), *element);
  }
  PushResult(cx.player, cx.stack, array);
  array.Release();
}

void OpMakeObjectHandler(ActionContext& cx) {
  PoppedValue count(cx.stack);
  int64_t n = LiteralCount(cx, *count, 2);
  if (n < 0) return PushResult(cx.player, cx.stack, ScriptValue::Undefined());
  ScriptObject* object = NewScriptObject(cx.player, static_cast<uint32_t>(n) + 2);
  if (object == nullptr) {
    cx.stack.Truncate(cx.stack.count() - static_cast<uint32_t>(2 * n));
    return PushResult(cx.player, cx.stack, ScriptValue::Undefined());
  }
  cx.player.SetObjectClassByName(object, "Object", false);
  ScriptValue holder;
  holder.SetObject(cx.player, object);
  holder.AddRef();
  for (int64_t i = 0; i < n; ++i) {
    // Each pair has its value on top and its name below.
    PoppedValue value(cx.stack);
    PoppedValue name(cx.stack);
    object->PutProperty(cx.player, ValueToName(cx.player, *name), *value, 0);
  }
  PushResult(cx.player, cx.stack, holder);
  holder.Release();
}

}  // namespace vxm
