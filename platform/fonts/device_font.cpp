/*
 * Turns a requested face name into an installed font file through fontconfig, then measures and
 * draws its glyphs with FreeType. Names pass through generic mapping, substitution and file
 * matching before a DeviceFont is opened on the result. One process-wide FontSystem holds both
 * libraries and their caches behind a lock that is not recursive, so the helpers that expect it
 * held must not call the public functions, which take it. Fonts opened from the same file share
 * one FreeType face, so each has its own size object and activates it before loading a glyph.
 */
#include "platform/fonts/device_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vxm {
namespace {

constexpr int32_t kDefaultEm = 12;
constexpr int32_t kMaxEm = 2048;
constexpr char kDefaultFamily[] = "DejaVu Sans";

// The face given here need not be installed. "_sans" becomes "Arial", which ResolveLocked can then
// turn into "Liberation Sans".
struct GenericName {
  const char* name;
  const char* face;
};
constexpr GenericName kGenericNames[] = {
    {"_sans", "Arial"},
    {"_serif", "Times New Roman"},
    {"_typewriter", "Courier New"},
};

// The Japanese generic names, spelled in UTF-8 and in Shift-JIS; faces in UTF-8.
constexpr char kUiGothic[] = "MS UI Gothic";
constexpr char kPGothic[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
constexpr char kGothic[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
constexpr char kPMincho[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE6\x98\x8E\xE6\x9C\x9D";
struct JapaneseName {
  const char* utf8;
  const char* shiftJis;
  const char* face;  // null: "MS UI Gothic" when installed, else the P gothic face
};
constexpr JapaneseName kJapaneseNames[] = {
    {"_\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "_\x83\x53\x83\x56\x83\x62\x83\x4E", nullptr},
    {"_\xE7\xAD\x89\xE5\xB9\x85", "_\x93\x99\x95\x9D", kGothic},
    {"_\xE6\x98\x8E\xE6\x9C\x9D", "_\x96\xBE\x92\xA9", kPMincho},
};

// Common face names of movies and the free families that stand in for them,
// best first.
struct Substitute {
  // ResolveLocked takes the first of the two families that is installed, so their order is the
  // preference. FaceExistsLocked accepts either one, so a row added here also makes its face count
  // as existing.
  const char* face;
  const char* families[2];
};
constexpr const char* kSans[2] = {"Liberation Sans", "DejaVu Sans"};
constexpr const char* kSerif[2] = {"Liberation Serif", "DejaVu Serif"};
constexpr const char* kMono[2] = {"Liberation Mono", "DejaVu Sans Mono"};
// CJK faces stand in only with a CJK family, so that their existence test
// stays truthful where none is installed.
constexpr const char* kJapaneseSans[2] = {"Noto Sans CJK JP", "Noto Sans JP"};
constexpr const char* kJapaneseSerif[2] = {"Noto Serif CJK JP", "Noto Serif JP"};
constexpr const char* kKoreanSerif[2] = {"Noto Serif CJK KR", "Noto Sans CJK KR"};
constexpr Substitute kSubstitutes[] = {
    {"Arial", {kSans[0], kSans[1]}},          {"Helvetica", {kSans[0], kSans[1]}},
    {"Verdana", {kSans[1], kSans[0]}},        {"Tahoma", {kSans[1], kSans[0]}},
    {"Trebuchet MS", {kSans[1], kSans[0]}},   {"MS Sans Serif", {kSans[0], kSans[1]}},
    {"Times New Roman", {kSerif[0], kSerif[1]}}, {"Times", {kSerif[0], kSerif[1]}},
    {"Georgia", {kSerif[1], kSerif[0]}},      {"MS Serif", {kSerif[0], kSerif[1]}},
    {"Courier New", {kMono[0], kMono[1]}},    {"Courier", {kMono[0], kMono[1]}},
    {"Lucida Console", {kMono[1], kMono[0]}},
    {kUiGothic, {kJapaneseSans[0], kJapaneseSans[1]}},
    {kPGothic, {kJapaneseSans[0], kJapaneseSans[1]}},
    {kGothic, {kJapaneseSans[0], kJapaneseSans[1]}},
    {kPMincho, {kJapaneseSerif[0], kJapaneseSerif[1]}},
    {"Batang", {kKoreanSerif[0], kKoreanSerif[1]}},
};

// Folds only A to Z, independent of the locale: 'A' (65) becomes 97 and equals 'a'. Bytes of 128
// and above, as in UTF-8 names, must match exactly. Neither pointer may be null.
bool EqualIgnoringAsciiCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// Cuts names that are too long to kDeviceFaceNameSize - 1 bytes and always ends them with a zero.
// A null name becomes the empty string.
void CopyName(char out[kDeviceFaceNameSize], const char* name) {
  size_t n = name != nullptr ? std::strlen(name) : 0;
  n = std::min<size_t>(n, kDeviceFaceNameSize - 1);
  if (n > 0) std::memcpy(out, name, n);
  out[n] = 0;
}

// The process's FreeType library, fontconfig and their caches; every use
// holds the lock.
struct FontSystem {
  std::mutex lock;
  FT_Library library = nullptr;
  bool fontconfigReady = false;
  // The three caches are not refreshed, so an answer once given, including a negative one, holds
  // until the process ends.
  std::map<std::string, bool> families;     // installed family answers
  std::map<std::string, FT_Face> faces;     // "file#index"
  std::map<std::string, std::string> files; // "family|weight|slant" -> "file#index"

  FontSystem() {
    fontconfigReady = FcInit() == FcTrue;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~FontSystem() {
    // Faces belong to the library and have to go before it. An entry can be null for a file that
    // did not open, which FT_Done_Face merely answers with an error code.
    for (auto& entry : faces) FT_Done_Face(entry.second);
    if (library != nullptr) FT_Done_FreeType(library);
    if (fontconfigReady) FcFini();  // fontconfig keeps its configuration until then
  }

  bool FamilyInstalled(const char* family) {
    if (!fontconfigReady || family == nullptr || family[0] == 0) return false;
    std::string key(family);
    // Fontconfig compares family names without regard to case, so spellings that differ only in
    // ASCII case can share one cached answer.
    for (char& c : key) c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    auto found = families.find(key);
    if (found != families.end()) return found->second;
    FcPattern* pattern = FcPatternCreate();
    bool installed = false;
    if (pattern != nullptr) {
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
      FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
      // Listing returns only fonts that really carry the family name. FcFontMatch would not do
      // here, because it offers its nearest font even for an unknown name.
      FcFontSet* set = objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
      installed = set != nullptr && set->nfont > 0;
      if (set != nullptr) FcFontSetDestroy(set);
      if (objects != nullptr) FcObjectSetDestroy(objects);
      FcPatternDestroy(pattern);
    }
    families[key] = installed;
    return installed;
  }

  // The file of the best installed font of the family (any when null) and
  // style, for a language (or null) and a character that it must have (or 0).
  bool MatchFile(const char* family, int weight, bool italic, const char* language, uint32_t code,
                 std::string* out) {
    if (!fontconfigReady) return false;
    // The key holds all the inputs that shape the match: no family, weight 700, upright, "ja" and
    // no character give "|700|r|ja|0".
    const std::string key = std::string(family != nullptr ? family : "") + "|" + std::to_string(weight) + "|" +
                            (italic ? "i" : "r") + "|" + (language != nullptr ? language : "") + "|" +
                            std::to_string(code);
    auto found = files.find(key);
    if (found != files.end()) {
      *out = found->second;
      // An empty string is a remembered miss, so a failed search is not repeated.
      return !out->empty();
    }
    std::string result;
    FcPattern* pattern = FcPatternCreate();
    if (pattern != nullptr) {
      if (family != nullptr) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
      // Weights are reduced to two steps: 400 asks for regular, 600 and above for bold. Open uses
      // the same limit to decide whether bold has to be drawn artificially.
      FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
      if (language != nullptr) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
      FcCharSet* wanted = nullptr;
      if (code != 0 && (wanted = FcCharSetCreate()) != nullptr) {
        FcCharSetAddChar(wanted, code);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
      }
      // FcFontMatch expects a pattern that has been through both substitutions, which apply the
      // user's configuration and fill in the values left open.
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult status = FcResultNoMatch;
      FcPattern* match = FcFontMatch(nullptr, pattern, &status);
      FcChar8* file = nullptr;
      FcCharSet* has = nullptr;
      int index = 0;
      // The character set in the pattern is only a preference, so fontconfig may return a font
      // without the character. The match is therefore checked again, and one that lacks the
      // character counts as a miss.
      const bool covers = code == 0 || (match != nullptr && FcPatternGetCharSet(match, FC_CHARSET, 0, &has) ==
                                            FcResultMatch && FcCharSetHasChar(has, code));
      if (covers && match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The file name points into the match and has to be copied before the match is destroyed.
        // The index picks one face out of a collection file that holds several.
        result = std::string(reinterpret_cast<const char*>(file)) + "#" + std::to_string(index);
      }
      if (match != nullptr) FcPatternDestroy(match);
      if (wanted != nullptr) FcCharSetDestroy(wanted);
      FcPatternDestroy(pattern);
    }
    files[key] = result;
    *out = result;
    return !result.empty();
  }

  // Every installed scalable family name, sorted, without duplicates.
  void ListFamilies(std::vector<std::string>* out) {
    out->clear();
    if (!fontconfigReady) return;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SCALABLE, static_cast<char*>(nullptr));
    FcFontSet* set = pattern != nullptr && objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
      FcBool scalable = FcFalse;
      // Bitmap-only families are left out, since OpenFace would refuse them.
      if (FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
        out->emplace_back(reinterpret_cast<const char*>(family));
    }
    if (set != nullptr) FcFontSetDestroy(set);
    if (objects != nullptr) FcObjectSetDestroy(objects);
    if (pattern != nullptr) FcPatternDestroy(pattern);
    // Many files share a family, one for each style. Sorting brings equal names together, which
    // unique needs because it removes only neighbours.
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
  }

  // The cache owns the returned face, so callers must not free it. A file that fails to open, or
  // has no scalable outlines, is remembered as null and not tried again. The text must have the
  // "file#index" form that MatchFile produces.
  FT_Face OpenFace(const std::string& fileAndIndex) {
    auto found = faces.find(fileAndIndex);
    if (found != faces.end()) return found->second;
    if (library == nullptr) return nullptr;
    // Searches from the end because a path may itself contain '#': "/f/a#b.ttc#2" splits into
    // "/f/a#b.ttc" and index 2.
    const size_t hash = fileAndIndex.rfind('#');
    const std::string file = fileAndIndex.substr(0, hash);
    const long index = std::strtol(fileAndIndex.c_str() + hash + 1, nullptr, 10);
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0 || !FT_IS_SCALABLE(face)) {
      if (face != nullptr) FT_Done_Face(face);
      face = nullptr;
    }
    // Character codes given to FreeType later are looked up in this map, so they are read as
    // Unicode.
    if (face != nullptr) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    faces[fileAndIndex] = face;
    return face;
  }
};

// Built on first use. The lock is a member, so callers fetch the system first and then lock it.
FontSystem& Fonts() {
  static FontSystem system;
  return system;
}

const Substitute* FindSubstitute(const char* face) {
  for (const Substitute& s : kSubstitutes)
    if (EqualIgnoringAsciiCase(s.face, face)) return &s;
  return nullptr;
}

// Tries the name itself, then its substitutes, then the default family. With Verdana absent and
// DejaVu Sans installed, "Verdana" gives "DejaVu Sans". If none is installed, the name is passed
// on unchanged and MatchFile lets fontconfig choose, so false comes back only when fontconfig did
// not start.
bool ResolveLocked(FontSystem& fonts, const char* face, char out[kDeviceFaceNameSize]) {
  if (face != nullptr && fonts.FamilyInstalled(face)) {
    CopyName(out, face);
    return true;
  }
  if (const Substitute* s = face != nullptr ? FindSubstitute(face) : nullptr) {
    for (const char* family : s->families) {
      if (fonts.FamilyInstalled(family)) {
        CopyName(out, family);
        return true;
      }
    }
  }
  if (fonts.FamilyInstalled(kDefaultFamily)) {
    CopyName(out, kDefaultFamily);
    return true;
  }
  // Whatever fontconfig picks for the name.
  CopyName(out, face != nullptr ? face : "");
  return fonts.fontconfigReady;
}

// Stricter than ResolveLocked: the default family does not count, so an unknown name is reported
// as missing even though text in it can still be drawn. The name must not be null, because
// FindSubstitute reads it.
bool FaceExistsLocked(FontSystem& fonts, const char* face) {
  if (fonts.FamilyInstalled(face)) return true;
  const Substitute* s = FindSubstitute(face);
  if (s == nullptr) return false;
  for (const char* family : s->families)
    if (fonts.FamilyInstalled(family)) return true;
  return false;
}

// For other character sets the result is null, and Create then skips its search by language.
const char* LanguageOfCharset(uint8_t charset) {
  switch (charset) {
    case 128: return "ja";
    case 129: return "ko";
    case 134: return "zh-cn";
    case 136: return "zh-tw";
    default: return nullptr;
  }
}

// FreeType measures in 64ths of a pixel, and adding 32 rounds to the nearest: 800 is 12.5 pixels
// and gives 832 >> 6 = 13.
int32_t RoundedPixels(FT_Pos value) { return static_cast<int32_t>((value + 32) >> 6); }

}  // namespace

// Must be called without the font lock held, since the Japanese entry with no fixed face calls
// FaceExists, which takes it. Names that are not generic are copied unchanged.
void MapGenericFontName(char out[kDeviceFaceNameSize], const char* name) {
  if (name == nullptr) name = "";
  for (const GenericName& g : kGenericNames) {
    if (EqualIgnoringAsciiCase(g.name, name)) {
      CopyName(out, g.face);
      return;
    }
  }
  for (const JapaneseName& j : kJapaneseNames) {
    // These names are compared byte for byte, because folding ASCII letters could alter the second
    // byte of a Shift-JIS character.
    if (std::strcmp(name, j.utf8) != 0 && std::strcmp(name, j.shiftJis) != 0) continue;
    CopyName(out, j.face != nullptr ? j.face : FaceExists(kUiGothic) ? kUiGothic : kPGothic);
    return;
  }
  CopyName(out, name);
}

bool FaceExists(const char* face) {
  if (face == nullptr || face[0] == 0) return false;
  FontSystem& fonts = Fonts();
  std::lock_guard<std::mutex> guard(fonts.lock);
  return FaceExistsLocked(fonts, face);
}

bool ResolveFaceFamily(const char* face, char out[kDeviceFaceNameSize]) {
  FontSystem& fonts = Fonts();
  std::lock_guard<std::mutex> guard(fonts.lock);
  return ResolveLocked(fonts, face, out);
}

bool DeviceFontDesc::Init(int32_t size, const char* name, int bits, bool test) {
  *this = DeviceFontDesc();
  styleBits = bits;
  height = size;
  weight = (bits & kDeviceFontBold) ? 700 : 400;
  italic = (bits & kDeviceFontItalic) != 0;
  // The four bits of the mask are compared as one value, so a style with further bits set among
  // them is not taken for Japanese.
  charset = (bits & 0xF0) == kDeviceFontJapanese ? 128 : 0;
  // Without the test the name is stored as given and the result is always true; Create maps it
  // later. With the test the mapped name is stored, and the result tells whether it or a
  // substitute is installed. Create mapping it a second time does no harm, as the mapped faces are
  // not generic names themselves.
  if (!test) {
    CopyName(face, name);
    return true;
  }
  MapGenericFontName(face, name);
  return FaceExists(face);
}

DeviceFont* DeviceFont::Create(const DeviceFontDesc& desc) {
  char mapped[kDeviceFaceNameSize];
  // Has to come before the lock is taken, because the mapping may lock it too.
  MapGenericFontName(mapped, desc.face);
  FontSystem& fonts = Fonts();
  std::lock_guard<std::mutex> guard(fonts.lock);
  char family[kDeviceFaceNameSize];
  if (!ResolveLocked(fonts, mapped, family)) return nullptr;
  std::string file;
  // A face that is not installed falls back to a family of its character set's language.
  const char* language = LanguageOfCharset(desc.charset);
  const bool substituted = !FaceExistsLocked(fonts, mapped);
  // Two searches, the second only if the first is skipped or fails. An unknown face with character
  // set 128 first asks for any font for "ja", then for the resolved family. A face that is
  // installed or has a substitute goes straight to its family.
  if (!(substituted && language != nullptr && fonts.MatchFile(nullptr, desc.weight, desc.italic, language, 0, &file)) &&
      !fonts.MatchFile(family, desc.weight, desc.italic, nullptr, 0, &file))
    return nullptr;
  return Open(file, family, desc);
}

DeviceFont* DeviceFont::CreateForCharacter(const DeviceFontDesc& desc, uint32_t code) {
  // MatchFile reads code 0 as no character wanted, so it would accept any font here.
  if (code == 0) return nullptr;
  FontSystem& fonts = Fonts();
  std::lock_guard<std::mutex> guard(fonts.lock);
  std::string file;
  if (!fonts.MatchFile(nullptr, desc.weight, desc.italic, nullptr, code, &file)) return nullptr;
  FT_Face face = fonts.OpenFace(file);
  // Checks the opened face as well, since glyph index 0 is FreeType's sign for a missing
  // character.
  if (face == nullptr || FT_Get_Char_Index(face, code) == 0) return nullptr;
  char family[kDeviceFaceNameSize];
  CopyName(family, face->family_name);
  return Open(file, family, desc);
}

// Called with the font system's lock held.
DeviceFont* DeviceFont::Open(const std::string& file, const char* family, const DeviceFontDesc& desc) {
  FontSystem& fonts = Fonts();
  FT_Face face = fonts.OpenFace(file);
  if (face == nullptr) return nullptr;
  // The face is shared, so the pixel size goes into a size object of this font's own. It must be
  // active before FT_Set_Pixel_Sizes, which changes whichever size is active and would otherwise
  // resize another font.
  FT_Size size = nullptr;
  if (FT_New_Size(face, &size) != 0) return nullptr;
  FT_Activate_Size(size);

  const int32_t unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  // The descender is negative, so the subtraction gives the full cell height in font units: 1901 -
  // (-483) = 2384.
  const int32_t cell = face->ascender - face->descender > 0 ? face->ascender - face->descender : unitsPerEm;
  // A negative height is the em size itself, so -16 gives 16. A positive one is the cell height
  // and is scaled down: 20 with 2048 units per em and a cell of 2384 gives (40960 + 1192) / 2384 =
  // 17. Zero takes the default. The 64-bit negation keeps even the lowest 32-bit value from
  // overflowing.
  int64_t em = desc.height < 0 ? -int64_t{desc.height}
               : desc.height > 0 ? (int64_t{desc.height} * unitsPerEm + cell / 2) / cell
                                 : kDefaultEm;
  em = std::clamp<int64_t>(em, 1, kMaxEm);
  int64_t xEm = em;
  if (desc.width > 0) {
    // The face's average width at this height sets the horizontal scale.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    int64_t average = os2 != nullptr && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : unitsPerEm / 2;
    // Kept at 1 or more because the next line divides by it. With an em of 16 and an average of
    // 1024 out of 2048 units this is 8 pixels, so a wanted width of 10 gives (160 + 4) / 8 = 20
    // for the horizontal em.
    average = std::max<int64_t>(1, average * em / unitsPerEm);
    xEm = std::clamp<int64_t>((int64_t{desc.width} * em + average / 2) / average, 1, kMaxEm);
  }
  if (FT_Set_Pixel_Sizes(face, FT_UInt(xEm), FT_UInt(em)) != 0) {
    FT_Done_Size(size);
    return nullptr;
  }
  auto* font = new DeviceFont();
  // The face is borrowed from the cache, while the size belongs to this font and is released in
  // its destructor.
  font->face_ = face;
  font->size_ = size;
  // A family without a bold or an italic face gets them drawn from its
  // regular outlines, as the desktop's text output does.
  const TT_OS2* styleTable = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Either sign is enough: a face whose style flag is unset but whose weight class is 600 or more
  // must not be thickened again.
  const bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ||
                        (styleTable != nullptr && styleTable->usWeightClass >= 600);
  font->syntheticBold_ = desc.weight >= 600 && !faceBold;
  font->syntheticItalic_ = desc.italic && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
  font->emPixels_ = int32_t(em);
  font->bold_ = desc.weight >= 600;
  font->italic_ = desc.italic;
  CopyName(font->family_, family);
  DeviceFontMetrics& m = font->metrics_;
  m.ascent = RoundedPixels(size->metrics.ascender);
  // FreeType's descender is negative below the baseline; the sign is turned so that descent is
  // normally positive and can be added to the ascent.
  m.descent = RoundedPixels(-size->metrics.descender);
  m.height = m.ascent + m.descent;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->xAvgCharWidth > 0) {
    // The scale converts font units to 64ths of a pixel. 1024 units at 16 pixels for 2048 units
    // give 512, which is 8 pixels. A face without this value uses the advance of 'x' instead.
    m.averageWidth = static_cast<int32_t>(RoundedPixels(FT_MulFix(os2->xAvgCharWidth, size->metrics.x_scale)));
  } else if (FT_Load_Char(face, 'x', FT_LOAD_DEFAULT) == 0) {
    m.averageWidth = RoundedPixels(face->glyph->advance.x);
  }
  return font;
}

DeviceFont::~DeviceFont() {
  FontSystem& fonts = Fonts();
  // Releasing a size changes the shared face, so the lock is needed, and a font must not be
  // deleted by code that already holds it. The face stays cached for other fonts.
  std::lock_guard<std::mutex> guard(fonts.lock);
  if (size_ != nullptr) FT_Done_Size(static_cast<FT_Size>(size_));
}

// Another font on the same face may have activated its own size since the last call, so this has
// to precede each load, under the same lock.
bool DeviceFont::Activate() { return size_ != nullptr && FT_Activate_Size(static_cast<FT_Size>(size_)) == 0; }

// Called with the font system's lock held.
bool DeviceFont::LoadStyled(uint32_t code, bool render, bool monochrome) {
  auto* face = static_cast<FT_Face>(face_);
  if (!Activate()) return false;
  const bool synthetic = syntheticBold_ || syntheticItalic_;
  const FT_Int32 target = monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
  if (!synthetic) return FT_Load_Char(face, code, render ? FT_LOAD_RENDER | target : FT_LOAD_DEFAULT) == 0;
  // Slanting and thickening work on outlines, so embedded bitmaps are refused. Rendering waits
  // until both are done, or the picture would show the plain shape.
  if (FT_Load_Char(face, code, FT_LOAD_NO_BITMAP | target) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (syntheticItalic_) FT_GlyphSlot_Oblique(slot);
    if (syntheticBold_) FT_GlyphSlot_Embolden(slot);
  }
  return !render || FT_Render_Glyph(slot, monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0;
}

int32_t DeviceFont::Advance(uint32_t code) {
  FontSystem& fonts = Fonts();
  std::lock_guard<std::mutex> guard(fonts.lock);
  auto* face = static_cast<FT_Face>(face_);
  // A glyph that cannot be loaded has no width. A character the face lacks still loads as the
  // face's missing-glyph shape and returns that advance; HasGlyph tells the two apart.
  if (!LoadStyled(code, false, false)) return 0;
  return RoundedPixels(face->glyph->advance.x);
}

int32_t DeviceFont::MeasureText(const uint16_t* codes, int count, int32_t* height) {
  int64_t width = 0;
  // Adds advances already rounded to whole pixels, without kerning, and treats each 16-bit unit as
  // a character of its own. Advance takes the lock for each one, so it must not be held here. Null
  // codes give a width of 0.
  for (int i = 0; i < count && codes != nullptr; ++i) width += Advance(codes[i]);
  if (height != nullptr) *height = metrics_.height;
  return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
}

bool DeviceFont::HasGlyph(uint32_t code) {
  FontSystem& fonts = Fonts();
  std::lock_guard<std::mutex> guard(fonts.lock);
  return FT_Get_Char_Index(static_cast<FT_Face>(face_), code) != 0;
}

bool DeviceFont::RenderGlyph(uint32_t code, DeviceGlyphImage* out, bool monochrome) {
  FontSystem& fonts = Fonts();
  std::lock_guard<std::mutex> guard(fonts.lock);
  auto* face = static_cast<FT_Face>(face_);
  if (!LoadStyled(code, true, monochrome)) return false;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  // An empty bitmap, as for a space, passes whatever its pixel mode, because its advance is still
  // needed. On failure *out is left unchanged.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && !mono && bitmap.rows != 0) return false;
  out->width = static_cast<int32_t>(bitmap.width);
  out->height = static_cast<int32_t>(bitmap.rows);
  out->pitch = out->width;
  image_.assign(size_t(out->width) * size_t(out->height), 0);
  for (int32_t y = 0; y < out->height; ++y) {
    const int32_t pitch = bitmap.pitch;
    // A negative pitch means the buffer begins with the lowest row. With 3 rows and a pitch of -4,
    // the top row is read at offset 8 and the bottom one at 0, so the copy always runs from top to
    // bottom.
    const uint8_t* row = pitch >= 0 ? bitmap.buffer + int64_t{y} * pitch
                                    : bitmap.buffer + int64_t{out->height - 1 - y} * -pitch;
    uint8_t* to = image_.data() + size_t(y) * size_t(out->width);
    if (!mono) {
      std::memcpy(to, row, size_t(out->width));
      continue;
    }
    // One bit per pixel, highest bit first: x = 10 reads byte 1 with mask 0x20. Set bits become
    // 255, so both modes deliver one coverage byte per pixel.
    for (int32_t x = 0; x < out->width; ++x) to[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
  }
  // Points into this font's own buffer, so the picture is valid only until the next RenderGlyph on
  // this font or its destruction.
  out->coverage = image_.data();
  out->left = face->glyph->bitmap_left;
  out->top = face->glyph->bitmap_top;
  out->advance = RoundedPixels(face->glyph->advance.x);
  return true;
}

void ListDeviceFontFamilies(std::vector<std::string>* out) {
  FontSystem& fonts = Fonts();
  std::lock_guard<std::mutex> guard(fonts.lock);
  fonts.ListFamilies(out);
}

bool IsSubpixelSmoothingOn() {
  FontSystem& fonts = Fonts();
  std::lock_guard<std::mutex> guard(fonts.lock);
  if (!fonts.fontconfigReady) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  // The pattern names no font, so the substitutions fill it with what the configuration sets for
  // text in general.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  // These values stand when the configuration says nothing: the unknown subpixel order then makes
  // the answer false.
  FcBool antialias = FcTrue;
  int rgba = FC_RGBA_UNKNOWN;
  FcPatternGetBool(pattern, FC_ANTIALIAS, 0, &antialias);
  FcPatternGetInteger(pattern, FC_RGBA, 0, &rgba);
  FcPatternDestroy(pattern);
  return antialias && rgba != FC_RGBA_UNKNOWN && rgba != FC_RGBA_NONE;
}

}  // namespace vxm
