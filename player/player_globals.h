// PlayerGlobals: the process-wide part of the player context. Every player
// acquires it when it is built and releases it when it goes; the first
// acquisition sets it up, the last release tears it down.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/random.h"

namespace vxm {

class AaSettings;
class CaptureManager;
class LiveAudioRegistry;
class SoundMixer;
class StreamRegistry;
struct RasterTables;
struct SchemeList;

// Administrator settings with their defaults, before any configuration file.
struct AdminSettings {
  int32_t convert8kAnd16kAudio = 0;
  int32_t avHardwareDisable = 0;
  int32_t localFileReadDisable = 0;
  int32_t fileUploadDisable = 0;
  int32_t fileDownloadDisable = 0;
  int32_t autoUpdateDisable = 0;
  int32_t autoUpdateInterval = -1;       // not set
  char* autoUpdateVersionUrl = nullptr;  // strings: null = none
  char* codeSignRootCert = nullptr;
  int32_t disableProductDownload = 0;
  char* codeSignLogFile = nullptr;
  int32_t dumpGcStats = 0;
  char* productDownloadBaseUrl = nullptr;
  int32_t localStorageLimit = 0;      // not set
  int32_t legacyDomainMatching = 0;   // not set; 2 or 3 from the file
  int32_t localFileLegacyAction = 0;  // not set; 2 deny, 3 allow
  int32_t allowUserLocalTrust = 1;
  int32_t thirdPartyStorage = 0;      // not set
  int32_t windowlessDisable = 0;
  int32_t scriptStuckTimeoutMs = 0;   // not set
  int32_t disableIncrementalGc = 0;   // incremental collection on
  // HeapLimit: the ceiling of each player's collected heap in MB; not set
  // (0): a quarter of the machine's physical memory.
  int32_t heapLimitMb = 0;
  char* settingsSubdomain = nullptr;

  // Frees the owned strings and restores every default.
  void Reset();
};

// The local-file sandbox switch.
struct LocalSandboxSetting {
  uint8_t value = 0;
  uint8_t set = 0;
  uint8_t locked = 0;
};

class PlayerGlobals {
 public:
  PlayerGlobals() = default;
  ~PlayerGlobals();
  PlayerGlobals(const PlayerGlobals&) = delete;
  PlayerGlobals& operator=(const PlayerGlobals&) = delete;

  // Window thread only.
  void Acquire();
  void Release();

  int32_t referenceCount() const { return referenceCount_; }
  bool initialised() const { return referenceCount_ > 0; }
  // Set-ups so far (a second player must not set up again).
  int32_t initCount() const { return initCount_; }

  // Made at the first acquisition, freed at the last release. The mixer is
  // touched by its timer thread: it is shut down under the process lock.
  StreamRegistry* streams = nullptr;
  SoundMixer* mixer = nullptr;
  SchemeList* schemes = nullptr;
  RasterTables* rasterTables = nullptr;  // the process's tables, filled once
  LiveAudioRegistry* liveOutputs = nullptr;
  CaptureManager* cameras = nullptr;  // the machine's video input devices
  // Guards the text anti-aliasing settings and the glyph caches; taken again
  // by its owner (a cache flush inside a locked native call).
  std::recursive_mutex contextLock;
  AaSettings* aaSettings = nullptr;  // made on first use (text/antialias/aa_settings.h)
  AdminSettings settings;
  // Where the administrator file was looked for first (ends with '/'), and
  // what the trust files of the system and user locations trust (POSIX
  // paths), read with the administrator settings.
  std::string adminFolder;
  std::vector<std::string> systemTrust;
  std::vector<std::string> userTrust;
  bool authorSecurityPrompt = false;
  LocalSandboxSetting* localSandbox = nullptr;
  // The settings site, whose movies run in the system context (the secure
  // URL, below the reserved area of the settings objects), and the base of
  // the maker's settings and help pages.
  char* settingsSiteUrl = nullptr;
  char* settingsPageUrl = nullptr;
  char* makerSiteUrl = nullptr;
  // Both settings URLs from the administrator's subdomain of the maker's
  // settings domain (the caller checked its characters).
  void SetSettingsSubdomain(const char* subdomain);
  static constexpr const char* kSettingsDomain = "vexil.invalid";
  static constexpr const char* kDefaultSettingsSubdomain = "www";
  // Reads the administrator settings into a context that is being set up;
  // the host sets it before its first player is made.
  using AdminLoader = void (*)(PlayerGlobals* globals);
  static void SetAdminLoader(AdminLoader loader);
  uint32_t buttonHeld = 0;
  // Text fields insert (1) or overwrite (0) typed text; the Insert key toggles it.
  uint32_t insertMode = 1;
  // The scripts' random generator: 0 until its first use seeds it.
  RandomState random;

 private:
  void Initialise();
  void TearDown();

  int32_t referenceCount_ = 0;
  int32_t initCount_ = 0;
  static AdminLoader adminLoader_;
};

// Whether the trust files trust the local path (a POSIX path, at or below
// one of their entries): the administrator's, and the user's while the
// administrator allows them.
bool IsPathTrusted(const PlayerGlobals& globals, const char* posixPath);

// The one context of this process.
PlayerGlobals* ProcessPlayerGlobals();

}  // namespace vxm
