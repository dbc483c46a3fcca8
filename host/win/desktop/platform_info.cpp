#include "host/win/desktop/platform_info.h"

#include <cstring>
#include <initializer_list>

#include "platform/system/user_language.h"

namespace vxm {

bool IsWindowsNT() { return true; }

const char* GetOsName() { return "Windows"; }

const char* LanguageCodeOf(uint16_t languageId) {
  const uint16_t primary = languageId & 0x3FF;
  const uint16_t sublanguage = languageId >> 10;
  switch (primary) {
    case 4: return (sublanguage == 1 || sublanguage == 3 || sublanguage == 5) ? "zh-TW" : "zh-CN";
    case 5: return "cs";
    case 6: return "da";
    case 7: return "de";
    case 9: return "en";
    case 10: return "es";
    case 11: return "fi";
    case 12: return "fr";
    case 14: return "hu";
    case 16: return "it";
    case 17: return "ja";
    case 18: return "ko";
    case 19: return "nl";
    case 20: return "no";
    case 21: return "pl";
    case 22: return "pt";
    case 25: return "ru";
    case 29: return "sv";
    case 31: return "tr";
    default: return "xu";
  }
}

const char* GetLanguageCode(int movieVersion) {
  if (movieVersion >= 7) {
    const uint16_t id = GetUserInterfaceLanguageId();
    return id == 0 ? nullptr : LanguageCodeOf(id);
  }
  return LanguageCodeOf(GetUserDefaultLanguageId());
}

const char* GetUiLanguageCode() {
  const char* code = LanguageCodeOf(GetUserInterfaceLanguageId());
  for (const char* known : {"en", "es", "de", "fr", "it", "ja", "ko", "zh-TW", "zh-CN"}) {
    if (strcmp(code, known) == 0) return known;
  }
  return "en";
}

}  // namespace vxm
