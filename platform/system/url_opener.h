// Handing a URL to the desktop's opener (xdg-open), which starts the
// user's browser or mail program. Only http, https and mailto URLs without
// control characters go; the URL is the opener's one argument,
// started without a shell.
#pragma once

#include <string>

namespace vxm {

// Whether the URL may be handed over.
bool IsOpenableUrl(const std::string& url);
// True when the opener was started with the URL.
bool OpenUrlWithDesktop(const std::string& url);
// The opener program, a name on PATH or a path (tests set their own;
// empty restores xdg-open).
void SetUrlOpenerProgram(const std::string& program);

}  // namespace vxm
