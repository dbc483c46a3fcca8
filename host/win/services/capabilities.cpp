// The platform part of the capabilities: the primary screen's size, the
// system name, the language for a movie version and the input method.
#include "host/win/desktop/platform_info.h"
#include "host/win/services/win_player.h"
#include "platform/window/input_method.h"
#include "platform/window/screen_size.h"
#include "player/capabilities.h"

namespace vxm {

void WinPlayer::GetPlatformCapabilities(int movieVersion, PlatformCapabilities* out) {
  GetPrimaryScreenSize(&out->screenWidth, &out->screenHeight);
  out->os = GetOsName();
  out->language = GetLanguageCode(movieVersion);
  out->hasIme = InputMethodRunning();
}

}  // namespace vxm
