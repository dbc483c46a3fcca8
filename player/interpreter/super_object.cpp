#include "player/interpreter/super_object.h"

#include "core/script/script_object.h"
#include "core/script/script_value.h"
#include "core/script/script_runtime.h"

namespace vxm {

namespace {

// A new plain object whose super link is inner (a clip's object as its clip
// reference), or null.
ScriptObject* NewSuperObject(ScriptRuntime& rt, ScriptObject* inner) {
  ScriptObject* super = NewScriptObject(rt, 4);
  if (super == nullptr) return nullptr;
  ScriptValue link;
  link.SetObject(rt, inner);
  super->SetSuperLink(link);
  return super;
}

}  // namespace

uint32_t SuperSteps(ScriptRuntime& rt, ScriptObject* thisObject, ScriptObject* holder) {
  if (holder == nullptr) return 0;
  uint32_t steps = 0;
  ScriptObject* p = thisObject;
  while (p != nullptr && p != holder && steps <= kMaxPrototypeSteps) {
    p = p->GetPrototype(rt);
    ++steps;
  }
  return p == holder ? steps : 0;
}

ScriptObject* MakeSuperObject(ScriptRuntime& rt, ScriptObject* thisObject, uint32_t steps) {
  ScriptObject* super = NewSuperObject(rt, thisObject);
  for (uint32_t i = 0; i < steps && super != nullptr; ++i) super = NewSuperObject(rt, super);
  return super;
}

}  // namespace vxm
