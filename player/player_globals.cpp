/*
 * Holds the process-wide services and settings that players share, kept alive by a reference
 * count. The first Acquire builds them through Initialise and the last Release takes them down
 * through TearDown, after which a new Acquire starts again from defaults. Defaults are set before
 * the administrator's loader runs, so the loader can replace them. URL texts are malloc copies
 * owned here.
 */
#include "player/player_globals.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/script/name_paths.h"
#include "media/capture/capture_manager.h"
#include "media/sound/live_audio_registry.h"
#include "media/sound/sound_mixer.h"
#include "player/input/edit_text_hooks.h"
#include "platform/system/process_lock.h"
#include "player/timeline/sound_service.h"
#include "net/file_url_paths.h"
#include "net/stream_registry.h"
#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

constexpr const char* kMakerSiteUrl = "http://www.vexil.invalid/";

// The text must not be null. The result is null when memory runs out, and it belongs to the
// caller, to be released with FreeText.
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

// The assignment at the end only overwrites pointers, so owned texts must be freed before it; a
// new text field needs its own FreeText here. Each must hold malloc memory or null.
void AdminSettings::Reset() {
  FreeText(&autoUpdateVersionUrl);
  FreeText(&codeSignRootCert);
  FreeText(&codeSignLogFile);
  FreeText(&productDownloadBaseUrl);
  FreeText(&settingsSubdomain);
  *this = AdminSettings{};
}

// References still held at destruction do not keep the services: they are taken down here once.
PlayerGlobals::~PlayerGlobals() {
  if (referenceCount_ > 0) TearDown();
  referenceCount_ = 0;
}

void PlayerGlobals::Acquire() {
  if (referenceCount_++ == 0) Initialise();
}

// Surplus calls are ignored, so the count never drops below zero. After two Acquires, the first
// Release leaves 1 and changes nothing; the second reaches 0 and tears down.
void PlayerGlobals::Release() {
  if (referenceCount_ <= 0) return;
  if (--referenceCount_ == 0) TearDown();
}

void PlayerGlobals::Initialise() {
  ++initCount_;
  streams = new StreamRegistry();
  mixer = CreateProcessMixer();  // also the rasterizer's refill service
  schemes = new SchemeList();
  buttonHeld = 0;
  rasterTables = SharedRasterTables();
  liveOutputs = new LiveAudioRegistry();
  cameras = new CaptureManager();  // devices are enumerated when first asked for
  SetSettingsSubdomain(kDefaultSettingsSubdomain);
  makerSiteUrl = CopyText(kMakerSiteUrl);
  settings.Reset();
  adminFolder.clear();
  systemTrust.clear();
  userTrust.clear();
  authorSecurityPrompt = false;
  // The administrator's file, where the host has one: its values replace the
  // defaults (Convert8kAnd16kAudio included: the administrator's choice
  // holds).
  if (adminLoader_ != nullptr) adminLoader_(this);
  // A value the loader has marked as set survives; otherwise the default 1 is stored and marked.
  // TearDown deletes the object, so the next Initialise decides anew.
  if (localSandbox == nullptr) localSandbox = new LocalSandboxSetting;
  if (!localSandbox->set) {
    localSandbox->value = 1;
    localSandbox->set = 1;
  }
}

void PlayerGlobals::TearDown() {
  // Stream workers see the cancel mark; each holds its task until it ends.
  if (streams != nullptr) streams->CancelAll();
  delete liveOutputs;
  liveOutputs = nullptr;
  delete cameras;
  cameras = nullptr;
  DestroyProcessMixer(mixer);  // unhooked and shut down under the process lock
  mixer = nullptr;
  ReleaseTextAaSettings(this);
  delete streams;
  streams = nullptr;
  delete schemes;
  schemes = nullptr;
  // The raster tables are shared, not owned, so only the pointer is dropped.
  rasterTables = nullptr;
  FreeText(&settingsSiteUrl);
  FreeText(&settingsPageUrl);
  FreeText(&makerSiteUrl);
  settings.Reset();
  delete localSandbox;
  localSandbox = nullptr;
}

PlayerGlobals::AdminLoader PlayerGlobals::adminLoader_ = nullptr;

void PlayerGlobals::SetAdminLoader(AdminLoader loader) { adminLoader_ = loader; }

// The subdomain must not be null. Both old texts are freed, so pointers read from these fields
// earlier are no longer valid after this call.
void PlayerGlobals::SetSettingsSubdomain(const char* subdomain) {
  const std::string host = std::string(subdomain) + "." + kSettingsDomain;
  FreeText(&settingsSiteUrl);
  FreeText(&settingsPageUrl);
  settingsSiteUrl = CopyText(("https://" + host + "/support/vexilplayer/sys/").c_str());
  settingsPageUrl = CopyText(("http://" + host).c_str());
}

// The object is made on the first call, but its services exist only after Acquire.
PlayerGlobals* ProcessPlayerGlobals() {
  static PlayerGlobals globals;
  return &globals;
}

// The system list counts regardless of settings, the user list only while allowUserLocalTrust is
// nonzero. One matching entry is enough, and empty lists give false.
bool IsPathTrusted(const PlayerGlobals& globals, const char* posixPath) {
  const auto below = [posixPath](const std::vector<std::string>& list) {
    for (const std::string& entry : list) {
      if (PosixPathIsAtOrBelow(posixPath, entry.c_str())) return true;
    }
    return false;
  };
  return below(globals.systemTrust) || (globals.settings.allowUserLocalTrust != 0 && below(globals.userTrust));
}

}  // namespace vxm
