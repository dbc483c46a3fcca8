// What the player calls of text fields (defined by the text library): the
// field of a newly placed edit-text object, its detachment when the object
// is torn down, and its bounds (auto-size applied).
#pragma once

#include "core/geometry.h"

namespace vxm {

class DisplayObject;

// Makes the field of an edit-text display object; null when memory runs out.
void* NewEditTextForObject(DisplayObject* object);
// The display object is going away: the field forgets it.
void DetachEditTextObject(void* field);
// The field's bounds for its display object.
SRect EditTextObjectBounds(void* field);

}  // namespace vxm
