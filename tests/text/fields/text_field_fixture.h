// Text fields placed from builder-made movies: a font of tag 48 (or 75)
// with layout whose glyphs have chosen advances, an edit-text record, and
// helpers that put text into the field and read lines back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/player/timeline/timeline_fixture.h"
#include "text/fields/edit_text.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/text_tags.h"

namespace vxm::test {

using tools::FontGlyph;
using tools::ShapeFormat;
using tools::ShapeRecords;

// A glyph box half an em wide.
inline FontGlyph BoxGlyph(uint16_t code, int16_t advance) {
  ShapeRecords r(ShapeFormat::ForCode(32), 1, 0);
  r.StyleChange(ShapeRecords::Change{{{0, -1024}}, 1u, {}, {}, nullptr, -1});
  r.Line(512, 0).Line(0, 1024).Line(-512, 0).Line(0, -1024);
  r.EndShape();
  FontGlyph g;
  g.shape = r.Finish(true);
  g.code = code;
  g.advance = advance;
  return g;
}

struct FontSpec {
  uint16_t code = 48;
  uint8_t flags = 0x80;  // layout
  uint8_t language = 1;
  std::string name = "Box";
  int16_t ascent = 800, descent = 224;
  // (character, advance in font units), sorted by character.
  std::vector<std::pair<uint16_t, int16_t>> glyphs;
  std::vector<tools::KerningPair> kerning;
};

// Glyphs ' ', '-', '.', 'a'..'z' of 512 units (half the 1024 em), 'W' of 1024.
inline FontSpec DefaultFont() {
  FontSpec f;
  f.glyphs.push_back({' ', 512});
  f.glyphs.push_back({'-', 512});
  f.glyphs.push_back({'.', 512});
  f.glyphs.push_back({'W', 1024});
  for (uint16_t c = 'a'; c <= 'z'; ++c) f.glyphs.push_back({c, 512});
  return f;
}

// The font record of the spec under the character id, with box glyphs.
inline tools::FontWithLayout BoxFontRecord(const FontSpec& font = DefaultFont(), uint16_t id = 1) {
  tools::FontWithLayout f;
  f.code = font.code;
  f.id = id;
  f.flags = font.flags;
  f.language = font.language;
  f.name = font.name;
  f.ascent = font.ascent;
  f.descent = font.descent;
  f.kerning = font.kerning;
  for (const auto& [code, advance] : font.glyphs) f.glyphs.push_back(BoxGlyph(code, advance));
  return f;
}

// Field 2 of font 1 at 12 points, embedded, of the rectangle in twips.
inline tools::TextField EmbeddedField(int32_t width, int32_t height, uint16_t flags = 0x0100) {
  tools::TextField f;
  f.id = 2;
  f.bounds = {0, width, 0, height, -1};
  f.flags = flags;
  f.fontId = 1;
  f.height = 240;
  return f;
}

class TextFieldTest : public TimelineTest {
 protected:
  // Places field 2 (font 1) at depth 1 of a movie of the version; null when
  // nothing was placed.
  EditText* Place(const tools::TextField& field, int version = 8, const FontSpec& font = DefaultFont(),
                  bool withFont = true) {
    MovieBuilder b(version);
    if (withFont) b.tags().Tag(tools::EncodeFontWithLayout(LayoutFont(font)));
    return PlayWithField(b, field);
  }

  // Ends the movie with the field placed at depth 1 as "field", plays it
  // and gives the field; null when nothing was placed.
  EditText* PlayWithField(MovieBuilder& b, const tools::TextField& field) {
    b.tags().Tag(tools::EncodeTextField(field));
    tools::Placement p;
    p.characterId = field.id;
    p.depth = 1;
    p.name = std::string("field");
    b.tags().Tag(tools::EncodePlacement(p));
    b.tags().FrameEnd();
    movie_ = Start(b.Build());
    object_ = list().root->firstChild != nullptr ? At(list().root->firstChild, 1) : nullptr;
    if (object_ == nullptr) return nullptr;
    EditText* text = EditTextOf(object_);
    if (text != nullptr) text->UpdateMatrix();
    return text;
  }

  // The font record (id 1) of the spec, with box glyphs.
  static tools::FontWithLayout LayoutFont(const FontSpec& font) { return BoxFontRecord(font); }

  // Exports "pic" (sprite 4): a clip holding a 40 x 30 pixel box (shape 3)
  // of the colour.
  static void AddPictureClip(MovieBuilder& b, tools::Rgba colour) {
    tools::ShapeDef box;
    box.id = 3;
    box.bounds = {0, 800, 0, 600, -1};
    box.styles.fills.push_back(tools::FillStyle::Solid(colour));
    ShapeRecords r(ShapeFormat::ForCode(32), box.styles.FillBits(), box.styles.LineBits());
    r.StyleChange(ShapeRecords::Change{{{0, 0}}, 1u, {}, {}, nullptr, -1});
    r.Line(800, 0).Line(0, 600).Line(-800, 0).Line(0, -600);
    r.EndShape();
    box.records = r.Finish();
    b.tags().Tag(tools::EncodeShape(box));
    tools::TagStream inner;
    tools::Placement shown;
    shown.characterId = 3;
    shown.depth = 1;
    inner.Tag(tools::EncodePlacement(shown)).FrameEnd();
    b.tags().Tag(tools::EncodeSprite(4, inner));
    b.tags().Tag(tools::EncodeExports({{4, "pic"}}));
  }

  static tools::TextField Embedded(int32_t width, int32_t height, uint16_t flags = 0x0100) {
    return EmbeddedField(width, height, flags);
  }

  static bool SetText(EditText* field, const std::u16string& text) {
    return field->ReplaceAllText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()));
  }
  // The lines as text.
  static std::vector<std::u16string> Lines(const EditText* field) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < field->lineCount; ++i) {
      std::u16string line;
      for (int32_t k = 0; k < field->lines[i]->count; ++k) line += char16_t(field->lines[i]->cells[k].ch);
      out.push_back(line);
    }
    return out;
  }

  Sprite* movie_ = nullptr;
  DisplayObject* object_ = nullptr;
};

}  // namespace vxm::test
