/*
 * Joins a URL and its variables with "?" into one address and passes it to the desktop's opener,
 * returning 1 on success.
 */
#include "host/win/services/browser_launch.h"

#include <string>

#include "platform/system/url_opener.h"

namespace vxm {

int OpenUrlInWebBrowser(const char* url, const char* variables) {
  if (url == nullptr || url[0] == '\0') return 0;
  std::string full = url;
  if (variables != nullptr && variables[0] != '\0') full += std::string("?") + variables;
  return OpenUrlWithDesktop(full) ? 1 : 0;
}

int OpenUrlInWebBrowser(const char* url, const uint8_t* variables, int32_t length) {
  std::string text;
  // Copying stops at the length or the first zero byte; null data adds no query.
  for (int32_t i = 0; variables != nullptr && i < length && variables[i] != 0; ++i) text.push_back(char(variables[i]));
  return OpenUrlInWebBrowser(url, text.c_str());
}

}  // namespace vxm
