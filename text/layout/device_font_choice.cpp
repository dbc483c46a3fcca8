/*
 * Turns the font name of a run into a description of a device font. The name is read as a
 * comma-separated list, and each entry is normalised to a UTF-8 face and looked up until one is
 * installed. If none is, a fixed face is picked from the version and the language or the
 * double-byte style bit. Weight, italic and character set are worked out separately, so they do
 * not depend on which face won.
 */
#include "text/layout/device_font_choice.h"

#include <algorithm>
#include <cstring>

#include "core/base/code_pages.h"
#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

constexpr char kTimes[] = "Times New Roman";
constexpr char kUiGothic[] = "MS UI Gothic";
// "ＭＳ Ｐゴシック" in UTF-8.
constexpr char kPGothic[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
constexpr char kBatang[] = "Batang";

// The second name is returned without a check, so the result may be a face that is not installed.
const char* JapaneseFallback() { return FaceExists(kUiGothic) ? kUiGothic : kPGothic; }

// Below version 6 the language is not consulted and the double-byte bit alone decides. From
// version 6 a language outside the list gives an empty face name.
const char* FallbackFace(uint32_t styleFlags, int version, int language) {
  if (version < 6) return (styleFlags & kRunStyleDoubleByte) ? JapaneseFallback() : kTimes;
  switch (language) {
    case kFontLanguageLatin: return kTimes;
    case kFontLanguageJapanese: return JapaneseFallback();
    case kFontLanguageKorean: return kBatang;
    case kFontLanguageSimplifiedChinese:
    case kFontLanguageTraditionalChinese: return kUiGothic;
    default: return "";
  }
}

// Splits by version as FallbackFace does. The value 128 is also what makes ChooseDeviceFace set
// kDeviceFontJapanese.
uint8_t CharsetOf(uint32_t styleFlags, int version, int language) {
  if (version < 6) return (styleFlags & kRunStyleDoubleByte) ? 128 : 0;
  switch (language) {
    case kFontLanguageJapanese: return 128;
    case kFontLanguageKorean: return 129;
    case kFontLanguageSimplifiedChinese: return 134;
    case kFontLanguageTraditionalChinese: return 136;
    default: return 0;
  }
}

// Cuts to the buffer size and always terminates; text itself need not be terminated, since only n
// bytes are read.
void CopyFace(char out[kDeviceFaceNameSize], const char* text, size_t n) {
  n = std::min<size_t>(n, kDeviceFaceNameSize - 1);
  if (n > 0) std::memcpy(out, text, n);
  out[n] = 0;
}

// One entry of the face list as a UTF-8 face: generic names mapped, older
// names converted from the system code page.
void EntryFace(const char* entry, size_t n, int version, char out[kDeviceFaceNameSize]) {
  char raw[kDeviceFaceNameSize];
  CopyFace(raw, entry, n);
  char mapped[kDeviceFaceNameSize];
  MapGenericFontName(mapped, raw);
  // A name changed by the mapping skips the code-page conversion, which is meant for names as the
  // movie stored them.
  if (version >= 6 || std::strcmp(mapped, raw) != 0) {
    CopyFace(out, mapped, std::strlen(mapped));
    return;
  }
  // The converted text is a heap buffer to be freed here. If the conversion gives nothing, the raw
  // bytes are used as they are.
  char* utf8 = MultiByteToUtf8(raw, 6);
  if (utf8 != nullptr && utf8[0] != 0) {
    CopyFace(out, utf8, std::strlen(utf8));
  } else {
    CopyFace(out, raw, std::strlen(raw));
  }
  MemFree(utf8);
}

}  // namespace

// "A,,B" yields "A", an empty entry and "B"; the last entry sets *list to null, and the next call
// returns false. An empty list still yields one empty entry. Blanks after a comma are not trimmed
// here.
bool NextFaceEntry(const char** list, int version, char out[kDeviceFaceNameSize]) {
  if (*list == nullptr) return false;
  const char* comma = std::strchr(*list, ',');
  const size_t length = comma != nullptr ? size_t(comma - *list) : std::strlen(*list);
  EntryFace(*list, std::min<size_t>(length, kFaceTestLength), version, out);
  *list = comma != nullptr ? comma + 1 : nullptr;
  return true;
}

void ChooseDeviceFace(const char* fontName, uint32_t styleFlags, int version, int language, DeviceFontDesc* out) {
  *out = DeviceFontDesc();
  const char* list = fontName != nullptr ? fontName : "";
  bool found = false;
  char face[kDeviceFaceNameSize];
  while (!found && NextFaceEntry(&list, version, face)) {
    if (face[0] != 0 && FaceExists(face)) {
      CopyFace(out->face, face, std::strlen(face));
      found = true;
    }
  }
  if (!found) {
    const char* fallback = FallbackFace(styleFlags, version, language);
    CopyFace(out->face, fallback, std::strlen(fallback));
  }
  out->weight = (styleFlags & kRunStyleBold) ? 700 : 400;
  out->italic = (styleFlags & kRunStyleItalic) != 0;
  out->charset = CharsetOf(styleFlags, version, language);
  out->styleBits = ((styleFlags & kRunStyleBold) ? kDeviceFontBold : 0) |
                   ((styleFlags & kRunStyleItalic) ? kDeviceFontItalic : 0) |
                   (out->charset == 128 ? kDeviceFontJapanese : 0);
}

}  // namespace vxm
