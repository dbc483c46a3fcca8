// The settings dialog movie: a 215 x 138 pixel panel that asks the user one
// question (more local storage, camera and microphone access, reading
// across domains) or shows the local storage settings. It reads the
// question from its "inputState" and answers through "AlertResponse".
#pragma once

#include "tools/lib/movie_bytes.h"

namespace vxm::tools {

// The movie file (version 6); empty when its scripts cannot be assembled.
Bytes BuildSettingsDialogMovie();

}  // namespace vxm::tools
