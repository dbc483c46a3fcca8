/*
 * Builds the two views that movies get of the player and its machine: a URL query string and a set
 * of properties on a script object. Both read a PlatformCapabilities that the player fills for a
 * given movie version. For the string, the administrator flags go into the record first, the
 * platform part and the version are escaped in buffers of their own, and the final text is put
 * together from them. Player::BuildCapabilities takes that path and leaves the result in
 * capabilities_.
 */
#include "player/capabilities.h"

#include <cstring>

#include "core/script/script_object.h"
#include "core/base/string_buffer.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/movie/sprite.h"

namespace vxm {

namespace {

// Without a level-0 movie the platform values are asked for as version 8.
int LevelZeroVersion(Player& player) {
  Sprite* level0 = player.levelZero();
  return level0 != nullptr ? level0->CachedVersion() : 8;
}

const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

// Null settings clear all three flags and any non-zero setting becomes exactly 1, so flags from an
// earlier call do not linger in a reused record.
void CapabilitiesRecord::SetAdministratorFlags(const AdminSettings* settings) {
  avHardwareDisable = settings != nullptr && settings->avHardwareDisable != 0 ? 1 : 0;
  localFileReadDisable = settings != nullptr && settings->localFileReadDisable != 0 ? 1 : 0;
  windowlessDisable = settings != nullptr && settings->windowlessDisable != 0 ? 1 : 0;
}

void AppendEscapedVersion(StringBuffer* out, const char* version) {
  size_t written = 0;
  for (const char* p = version != nullptr ? version : ""; *p != 0; ++p) {
    const char* piece = *p == ' ' ? "%20" : *p == ',' ? "%2C" : nullptr;
    const size_t n = piece != nullptr ? 3 : 1;
    // The whole piece is measured before it is appended, so an escape is never cut in half. "WIN
    // 8,0,42,0" becomes "WIN%208%2C0%2C42%2C0", 20 bytes, and fits.
    if (written + n > size_t{kMaxEscapedVersion}) return;
    if (piece != nullptr) {
      out->AppendText(piece);
    } else {
      out->AppendChar(*p);
    }
    written += n;
  }
}

void FormatPlatformCapabilities(StringBuffer* out, const PlatformCapabilities& platform) {
  StringBuffer plain("");
  plain.AppendFormat("&M=%s&R=%dx%d&DP=%d&COL=%s&AR=%s&OS=%s&L=%s&IME=%b", TextOrEmpty(platform.manufacturer),
                     platform.screenWidth, platform.screenHeight, platform.screenDpi,
                     TextOrEmpty(platform.screenColor), TextOrEmpty(platform.pixelAspectRatioText),
                     TextOrEmpty(platform.os), TextOrEmpty(platform.language), platform.hasIme ? 1 : 0);
  // Escaping runs over the finished text, so a space from whichever field is caught in one pass.
  // Only spaces are replaced here; the separators '&' and '=' must stay as they are.
  for (size_t i = 0; i < plain.Length(); ++i) {
    if (plain.Data()[i] == ' ') {
      out->AppendText("%20");
    } else {
      out->AppendChar(plain.Data()[i]);
    }
  }
}

void BuildCapabilitiesQuery(CapabilitiesRecord* record, const AdminSettings* settings,
                            const PlatformCapabilities& platform, StringBuffer* out) {
  record->SetAdministratorFlags(settings);
  StringBuffer platformPart("");
  FormatPlatformCapabilities(&platformPart, platform);
  StringBuffer version("");
  AppendEscapedVersion(&version, record->version);
  const CapabilitiesRecord& r = *record;
  // Emptied first, so a rebuild into the same buffer replaces the old string instead of growing
  // it.
  out->SetText("");
  out->AppendFormat("A=%b&SA=%b&SV=%b&EV=%b&MP3=%b&AE=%b&VE=%b&ACC=%b&PR=%b&SP=%b&SB=%b&DEB=%b", r.hasAudio,
                    r.hasStreamingAudio, r.hasStreamingVideo, r.hasEmbeddedVideo, r.hasMP3, r.hasAudioEncoder,
                    r.hasVideoEncoder, r.hasAccessibility, r.hasPrinting, r.hasScreenPlayback,
                    r.hasScreenBroadcast, r.isDebugger);
  out->AppendFormat("&V=%s%s&PT=%s&AVD=%b&LFD=%b&WD=%b", version.Data(), platformPart.Data(),
                    TextOrEmpty(r.playerType), r.avHardwareDisable, r.localFileReadDisable, r.windowlessDisable);
}

void BuildCapabilitiesQuery(CapabilitiesRecord* record, Player& player, StringBuffer* out) {
  PlatformCapabilities platform;
  player.GetPlatformCapabilities(LevelZeroVersion(player), &platform);
  // A player without globals passes null settings, which turns the administrator flags off.
  BuildCapabilitiesQuery(record, player.globals() != nullptr ? &player.globals()->settings : nullptr, platform,
                         out);
}

void SetPlatformCapabilityProperties(Player& player, ScriptObject* object, const PlatformCapabilities& platform) {
  // A null object is skipped, so callers need not check that creating it worked.
  if (object == nullptr) return;
  object->PutStringByName(player, "manufacturer", TextOrEmpty(platform.manufacturer));
  object->PutNumberByName(player, "screenResolutionX", platform.screenWidth);
  object->PutNumberByName(player, "screenResolutionY", platform.screenHeight);
  object->PutNumberByName(player, "screenDPI", platform.screenDpi);
  object->PutStringByName(player, "screenColor", TextOrEmpty(platform.screenColor));
  object->PutNumberByName(player, "pixelAspectRatio", platform.pixelAspectRatio);
  object->PutStringByName(player, "os", TextOrEmpty(platform.os));
  object->PutStringByName(player, "language", TextOrEmpty(platform.language));
  object->PutBoolByName(player, "hasIME", platform.hasIme);
}

void SetPlatformCapabilityProperties(Player& player, ScriptObject* object, int movieVersion) {
  PlatformCapabilities platform;
  player.GetPlatformCapabilities(movieVersion, &platform);
  SetPlatformCapabilityProperties(player, object, platform);
}

void Player::BuildCapabilities() {
  CapabilitiesRecord record;
  record.version = kVersionString;
  BuildCapabilitiesQuery(&record, *this, &capabilities_);
}

}  // namespace vxm
