// The deferred updates of text fields bound to variables: scripts mark the
// variables they write, and after a run (and once per frame) the fields show
// the new values. The focused field's drag auto-scroll runs here too.
#include "core/script/conversions.h"
#include "core/base/cstring_utils.h"
#include "core/script/rare_fields.h"
#include "core/script/script_object.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_map.h"
#include "core/script/script_string.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/input/text_field_input.h"

namespace vxm {

void Player::UpdateBoundTextFields() {
  if (boundFieldUpdateDepth != 0) return;
  ++boundFieldUpdateDepth;
  if (NameMap* changed = changedVariables()) {
    uint32_t position = 0;
    ScriptString* name = nullptr;
    ScriptValue value = ScriptValue::Undefined();
    while (changed->Next(&position, &name, &value)) UpdateBoundTextField(ScriptValue::Name(name), value);
    changed->Clear();
  }
  // The focused field scrolls while a drag selection is held outside it.
  if (TextFieldDragAutoScroll(TextFieldOf(input.textFocus))) input.textFocus->Invalidate();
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

void Player::NoteBoundVariableWrite(ScriptValue path, ScriptValue value) {
  NameMap* changed = changedVariables();
  if (changed == nullptr || !path.IsName() || path.String() == nullptr) return;
  changed->Insert(path.String(), value.LookThrough(), caseSensitive());
}

void Player::ClearBoundTextFields(ScriptValue path) {
  if (!path.IsName() || path.String() == nullptr) return;
  // A value written before the delete is not shown any more.
  if (NameMap* changed = changedVariables()) changed->Remove(path.String(), caseSensitive());
  char* key = path.String()->ToNarrowCopy();
  if (key == nullptr) return;
  BoundTextField* field = textBindings.First(key);
  MemFree(key);
  for (; field != nullptr; field = field->nextBinding) field->ShowVariableText(*this, emptyString());
}

void Player::FlushPendingTextVariable(const char* name) {
  NameMap* changed = changedVariables();
  if (name == nullptr || changed == nullptr || changed->count() == 0) return;
  ScriptValue key = InternCString(name);
  if (!key.IsName()) return;
  ScriptValue edit = ScriptValue::Undefined();
  if (!changed->Find(key.String(), &edit, caseSensitive())) return;
  changed->Remove(key.String(), caseSensitive());
  UpdateBoundTextField(key, edit);
}

namespace {

// The first field bound to the variable whose name the object carries;
// *key is its MemAlloc text (the caller frees it).
BoundTextField* FieldOfVariable(Player& player, ScriptObject* wrapper, char** key) {
  *key = nullptr;
  ScriptValue variable = wrapper != nullptr ? wrapper->rare().variableName : ScriptValue::Undefined();
  if (!variable.IsName() || variable.String() == nullptr) return nullptr;
  *key = variable.String()->ToNarrowCopy();
  return *key != nullptr ? player.textBindings.First(*key) : nullptr;
}

bool NameIs(Player& player, ScriptValue name, const char* text) {
  name = name.LookThrough();
  if (!name.IsStringOrName()) return false;
  char* narrow = name.String()->ToNarrowCopy();
  bool same = StrEqualMaybeNoCase(narrow != nullptr ? narrow : "", text, player.caseSensitive());
  MemFree(narrow);
  return same;
}

}  // namespace

int Player::TextVariableMember(ScriptObject* wrapper, ScriptValue name, bool access, ScriptValue* out) {
  bool scroll = NameIs(*this, name, "scroll");
  if (!scroll && !NameIs(*this, name, "maxscroll")) return -1;
  if (!access) {
    *out = ScriptValue::Undefined();
    return 0;
  }
  char* key = nullptr;
  BoundTextField* field = FieldOfVariable(*this, wrapper, &key);
  if (field != nullptr) FlushPendingTextVariable(key);
  MemFree(key);
  if (field == nullptr) return -1;
  out->SetInt(*this, (scroll ? field->ScrollLine() : field->MaxScrollLine()) + 1);
  return 1;
}

bool Player::ScrollTextVariable(ScriptObject* wrapper, ScriptValue name, ScriptValue value) {
  if (!NameIs(*this, name, "scroll")) return false;
  char* key = nullptr;
  BoundTextField* field = FieldOfVariable(*this, wrapper, &key);
  if (field != nullptr) FlushPendingTextVariable(key);
  MemFree(key);
  if (field == nullptr) return false;
  // The pending edit may have changed the bindings: the first field again.
  field = FieldOfVariable(*this, wrapper, &key);
  MemFree(key);
  if (field == nullptr) return false;
  int32_t line = vxm::ValueToInt32(*this, value);
  field->SetScrollLine(*this, static_cast<int32_t>(static_cast<uint32_t>(line) - 1u));
  return true;
}

}  // namespace vxm
