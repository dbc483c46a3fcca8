// The focus search of Selection.setFocus in movies below version 6.
#pragma once

namespace vxm {

class DisplayObject;

// The first button of the subtree in pre-order (the object itself when it is
// one, else each child's subtree before its next sibling); null when none.
DisplayObject* FindFirstButton(DisplayObject* root);

}  // namespace vxm
