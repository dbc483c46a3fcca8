// The local-security warning: a local movie and a network party were kept
// apart. It names the movie and the other party (each shortened to the
// box's width) and offers OK and Settings.
#pragma once

#include <string>

namespace vxm {

class TextMeasurer;

// The room for the two names, in pixels of the dialogs' font.
constexpr int kWarningNameWidth = 380;

enum WarningAnswer : int { kWarningOk = 1, kWarningSettings = 2 };

// The box's text: the explanation, the movie path (mode 0 by '/') and the
// other party (a URL or path like the movie, a host name keeping its end).
std::string SecurityWarningText(TextMeasurer& measurer, const std::string& moviePath, const std::string& other,
                                bool otherIsUrl);
// Shows the warning: kWarningSettings for the Settings button, kWarningOk
// for OK, Escape, a closed box or no box at all.
int RunSecurityWarning(const std::string& moviePath, const std::string& other, bool otherIsUrl);

}  // namespace vxm
