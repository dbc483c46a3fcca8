// Editing fixtures over placed text fields: a font with letters of both
// cases, digits and punctuation, key helpers, and the text read back whole.
#pragma once

#include <cstring>
#include <string>

#include "core/memory/mem_alloc.h"
#include "player/input/key_event.h"
#include "player/player_globals.h"
#include "tests/text/fields/text_field_fixture.h"

namespace vxm::test {

// Every glyph 512 units wide (120 twips at 12 points): space, punctuation,
// digits and letters of both cases.
inline FontSpec FullFont() {
  FontSpec f;
  for (uint16_t c : std::u16string(u" -.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
    f.glyphs.push_back({c, 512});
  return f;
}

// Upper-case letters only.
inline FontSpec CapitalsFont() {
  FontSpec f;
  for (uint16_t c = 'A'; c <= 'Z'; ++c) f.glyphs.push_back({c, 512});
  return f;
}

// Record flags of an input field with embedded outlines.
constexpr uint16_t kInput = 0x0100;
constexpr uint16_t kInputMultiline = 0x0100 | 0x0020;

class TextEditTest : public TextFieldTest {
 protected:
  void TearDown() override {
    ProcessPlayerGlobals()->insertMode = 1;
    TextFieldTest::TearDown();
  }

  // An embedded input field of the size (twips) in a movie of the version.
  EditText* Field(uint16_t flags = kInput, int version = 8, int32_t width = 4000, int32_t height = 2000,
                  const FontSpec& font = FullFont(), std::optional<uint16_t> maxLength = std::nullopt) {
    tools::TextField f = Embedded(width, height, flags);
    f.maxLength = maxLength;
    if (maxLength) f.flags |= 0x0002;
    EditText* field = Place(f, version, font);
    if (field != nullptr) field->globals = ProcessPlayerGlobals();
    return field;
  }

  static std::u16string Text(const EditText* field) {
    std::u16string out;
    for (const std::u16string& line : Lines(field)) out += line;
    return out;
  }
  static void Type(EditText* field, const std::u16string& text) {
    for (char16_t c : text) field->HandleKey(KeyEvent::Make(c, false));
  }
  static uint8_t Key(EditText* field, uint32_t code, bool shift = false, bool control = false) {
    return field->HandleKey(KeyEvent::Make(code, true, shift, control));
  }
  static void SetRestrict(EditText* field, const char* text) {
    MemFree(field->restrictText);
    field->restrictText = nullptr;
    if (text == nullptr) return;
    const size_t n = std::strlen(text) + 1;
    field->restrictText = static_cast<char*>(MemAlloc(n));
    std::memcpy(field->restrictText, text, n);
  }
  static void Select(EditText* field, int32_t begin, int32_t end) { field->SetSelection(begin, end, true); }
};

}  // namespace vxm::test
