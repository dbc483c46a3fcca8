#include "player/input/edit_text_hooks.h"

#include "player/display/display_object.h"
#include "text/fields/edit_text.h"
#include "text/player_text_calls.h"

namespace vxm {

void* text_impl::NewEditTextForObject(DisplayObject* object) {
  EditText* field = EditText::NewPlaced(object);
  if (field == nullptr) return nullptr;
  // Attached first: the first synchronisation may give the field the focus,
  // which needs the object's bounds.
  if (object != nullptr) object->SetEditText(field);
  field->SyncFromVariable();
  return field;
}

void text_impl::DetachEditTextObject(void* field) {
  auto* text = static_cast<EditText*>(field);
  if (text != nullptr) text->DetachObject();
}

SRect text_impl::EditTextObjectBounds(void* field) { return static_cast<EditText*>(field)->GetBounds(); }

}  // namespace vxm
