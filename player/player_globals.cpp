#include "player/player_globals.h"

#include <cstdlib>
#include <cstring>

namespace vxm {
namespace {

constexpr const char* kSettingsSiteUrl = "http://settings.vexil.invalid/";
constexpr const char* kMakerSiteUrl = "http://www.vexil.invalid/";

char* CopyText(const char* text) {
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

void FreeText(char** text) {
  std::free(*text);
  *text = nullptr;
}

}  // namespace

void AdminSettings::Reset() {
  FreeText(&autoUpdateVersionUrl);
  FreeText(&codeSignRootCert);
  FreeText(&codeSignLogFile);
  FreeText(&productDownloadBaseUrl);
  FreeText(&settingsSubdomain);
  *this = AdminSettings{};
}

PlayerGlobals::~PlayerGlobals() {
  if (referenceCount_ > 0) TearDown();
  referenceCount_ = 0;
}

void PlayerGlobals::Acquire() {
  if (referenceCount_++ == 0) Initialise();
}

void PlayerGlobals::Release() {
  if (referenceCount_ <= 0) return;
  if (--referenceCount_ == 0) TearDown();
}

void PlayerGlobals::Initialise() {
  ++initCount_;
  buttonHeld = 0;
  settingsSiteUrl = CopyText(kSettingsSiteUrl);
  makerSiteUrl = CopyText(kMakerSiteUrl);
  settings.Reset();
  if (localSandbox == nullptr) localSandbox = new LocalSandboxSetting;
  if (!localSandbox->set) {
    localSandbox->value = 1;
    localSandbox->set = 1;
  }
}

void PlayerGlobals::TearDown() {
  FreeText(&settingsSiteUrl);
  FreeText(&makerSiteUrl);
  settings.Reset();
  delete localSandbox;
  localSandbox = nullptr;
}

PlayerGlobals* ProcessPlayerGlobals() {
  static PlayerGlobals globals;
  return &globals;
}

}  // namespace vxm
