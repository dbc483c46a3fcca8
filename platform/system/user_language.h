// The user's language as a language id of the platform the movies come from
// (primary language in the low 10 bits, sublanguage above), read from the
// locale environment (LC_ALL, LC_MESSAGES, LANG).
#pragma once

#include <cstdint>

namespace vxm {

// The id of a locale name such as "de_DE.UTF-8"; "C" and "POSIX" are
// English (United States); an unknown language gives 0x7F (invariant).
uint16_t LanguageIdOfLocale(const char* locale);
// The id of the interface language (LC_ALL, then LC_MESSAGES, then LANG).
uint16_t GetUserInterfaceLanguageId();
// The id of the user's locale for formats (LC_ALL, then LC_CTYPE, then LANG).
uint16_t GetUserDefaultLanguageId();

}  // namespace vxm
