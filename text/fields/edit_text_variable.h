// What a clip rename asks of the text fields below it.
#pragma once

namespace vxm {

class DisplayObject;

// Every text field among the object's descendants resolves its variable
// path again against its clip and registers the binding anew.
void RebindTextVariables(DisplayObject* object);

}  // namespace vxm
