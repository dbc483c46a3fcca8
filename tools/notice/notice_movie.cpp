/*
 * Assembles the movie in one pass: the characters of the text and the countdown are collected,
 * their outlines are read into a glyph table, and that table feeds both the embedded font and the
 * text records. CentredLine turns a string into glyph indices and advances, so the table must be
 * complete before it runs. The font goes out before the texts that refer to it, and the texts
 * before their placements. A font that cannot be opened, or that lacks one of the characters,
 * yields empty bytes.
 */
#include "tools/notice/notice_movie.h"

#include <map>
#include <vector>

#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/text_tags.h"
#include "tools/notice/glyph_outlines.h"

namespace vxm::tools {
namespace {

constexpr uint16_t kFontId = 1;
constexpr uint16_t kLineTextId = 2;
constexpr uint16_t kFirstDigitTextId = 3;  // "1" .. "5" follow
constexpr uint16_t kLineHeight = 24 * 20;  // twips
constexpr uint16_t kDigitHeight = 96 * 20;
constexpr Rgba kBackground{0x1E, 0x26, 0x36, 255};
constexpr Rgba kTextColour{0xFF, 0xFF, 0xFF, 255};

// A glyph's place in the vector is its index in the text records and in the embedded font, so both
// members must grow together and keep their order.
struct FontTable {
  std::vector<FontGlyph> glyphs;
  std::map<uint32_t, uint32_t> indexOf;
};

// Truncates: 512 em units at a height of 480 twips give 512 * 480 / 1024 = 240 twips.
int32_t Scaled(int32_t emUnits, uint16_t height) { return emUnits * int32_t(height) / kGlyphEmUnits; }

// One line of static text, centred horizontally with its baseline at y.
StaticText CentredLine(uint16_t id, const std::string& text, uint16_t height, int32_t baseline,
                       const FontTable& font) {
  TextRecord record;
  record.fontId = kFontId;
  record.height = height;
  record.color = kTextColour;
  int32_t width = 0;
  for (unsigned char c : text) {
    // The lookup throws for a character that was not put in the table beforehand.
    const FontGlyph& glyph = font.glyphs[font.indexOf.at(c)];
    const int32_t advance = Scaled(glyph.advance, height);
    record.glyphs.push_back({font.indexOf.at(c), advance});
    width += advance;
  }
  record.xOffset = 0;
  record.yOffset = 0;
  StaticText out;
  out.code = 11;
  out.id = id;
  out.bounds = RectRecord{0, width, -int32_t(height), int32_t(height) / 4, -1};
  out.matrix = MatrixRecord::Translate((kNoticeStageWidth * 20 - width) / 2, baseline);
  out.records = {record};
  return out;
}

Placement PlaceAt(uint16_t id, uint16_t depth) {
  Placement place;
  place.depth = depth;
  place.characterId = id;
  place.matrix = MatrixRecord{};
  return place;
}

}  // namespace

std::string NoticeText() { return std::string("Please start ") + kNoticeLauncherName + " from its launcher."; }

Bytes BuildNoticeMovie(const std::string& fontPath) {
  std::unique_ptr<OutlineFont> outlines = OutlineFont::Open(fontPath);
  if (outlines == nullptr) return {};
  std::string characters = NoticeText();
  // This makes one character a number, so the countdown cannot go past 9.
  for (int n = 1; n <= kNoticeCountdown; ++n) characters += char('0' + n);

  FontTable font;
  for (unsigned char c : characters) {
    if (font.indexOf.count(c)) continue;
    FontGlyph glyph;
    if (!outlines->Glyph(c, &glyph)) return {};
    // The size before the push is the index the new glyph is about to get.
    font.indexOf[c] = uint32_t(font.glyphs.size());
    font.glyphs.push_back(glyph);
  }

  MovieBuilder movie(8);
  movie.FrameRect(RectRecord{0, kNoticeStageWidth * 20, 0, kNoticeStageHeight * 20, -1});
  movie.FrameRate(0x0100);  // one frame a second
  TagStream& tags = movie.tags();
  tags.Tag(EncodeBackgroundColor(kBackground));

  FontWithLayout embedded;
  embedded.code = 48;
  embedded.id = kFontId;
  embedded.flags = 0x80;
  embedded.name = outlines->familyName().empty() ? "Sans" : outlines->familyName();
  embedded.glyphs = font.glyphs;
  embedded.ascent = outlines->ascent();
  embedded.descent = outlines->descent();
  tags.Tag(EncodeFontWithLayout(embedded));
  tags.Tag(EncodeStaticText(CentredLine(kLineTextId, NoticeText(), kLineHeight, 60 * 20, font)));
  for (int n = 1; n <= kNoticeCountdown; ++n) {
    tags.Tag(EncodeStaticText(CentredLine(uint16_t(kFirstDigitTextId + n - 1), std::string(1, char('0' + n)),
                                          kDigitHeight, 200 * 20, font)));
  }

  // Frame k (1-based) shows the digit kNoticeCountdown - k + 1.
  tags.Tag(EncodePlacement(PlaceAt(kLineTextId, 1)));
  for (int frame = 1; frame <= kNoticeCountdown; ++frame) {
    const int digit = kNoticeCountdown - frame + 1;
    // Depth 2 is emptied before the next digit takes it; the line of text stays at depth 1.
    if (frame > 1) tags.Tag(EncodeRemove2(2));
    tags.Tag(EncodePlacement(PlaceAt(uint16_t(kFirstDigitTextId + digit - 1), 2)));
    tags.FrameEnd();
  }
  // Five seconds after the first frame: quit.
  ActionAssembler actions;
  // The actions sit in a sixth frame, so the "1" of frame five keeps its full second.
  actions.OpenUrl("VXCommand:quit", "").Op(0x07).End();
  tags.Tag(EncodeFrameActions(actions.Finish()));
  tags.FrameEnd();
  return movie.Build();
}

}  // namespace vxm::tools
