/*
 * Decides from environment variables alone whether an input method is in use.
 */
#include "platform/window/input_method.h"

#include <cstdlib>
#include <cstring>

namespace vxm {
namespace {

// Unset, empty, "none" and "xim" do not count as naming one.
bool Names(const char* variable) {
  const char* value = getenv(variable);
  return value != nullptr && value[0] != '\0' && strcmp(value, "none") != 0 && strcmp(value, "xim") != 0;
}

}  // namespace

bool InputMethodRunning() {
  // XMODIFIERS is "@im=NAME".
  const char* modifiers = getenv("XMODIFIERS");
  if (modifiers != nullptr) {
    const char* name = strstr(modifiers, "@im=");
    // "@im=ibus" counts; an empty name or "none" leaves the decision to the module variables
    // below.
    if (name != nullptr && name[4] != '\0' && strncmp(name + 4, "none", 4) != 0) return true;
  }
  return Names("GTK_IM_MODULE") || Names("QT_IM_MODULE") || Names("SDL_IM_MODULE");
}

}  // namespace vxm
