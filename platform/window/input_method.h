// The desktop's input method as the player can see it: whether one is
// running for this session (an IBus, Fcitx or X input method named in the
// environment). Its compositions reach the window as text-editing events;
// the player never types for it and cannot switch its modes.
#pragma once

namespace vxm {

// True when the session names an input method other than "none".
bool InputMethodRunning();

}  // namespace vxm
