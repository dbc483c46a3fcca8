// Platform facts that movies ask for: the system name, the family of wide
// (UTF-16) system calls, and language codes.
#pragma once

#include <cstdint>

namespace vxm {

// Paths and texts go the wide way here (UTF-8 at the system boundary).
bool IsWindowsNT();
// The catch-all name of the system table.
const char* GetOsName();
// The code of a language id: "zh-TW" for Chinese sublanguages 1, 3 and 5,
// "zh-CN" for the others, the two-letter codes of the table, else "xu".
const char* LanguageCodeOf(uint16_t languageId);
// For movies of version 7 and later the interface language (null for id 0),
// for older movies the locale's language.
const char* GetLanguageCode(int movieVersion);
// The interface language when the dialogs have it, else "en".
const char* GetUiLanguageCode();

}  // namespace vxm
