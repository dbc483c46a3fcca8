// The deferred updates of text fields bound to variables: scripts mark the
// variables they write, and after a run (and once per frame) the fields show
// the new values.
#include "core/conversions.h"
#include "core/mem_alloc.h"
#include "core/name_map.h"
#include "core/script_string.h"
#include "player/player.h"

namespace vxm {

void Player::UpdateBoundTextFields() {
  NameMap* changed = changedVariables();
  if (boundFieldUpdateDepth != 0 || changed == nullptr) return;
  ++boundFieldUpdateDepth;
  uint32_t position = 0;
  ScriptString* name = nullptr;
  ScriptValue value = ScriptValue::Undefined();
  while (changed->Next(&position, &name, &value)) UpdateBoundTextField(ScriptValue::Name(name), value);
  changed->Clear();
  --boundFieldUpdateDepth;
}

void Player::UpdateBoundTextField(ScriptValue name, ScriptValue value) {
  if (!name.IsName() || name.String() == nullptr) return;
  char* key = name.String()->ToNarrowCopy();
  if (key == nullptr) return;
  BoundTextField* field = textBindings.First(key);
  MemFree(key);
  if (field == nullptr) return;
  // One conversion for the whole chain.
  ScriptString* text = ValueToScriptString(*this, value);
  for (; field != nullptr; field = field->nextBinding) field->ShowVariableText(*this, text);
}

}  // namespace vxm
