// What movies learn about the player and the machine through
// System.capabilities: the player's record of what it can do, the machine's
// side (screen, system, language, input method), and the URL query string
// of both that a movie can send to a server (its serverString).
#pragma once

#include <cstdint>

namespace vxm {

class Player;
class ScriptObject;
class StringBuffer;
struct AdminSettings;

struct CapabilitiesRecord {
  const char* version = "WIN 8,0,42,0";
  uint8_t hasAudio = 1;
  uint8_t hasStreamingAudio = 1;
  uint8_t hasStreamingVideo = 1;
  uint8_t hasEmbeddedVideo = 1;
  uint8_t hasMP3 = 1;
  uint8_t hasAudioEncoder = 1;
  uint8_t hasVideoEncoder = 1;
  uint8_t hasAccessibility = 0;
  uint8_t hasPrinting = 1;
  uint8_t hasScreenPlayback = 1;
  uint8_t hasScreenBroadcast = 0;
  uint8_t isDebugger = 0;
  const char* playerType = "StandAlone";
  // From the administrator settings (all off without settings).
  uint8_t avHardwareDisable = 0;
  uint8_t localFileReadDisable = 0;
  uint8_t windowlessDisable = 0;

  void SetAdministratorFlags(const AdminSettings* settings);
};

// The machine's values, the same in the query string and in the properties.
struct PlatformCapabilities {
  const char* manufacturer = "Corvanta Windows";
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  int32_t screenDpi = 72;
  const char* screenColor = "color";
  double pixelAspectRatio = 1.0;
  const char* pixelAspectRatioText = "1.0";
  const char* os = nullptr;        // null: none known
  const char* language = nullptr;  // null: no code
  bool hasIme = false;
};

// The longest escaped version text that the query string takes.
constexpr int kMaxEscapedVersion = 23;

// Appends the version text with ' ' as "%20" and ',' as "%2C"; an escape
// that would pass kMaxEscapedVersion bytes ends it.
void AppendEscapedVersion(StringBuffer* out, const char* version);
// The platform part "&M=..&R=WxH&DP=..&COL=..&AR=..&OS=..&L=..&IME=t|f"
// with its spaces as "%20".
void FormatPlatformCapabilities(StringBuffer* out, const PlatformCapabilities& platform);
// Sets the record's administrator flags from the settings and writes the
// whole query string "A=t&SA=t...&V=<version><platform part>&PT=..&WD=f".
void BuildCapabilitiesQuery(CapabilitiesRecord* record, const AdminSettings* settings,
                            const PlatformCapabilities& platform, StringBuffer* out);
// The same for the player: its settings and the platform values for the
// level-0 movie's version.
void BuildCapabilitiesQuery(CapabilitiesRecord* record, Player& player, StringBuffer* out);
// Puts the platform properties on a capabilities object, in order:
// manufacturer, screenResolutionX/Y, screenDPI, screenColor,
// pixelAspectRatio, os, language, hasIME.
void SetPlatformCapabilityProperties(Player& player, ScriptObject* object, const PlatformCapabilities& platform);
void SetPlatformCapabilityProperties(Player& player, ScriptObject* object, int movieVersion);

}  // namespace vxm
