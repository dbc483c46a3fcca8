// The one-time local-security warning of a player and the settings page it
// can lead to.
#include <string>

#include "net/file_url_paths.h"
#include "player/security/security_registry.h"
#include "platform/system/time_zone.h"
#include "net/url_string.h"
#include "net/url_variables.h"
#include "player/player.h"

namespace vxm {

namespace {

// The path as this system writes it (the dialog shows it to the user).
bool ToLocalPath(const char* url, std::string* out) {
  // The result is written only on success and after the last use of url, so a caller may pass a
  // string's own text as url and the same string as out.
  UrlString parsed;
  parsed.text.SetText(url);
  parsed.Parse();
  StringBuffer path;
  if (parsed.kind != kUrlFile || !FileUrlToPosixPath(parsed, &path) || path.Data() == nullptr) return false;
  *out = path.Data();
  return true;
}

}  // namespace

void SecurityRegistry::WarnLocalSecurityFor(const SecurityContextRecord* requester, const SecurityContextRecord* target) {
  if (requester == nullptr || target == nullptr) return;
  // A target in any sandbox but the remote one is shown by its full URL; a remote one only by its
  // host.
  const bool local = target->SandboxType() != kSandboxRemote;
  const StringBuffer& other = local ? target->url.text : target->url.SecurityHost();
  WarnLocalSecurity(requester->url.text.Data(), other.Data() != nullptr ? other.Data() : "", local,
                    requester->version, target->version);
}

void SecurityRegistry::WarnLocalSecurity(const char* movieUrl, const char* other, bool otherIsUrl,
                                         int requesterVersion, int targetVersion) {
  // warningState_ is 0 before the warning, 1 while the dialog is up and 2 once the matter is
  // closed. Anything but 0 returns here, which also stops a second warning raised while the first
  // is showing.
  if (warningState_ != 0 || !reportSecurity) return;
  // One side of version 8 or later is enough: versions 7 and 9 warn only with authorPromptEnabled,
  // versions 6 and 7 warn without it.
  if ((requesterVersion >= 8 || targetVersion >= 8) && !authorPromptEnabled) return;
  if (LocalFileDecision() == 2) {
    warningState_ = 2;
    return;
  }
  std::string moviePath = movieUrl != nullptr ? movieUrl : "";
  UrlString movie;
  movie.text.SetText(moviePath.c_str());
  movie.Parse();
  if (movie.kind == kUrlFile) ToLocalPath(moviePath.c_str(), &moviePath);
  std::string otherText = other != nullptr ? other : "";
  // The placeholder is kept literally because escaping would change its angle brackets.
  if (otherText != "<unknown>") {
    std::string path;
    if (otherIsUrl && ToLocalPath(otherText.c_str(), &path)) {
      otherText = path;
    } else {
      otherText = EscapeAllButAlphanumerics(otherText.c_str());
    }
  }
  if (player_ == nullptr) {
    warningState_ = 2;  // no host to show it: noted as done
    return;
  }
  warningState_ = 1;
  // The old flag is restored afterwards, not cleared, so a dialog that was already pending stays
  // marked as such.
  const bool wasPending = player_->platformDialogPending;
  player_->platformDialogPending = true;
  // Both texts travel as integer addresses, so the strings must stay alive and unchanged until the
  // call returns.
  const int answer = player_->RunPlatformDialog(reinterpret_cast<uintptr_t>(moviePath.c_str()),
                                                reinterpret_cast<uintptr_t>(otherText.c_str()), otherIsUrl ? 1 : 0);
  player_->platformDialogPending = wasPending;
  if (answer == 2) OpenLocalSecuritySettings(moviePath.c_str());
  warningState_ = 2;
}

// The path and time are stored before the player is checked, so they are recorded even when no
// page can be opened.
void SecurityRegistry::OpenLocalSecuritySettings(const char* moviePath) {
  globalSettings.SetGlobalSetting("localSecPath", moviePath != nullptr ? moviePath : "");
  globalSettings.SetGlobalNumber("localSecPathTime", GetCurrentTimeMs());
  if (player_ == nullptr) return;
  std::string url = globals_ != nullptr && globals_->settingsPageUrl != nullptr ? globals_->settingsPageUrl : "";
  while (!url.empty() && url.back() == '/') url.pop_back();
  // With uiLanguageCode "en" and the author prompt enabled the page name ends in "_en_author".
  // Trailing slashes were stripped from the base so that exactly one separates the two parts.
  url += "/go/settmgr_locsecy_" + uiLanguageCode + (authorPromptEnabled ? "_author" : "_user");
  player_->OpenUrlInWindow(url.c_str(), "_blank", true);
}

}  // namespace vxm
