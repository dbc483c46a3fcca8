/*
 * Checks a URL against a short list of schemes and passes it to the configured desktop program as
 * a detached process. The program name is shared state, read and written under openerLock.
 */
#include "platform/system/url_opener.h"

#include <mutex>

#include "platform/system/process_spawn.h"

namespace vxm {
namespace {

constexpr const char kDefaultOpener[] = "xdg-open";
constexpr const char* kOpenableSchemes[] = {"http:", "https:", "mailto:"};

std::mutex openerLock;
std::string& OpenerProgram() {
  static std::string program = kDefaultOpener;
  return program;
}

// Only the text is folded to lower case, so the prefix must already be lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsOpenableUrl(const std::string& url) {
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  for (const char* scheme : kOpenableSchemes) {
    // The length test turns away a bare scheme such as "http:" with nothing after it.
    if (StartsWithNoCase(url, scheme) && url.size() > std::char_traits<char>::length(scheme)) return true;
  }
  return false;
}

bool OpenUrlWithDesktop(const std::string& url) {
  if (!IsOpenableUrl(url)) return false;
  std::string program;
  {
    std::lock_guard<std::mutex> hold(openerLock);
    // Copying the name lets the lock go before the process is started.
    program = OpenerProgram();
  }
  return SpawnDetached(program.c_str(), {url});
}

void SetUrlOpenerProgram(const std::string& program) {
  std::lock_guard<std::mutex> hold(openerLock);
  OpenerProgram() = program.empty() ? kDefaultOpener : program;
}

}  // namespace vxm
