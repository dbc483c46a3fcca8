#include "server/settings/admin_config.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "platform/system/storage_files.h"
#include "player/player_globals.h"

namespace vxm {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
char Fold(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool StartsWithNoCase(const char* text, const char* end, const char* prefix) {
  for (; *prefix != 0; ++text, ++prefix) {
    if (text >= end || Fold(*text) != Fold(*prefix)) return false;
  }
  return true;
}

// Every value parser first passes spaces and '='.
const char* SkipToValue(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '=')) ++p;
  return p;
}

char* CopyText(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void StoreText(char** field, const std::string& text) {
  std::free(*field);
  *field = CopyText(text);
}

enum Key {
  kSettingsSubdomain, kAvHardwareDisable, kLocalFileReadDisable, kFileUploadDisable, kFileDownloadDisable,
  kAutoUpdateDisable, kAutoUpdateInterval, kAutoUpdateVersionUrl, kCodeSignRootCert, kDisableProductDownload,
  kCodeSignLogFile, kProductDownloadBaseUrl, kLocalStorageLimit, kLegacyDomainMatching, kWindowlessDisable,
  kLocalFileLegacyAction, kAllowUserLocalTrust, kConvert8kAnd16kAudio, kDumpGcStats, kDisableIncrementalGc,
  kThirdPartyStorage, kScriptStuckTimeout, kHeapLimit, kKeyCount,
};

// In the order they are tried: the first that starts the entry wins.
constexpr const char* kKeyNames[kKeyCount] = {
    "SettingsSubdomain", "AVHardwareDisable", "LocalFileReadDisable", "FileUploadDisable", "FileDownloadDisable",
    "AutoUpdateDisable", "AutoUpdateInterval", "AutoUpdateVersionUrl", "CodeSignRootCert", "DisableProductDownload",
    "CodeSignLogFile", "ProductDownloadBaseUrl", "LocalStorageLimit", "LegacyDomainMatching", "WindowlessDisable",
    "LocalFileLegacyAction", "AllowUserLocalTrust", "Convert8kAnd16kAudio", "DumpGCStats", "DisableIncrementalGC",
    "ThirdPartyStorage", "ScriptStuckTimeout", "HeapLimit",
};

bool IsSubdomainText(const std::string& text) {
  for (char c : text) {
    if (!IsLetter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

bool AdminConfig::ParseBool(const char* p, const char* end) {
  p = SkipToValue(p, end);
  const auto has = [&](const char* word) {
    const size_t n = std::strlen(word);
    return size_t(end - p) >= n && std::memcmp(p, word, n) == 0;
  };
  return has("1") || has("true") || has("yes");
}

int32_t AdminConfig::ParseNumber(const char* p, const char* end) {
  p = SkipToValue(p, end);
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  int64_t value = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return int32_t(negative ? -value : value);
}

std::string AdminConfig::ParseText(const char* p, const char* end) {
  p = SkipToValue(p, end);
  const char* stop = p;
  while (stop < end && !IsLineEnd(*stop)) ++stop;
  while (stop > p && stop[-1] == ' ') --stop;
  return std::string(p, size_t(stop - p));
}

void AdminConfig::ApplyLine(const char* entry, const char* end, PlayerGlobals* globals) {
  int key = 0;
  while (key < kKeyCount && !StartsWithNoCase(entry, end, kKeyNames[key])) ++key;
  if (key == kKeyCount) return;
  const char* value = entry + std::strlen(kKeyNames[key]);
  AdminSettings& s = globals->settings;
  switch (key) {
    case kSettingsSubdomain: {
      const std::string text = ParseText(value, end);
      if (!IsSubdomainText(text)) return;
      StoreText(&s.settingsSubdomain, text);
      globals->SetSettingsSubdomain(text.c_str());
      return;
    }
    case kAvHardwareDisable: s.avHardwareDisable = ParseBool(value, end); return;
    case kLocalFileReadDisable: s.localFileReadDisable = ParseBool(value, end); return;
    case kFileUploadDisable: s.fileUploadDisable = ParseBool(value, end); return;
    case kFileDownloadDisable: s.fileDownloadDisable = ParseBool(value, end); return;
    case kAutoUpdateDisable: s.autoUpdateDisable = ParseBool(value, end); return;
    case kAutoUpdateInterval: s.autoUpdateInterval = ParseNumber(value, end); return;
    case kAutoUpdateVersionUrl: StoreText(&s.autoUpdateVersionUrl, ParseText(value, end)); return;
    case kCodeSignRootCert: StoreText(&s.codeSignRootCert, ParseText(value, end)); return;
    case kDisableProductDownload: s.disableProductDownload = ParseBool(value, end); return;
    case kCodeSignLogFile: StoreText(&s.codeSignLogFile, ParseText(value, end)); return;
    case kProductDownloadBaseUrl: {
      std::string text = ParseText(value, end);
      if (text.find('[') == std::string::npos) text = "[default]" + text;
      StoreText(&s.productDownloadBaseUrl, (s.productDownloadBaseUrl != nullptr ? s.productDownloadBaseUrl : "") + text);
      return;
    }
    case kLocalStorageLimit: {
      const int32_t level = ParseNumber(value, end);
      if (level >= 0 && level <= 5) s.localStorageLimit = level;
      return;
    }
    case kLegacyDomainMatching: {
      const int32_t n = ParseNumber(value, end);
      if (n == 0 || n == 1) s.legacyDomainMatching = n == 0 ? 2 : 3;
      return;
    }
    case kWindowlessDisable: s.windowlessDisable = ParseBool(value, end); return;
    case kLocalFileLegacyAction: {
      const std::string text = ParseText(value, end);
      if (text.size() == 5 && StartsWithNoCase(text.c_str(), text.c_str() + 5, "allow")) s.localFileLegacyAction = 3;
      if (text.size() == 4 && StartsWithNoCase(text.c_str(), text.c_str() + 4, "deny")) s.localFileLegacyAction = 2;
      return;
    }
    case kAllowUserLocalTrust: s.allowUserLocalTrust = ParseBool(value, end); return;
    case kConvert8kAnd16kAudio: s.convert8kAnd16kAudio = ParseBool(value, end); return;
    case kDumpGcStats: s.dumpGcStats = ParseBool(value, end); return;
    case kDisableIncrementalGc:
      // The collector's switch is process-wide: the last file read decides.
      s.disableIncrementalGc = ParseBool(value, end);
      SetIncrementalCollection(s.disableIncrementalGc == 0);
      return;
    case kThirdPartyStorage: s.thirdPartyStorage = ParseBool(value, end) ? 1 : 2; return;
    case kScriptStuckTimeout: {
      const int64_t ms = int64_t(ParseNumber(value, end)) * 1000;
      s.scriptStuckTimeoutMs = int32_t(ms > INT32_MAX ? INT32_MAX : ms < INT32_MIN ? INT32_MIN : ms);
      return;
    }
    case kHeapLimit: {
      // Megabytes of each player's collected heap; 0 or less keeps the default.
      const int32_t mb = ParseNumber(value, end);
      s.heapLimitMb = mb > 0 ? mb : 0;
      return;
    }
    default: return;
  }
}

void AdminConfig::Apply(const char* data, size_t size, PlayerGlobals* globals) {
  if (data == nullptr || globals == nullptr) return;
  const char* end = static_cast<const char*>(std::memchr(data, 0, size));
  if (end == nullptr) end = data + size;
  bool skipping = false;  // in a comment or after an entry, up to the line end
  for (const char* p = data; p < end; ++p) {
    if (skipping) {
      if (IsLineEnd(*p)) skipping = false;
      continue;
    }
    if (*p == '#') {
      skipping = true;
    } else if (IsLetter(*p)) {
      ApplyLine(p, end, globals);
      skipping = true;
    }
  }
}

bool AdminConfig::ReadFile(const char* path, PlayerGlobals* globals) {
  std::vector<uint8_t> bytes;
  if (!ReadStorageFile(path, kMaxAdminConfigBytes, &bytes)) return false;
  Apply(reinterpret_cast<const char*>(bytes.data()), bytes.size(), globals);
  return true;
}

std::string AdminConfig::GetProductDownloadUrl(const PlayerGlobals& globals, const char* name) {
  const char* stored = globals.settings.productDownloadBaseUrl;
  if (stored == nullptr || name == nullptr) return {};
  const std::string text = stored;
  const std::string wanted = name;
  size_t open = text.find('[');
  while (open != std::string::npos) {
    const size_t close = text.find(']', open);
    if (close == std::string::npos) break;
    const std::string section = text.substr(open + 1, close - open - 1);
    const size_t next = text.find('[', close);
    if (section.size() == wanted.size() &&
        StartsWithNoCase(section.c_str(), section.c_str() + section.size(), wanted.c_str())) {
      return text.substr(close + 1, next == std::string::npos ? std::string::npos : next - close - 1);
    }
    open = next;
  }
  return wanted == "default" ? std::string() : GetProductDownloadUrl(globals, "default");
}

}  // namespace vxm
