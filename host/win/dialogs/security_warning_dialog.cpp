/*
 * Composes the warning from a host string and two shortened names, shows it, and translates the
 * pressed button into a WarningAnswer. The text is built separately from the box, so it can be had
 * with any measurer and without showing anything.
 */
#include "host/win/dialogs/security_warning_dialog.h"

#include "host/win/desktop/host_strings.h"
#include "host/win/desktop/text_measurer.h"
#include "host/win/desktop/text_shortening.h"
#include "platform/window/message_box.h"

namespace vxm {

std::string SecurityWarningText(TextMeasurer& measurer, const std::string& moviePath, const std::string& other,
                                bool otherIsUrl) {
  // A std::string must not be built from a null pointer, so a missing explanation becomes empty
  // text.
  const char* explanation = HostString(kStringWarningText);
  std::string text = explanation != nullptr ? explanation : "";
  text += "\n\n";
  text += ShortenText(measurer, moviePath, '/', kWarningNameWidth, kShortenKeepLast);
  text += "\n";
  text += otherIsUrl ? ShortenText(measurer, other, '/', kWarningNameWidth, kShortenKeepLast)
                     : ShortenText(measurer, other, '.', kWarningNameWidth, kShortenKeepEnd);
  return text;
}

int RunSecurityWarning(const std::string& moviePath, const std::string& other, bool otherIsUrl) {
  DeviceFontMeasurer measurer;
  const std::string text = SecurityWarningText(measurer, moviePath, other, otherIsUrl);
  const char* const buttons[] = {"OK", HostString(kStringWarningSettings)};
  const int chosen = ShowButtonBox(HostString(kStringWarningTitle), text.c_str(), buttons, 2, 0, 0);
  // Index 1 is the second entry of buttons, Settings; every other result counts as OK.
  return chosen == 1 ? kWarningSettings : kWarningOk;
}

}  // namespace vxm
