/*
 * Links script classes through their prototypes, tests casts, and pushes type names, random
 * numbers and elapsed time. Handlers take operands through PoppedValue, top of the stack first, so
 * the order of those declarations is the operand order and must not be changed. Inheriting gives
 * the subclass a fresh prototype, while declaring interfaces writes to the prototype present at
 * that moment; interfaces declared before inheriting therefore stay behind on the replaced object.
 */
#include "player/actions/object_model_actions.h"

#include <cmath>

#include "core/script/conversions.h"
#include "player/interpreter/action_context.h"
#include "player/actions/instance_of.h"
#include "player/interpreter/popped_value.h"
#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/base/random.h"
#include "core/script/value_stack.h"
#include "platform/system/clock.h"
#include "player/actions/arithmetic_actions.h"
#include "player/player.h"

namespace vxm {

namespace {

// A script-controlled count: negative stays negative (-1), anything else is
// clamped to the values the operand stack holds (missing ones would read
// undefined) so that loops and allocations stay bounded.
int64_t CountOperand(ActionContext& cx, ScriptValue v, uint32_t perItem) {
  double d = ToNumber(cx.player, v);
  if (std::isnan(d)) return 0;
  // A fraction above -1 truncates to 0, so -0.5 gives 0 while -3 gives -1.
  if (d < 0) return d <= -1 ? -1 : 0;
  uint32_t available = cx.stack.count() / perItem;
  // With 3 values left and perItem 1, a count of 5 becomes 3 and 2.7 becomes 2.
  return d >= available ? available : static_cast<int64_t>(d);
}

// The object's own "prototype" member, or undefined.
ScriptValue OwnPrototype(Player& player, ScriptObject* object) {
  PropEntry* entry = object->FindSlotForVersion(player, player.wellKnownName(Player::kNamePrototype));
  return entry != nullptr ? entry->value.LookThrough() : ScriptValue::Undefined();
}

}  // namespace

void OpInheritHandler(ActionContext& cx) {
  PoppedValue superValue(cx.stack);
  PoppedValue subValue(cx.stack);
  ScriptObject* superclass = ToObject(cx.player, *superValue);
  ScriptObject* subclass = ToObject(cx.player, *subValue);
  // Both operands are already popped here, so giving up leaves the stack as deep as a successful
  // run does.
  if (superclass == nullptr || subclass == nullptr) return;
  ScriptObject* prototype = NewScriptObject(cx.player, 4);
  if (prototype == nullptr) return;
  ScriptValue superPrototype = OwnPrototype(cx.player, superclass);
  // OwnPrototype answers undefined both for a missing member and for one holding undefined. The
  // second lookup tells them apart: only a missing member leaves the new object's proto untouched.
  if (superclass->FindSlotForVersion(cx.player, cx.player.wellKnownName(Player::kNamePrototype)) != nullptr) {
    prototype->SetProto(cx.player, superPrototype, 0);
  }
  ScriptValue superRef;
  superRef.SetObject(cx.player, superclass);
  prototype->PutProperty(cx.player, cx.player.wellKnownName(Player::kNameConstructorHidden), superRef,
                         kAttrDontEnum | kAttrHiddenBelow6);
  ScriptValue protoRef;
  protoRef.SetObject(cx.player, prototype);
  // Nothing is copied from an earlier prototype object, so members a script put there are not on
  // the new one.
  subclass->PutProperty(cx.player, cx.player.wellKnownName(Player::kNamePrototype), protoRef,
                        kAttrDontEnum | kAttrDontDelete);
}

void OpDeclareInterfacesHandler(ActionContext& cx) {
  PoppedValue ctorValue(cx.stack);
  PoppedValue countValue(cx.stack);
  ScriptValue countPlain = *countValue;
  int64_t n = CountOperand(cx, countPlain, 1);
  if (n <= 0) return;
  ScriptObject* ctor = ToObject(cx.player, *ctorValue);
  ScriptValue prototypeValue = ctor != nullptr ? OwnPrototype(cx.player, ctor) : ScriptValue::Undefined();
  ScriptObject* prototype = prototypeValue.IsObject() ? prototypeValue.Object() : nullptr;
  // Interfaces are set once: a prototype that already has some keeps them.
  bool keep = prototype != nullptr && prototype->GetInterfaceCount() == 0;
  auto* faces = keep ? static_cast<ScriptValue*>(MemAlloc(static_cast<size_t>(n) * sizeof(ScriptValue))) : nullptr;
  // The loop runs even when nothing is stored, because the n interface operands must leave the
  // stack in any case.
  for (int64_t i = 0; i < n; ++i) {
    PoppedValue face(cx.stack);
    if (faces == nullptr) continue;
    ScriptObject* faceObject = ToObject(cx.player, *face);
    faces[i] = faceObject != nullptr ? OwnPrototype(cx.player, faceObject) : ScriptValue::Undefined();
  }
  if (faces != nullptr) {
    prototype->SetInterfaces(faces, static_cast<uint32_t>(n));
    MemFree(faces);
  }
}

void OpCastToHandler(ActionContext& cx) {
  PoppedValue object(cx.stack);
  PoppedValue klass(cx.stack);
  PushResult(cx.player, cx.stack, IsInstanceOf(cx.player, *object, *klass) ? *object : ScriptValue::Null());
}

void OpRandomHandler(ActionContext& cx) {
  DoRandom(cx.player, cx.stack, &cx.player.globals()->random);
}

void OpElapsedTimeHandler(ActionContext& cx) {
  DoElapsedTime(cx.player, cx.stack, timeGetTime(), static_cast<uint32_t>(cx.player.startTime));
}

void OpTypeNameHandler(ActionContext& cx) {
  PoppedValue value(cx.stack);
  PushResult(cx.player, cx.stack, TypeOf(cx.player, *value));
}

}  // namespace vxm
