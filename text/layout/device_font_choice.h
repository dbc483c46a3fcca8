// The device face of a run format: each comma-separated entry of the font
// name (generic names mapped, tested by its first 31 characters) until one
// is installed, else the fall-back face of the movie version and language;
// weight, italic and character set from the style bits and the language.
#pragma once

#include <cstdint>

#include "platform/fonts/device_font.h"

namespace vxm {

// Entries of a face list are tested by this many leading bytes.
constexpr int kFaceTestLength = 31;

// Run-format style bits that choose a device font.
constexpr uint32_t kRunStyleBold = 0x0001;
constexpr uint32_t kRunStyleItalic = 0x0002;
constexpr uint32_t kRunStyleDoubleByte = 0x0040;

// Font languages of a field (the edit-text record's font); below version 6
// the language is 255.
constexpr int kFontLanguageLatin = 1;
constexpr int kFontLanguageJapanese = 2;
constexpr int kFontLanguageKorean = 3;
constexpr int kFontLanguageSimplifiedChinese = 4;
constexpr int kFontLanguageTraditionalChinese = 5;
constexpr int kFontLanguageOld = 255;

// The next entry of a face list as it is tested: its first 31 characters,
// a generic name mapped, an older (below version 6) name converted from the
// system code page to UTF-8. Moves *list past the entry and its comma;
// false when the list is used up.
bool NextFaceEntry(const char** list, int version, char out[kDeviceFaceNameSize]);

// fontName: the older name in the system code page below version 6, the
// UTF-8 name from version 6. Fills the face (UTF-8), weight, italic, the
// character set and the style bits; the height is left to the caller.
void ChooseDeviceFace(const char* fontName, uint32_t styleFlags, int version, int language, DeviceFontDesc* out);

}  // namespace vxm
