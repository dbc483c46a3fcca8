/*
 * Turns a POSIX locale name into a numeric language id. The environment supplies the name, then
 * exact language and territory pairs are tried before the language alone, which gets a default
 * sublanguage.
 */
#include "platform/system/user_language.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace vxm {
namespace {

// The id is primary | (defaultSublanguage << 10): "pt" gives 0x16 | 0x800 = 0x0816, and "de" gives
// 0x07 | 0x400 = 0x0407.
struct LanguageName {
  const char* language;
  uint16_t primary;
  uint16_t defaultSublanguage;
};

constexpr LanguageName kLanguages[] = {
    {"ar", 0x01, 1}, {"bg", 0x02, 1}, {"ca", 0x03, 1}, {"zh", 0x04, 2}, {"cs", 0x05, 1}, {"da", 0x06, 1},
    {"de", 0x07, 1}, {"el", 0x08, 1}, {"en", 0x09, 1}, {"es", 0x0A, 1}, {"fi", 0x0B, 1}, {"fr", 0x0C, 1},
    {"he", 0x0D, 1}, {"hu", 0x0E, 1}, {"is", 0x0F, 1}, {"it", 0x10, 1}, {"ja", 0x11, 1}, {"ko", 0x12, 1},
    {"nl", 0x13, 1}, {"nb", 0x14, 1}, {"no", 0x14, 1}, {"nn", 0x14, 2}, {"pl", 0x15, 1}, {"pt", 0x16, 2},
    {"ro", 0x18, 1}, {"ru", 0x19, 1}, {"hr", 0x1A, 1}, {"sk", 0x1B, 1}, {"sv", 0x1D, 1}, {"th", 0x1E, 1},
    {"tr", 0x1F, 1}, {"id", 0x21, 1}, {"uk", 0x22, 1},
};

struct Region {
  const char* locale;  // language and territory
  uint16_t id;
};

constexpr Region kRegions[] = {
    {"zh_TW", 0x0404}, {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404},
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"pt_BR", 0x0416},
    {"pt_PT", 0x0816}, {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"fr_CA", 0x0C0C}, {"fr_BE", 0x080C},
    {"es_MX", 0x080A}, {"es_ES", 0x0C0A},
};

const char* LocaleFrom(const char* first, const char* second) {
  for (const char* name : {first, second, "LANG"}) {
    // A variable that is set but empty is passed over like an unset one.
    const char* value = getenv(name);
    if (value != nullptr && value[0] != 0) return value;
  }
  return "C";
}

}  // namespace

uint16_t LanguageIdOfLocale(const char* locale) {
  if (locale == nullptr || locale[0] == 0 || strcmp(locale, "C") == 0 || strncmp(locale, "C.", 2) == 0 ||
      strcmp(locale, "POSIX") == 0)
    return 0x0409;
  // Regions must come first: the language loop would accept "de_AT" as plain "de" and return
  // 0x0407 instead of 0x0C07.
  for (const Region& region : kRegions) {
    const size_t n = strlen(region.locale);
    if (strncmp(locale, region.locale, n) == 0 && (locale[n] == 0 || locale[n] == '.' || locale[n] == '@'))
      return region.id;
  }
  for (const LanguageName& name : kLanguages) {
    const size_t n = strlen(name.language);
    // The character after the match must end the language part, otherwise "fil_PH" would be taken
    // for "fi". Reading locale[n] stays within the string because its first n characters have just
    // matched.
    if (strncmp(locale, name.language, n) == 0 &&
        (locale[n] == 0 || locale[n] == '_' || locale[n] == '.' || locale[n] == '@'))
      return uint16_t(name.primary | (name.defaultSublanguage << 10));
  }
  return 0x7F;
}

uint16_t GetUserInterfaceLanguageId() { return LanguageIdOfLocale(LocaleFrom("LC_ALL", "LC_MESSAGES")); }

uint16_t GetUserDefaultLanguageId() { return LanguageIdOfLocale(LocaleFrom("LC_ALL", "LC_CTYPE")); }

}  // namespace vxm
