#include "player/edit_text_hooks.h"

#include "player/display_object.h"
#include "text/edit_text.h"

namespace vxm {

void* NewEditTextForObject(DisplayObject* object) { return EditText::NewPlaced(object); }

void DetachEditTextObject(void* field) {
  auto* text = static_cast<EditText*>(field);
  if (text != nullptr) text->DetachObject();
}

SRect EditTextObjectBounds(void* field) { return static_cast<EditText*>(field)->GetBounds(); }

}  // namespace vxm
