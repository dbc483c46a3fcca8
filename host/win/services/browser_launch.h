// Opening a URL of a movie in the user's browser (or mail program).
#pragma once

#include <cstdint>

namespace vxm {

// The full URL, the URL or the URL, "?" and the variables text (may be
// null), goes to the desktop's opener when its scheme is http, https or
// mailto and it holds no control character; 1 when it was handed over.
int OpenUrlInWebBrowser(const char* url, const char* variables);
// The variables text of a request body (at most length bytes, up to a 0).
int OpenUrlInWebBrowser(const char* url, const uint8_t* variables, int32_t length);

}  // namespace vxm
