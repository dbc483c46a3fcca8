/*
 * Bridges the player to text fields through untyped pointers: a new field takes its variable's
 * text at once, and detaching accepts null.
 */
#include "player/edit_text_hooks.h"

#include "player/display_object.h"
#include "text/edit_text.h"

namespace vxm {

void* NewEditTextForObject(DisplayObject* object) {
  EditText* field = EditText::NewPlaced(object);
  if (field != nullptr) field->SyncFromVariable();
  return field;
}

void DetachEditTextObject(void* field) {
  auto* text = static_cast<EditText*>(field);
  if (text != nullptr) text->DetachObject();
}

SRect EditTextObjectBounds(void* field) { return static_cast<EditText*>(field)->GetBounds(); }

}  // namespace vxm
