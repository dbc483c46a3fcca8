/*
 * Drives the script object vexil.text.TextRenderer and checks what its calls leave behind in the
 * engine. The helpers assemble script blocks as text, run them, and then read either the movie's
 * list of font tables or a script variable. Tables are matched by font name and style, and a
 * repeated call refills an existing table. The maximum level belongs to the text settings that
 * also own the glyph caches, so an actual change of level empties them.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/builtins/language/library_fixture.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/glyph_cache.h"

namespace vxm::test {
namespace {

// Every helper builds on PushRenderer, which leaves exactly one value on the stack; the lines put
// before and after it have to balance around that.
class TextRendererNativesTest : public LibraryTest {
 protected:
  // A script line block that leaves vexil.text.TextRenderer on the stack.
  static std::string PushRenderer() {
    return "Push \"vexil\"\nReadVariable\nPush \"text\"\nReadMember\nPush \"TextRenderer\"\nReadMember\n";
  }
  // setAdvancedAntialiasingTable with the table pushed by `table` (the
  // lines leave one value) and the three texts.
  bool SetTable(const std::string& name, const std::string& style, const std::string& colour,
                const std::string& table) {
    // Arguments go on the stack last first: the table, the colour, the style, the name, then the
    // count of 4. Drop removes the call's result. The return value only says that the script ran,
    // not that a table was installed.
    return Run(table + "Push \"" + colour + "\", \"" + style + "\", \"" + name + "\", 4\n" + PushRenderer() +
               "Push \"setAdvancedAntialiasingTable\"\nCallMember\nDrop\n");
  }
  std::string ReadMaxLevel() {
    // The name "level" is pushed before the renderer because WriteVariable needs it below the
    // value.
    EXPECT_TRUE(Run("Push \"level\"\n" + PushRenderer() + "Push \"maxLevel\"\nReadMember\nWriteVariable\n"));
    return Variable("level");
  }
  // The value is pasted in as script source, so 3.9 arrives as a number and a quoted "4" as a
  // string.
  void WriteMaxLevel(const std::string& value) {
    EXPECT_TRUE(Run(PushRenderer() + "Push \"maxLevel\", " + value + "\nWriteMember\n"));
  }
  AaFontTableList* Tables() { return MovieFontTables(root()); }
};

// One element {fontSize: 12, insideCutoff: 0.6, outsideCutoff: -0.6}.
const char* kOneElement =
    "Push \"fontSize\", 12, \"insideCutoff\", 0.6, \"outsideCutoff\", -0.6, 3\nMakeObject\nPush 1\nMakeArray\n";

// Only the exact text "light" selects the light record; "Light" with a capital still gives a dark
// one. Each new pair of name and style is appended, which is why the later tables are found at 1
// and 2.
TEST_F(TextRendererNativesTest, InstallsOneDarkRecordForAnyColourTextButLight) {
  ASSERT_TRUE(SetTable("Arial", "bold", "dark", kOneElement));
  ASSERT_EQ(Tables()->Count(), 1);
  const AaFontTable* t = Tables()->At(0);
  EXPECT_STREQ(t->name.Data(), "Arial");
  EXPECT_EQ(t->style, kAaStyleBold);
  ASSERT_EQ(t->RecordCount(), 1);
  const AaTableRecord& r = *t->Record(0);
  EXPECT_EQ(r.size, 12.0f);
  EXPECT_EQ(r.colorType, kAaDarkText);
  // The script's number is narrowed to a float when stored, so it has to be compared with 0.6f;
  // the double 0.6 would not be equal.
  EXPECT_EQ(r.insideCutoff, 0.6f);
  EXPECT_EQ(r.outsideCutoff, -0.6f);
  EXPECT_EQ(r.rampExponent, 1.0f);
  ASSERT_TRUE(SetTable("Verdana", "italic", "Light", kOneElement));  // "light" compares exactly
  EXPECT_EQ(Tables()->At(1)->Record(0)->colorType, kAaDarkText);
  ASSERT_TRUE(SetTable("Verdana", "bolditalic", "light", kOneElement));
  EXPECT_EQ(Tables()->At(2)->Record(0)->colorType, kAaLightText);
}

// Style names compare exactly, and an unknown one such as "Bold" or "heavy" counts as normal.
TEST_F(TextRendererNativesTest, StyleNamesAndUnknownStyles) {
  const struct {
    const char* text;
    uint32_t style;
  } cases[] = {{"normal", 0}, {"bold", 1}, {"italic", 2}, {"bolditalic", 3}, {"Bold", 0}, {"heavy", 0}};
  int i = 0;
  for (const auto& c : cases) {
    // A name of its own for each case keeps a table installed earlier from answering the lookup.
    const std::string name = "F" + std::to_string(i++);
    ASSERT_TRUE(SetTable(name, c.text, "dark", kOneElement));
    const AaFontTable* t = FindFontTable(Tables(), name.c_str(), c.style);
    ASSERT_NE(t, nullptr) << c.text;
    EXPECT_EQ(t->style, c.style) << c.text;
  }
}

TEST_F(TextRendererNativesTest, ASecondCallReplacesTheRecordsAndBoldItalicAnswersBold) {
  ASSERT_TRUE(SetTable("Arial", "bold", "dark", kOneElement));
  // The object pushed last becomes element 0, so the record of size 8 is expected before the one
  // of size 20.
  ASSERT_TRUE(SetTable("Arial", "bold", "dark",
                       "Push \"fontSize\", 20, 1\nMakeObject\nPush \"fontSize\", 8, 1\nMakeObject\nPush 2\nMakeArray\n"));
  ASSERT_EQ(Tables()->Count(), 1);
  const AaFontTable* t = Tables()->At(0);
  ASSERT_EQ(t->RecordCount(), 2);
  // Array order is kept; an element without cutoffs keeps 0.5 / -0.56.
  EXPECT_EQ(t->Record(0)->size, 8.0f);
  EXPECT_EQ(t->Record(1)->size, 20.0f);
  EXPECT_EQ(t->Record(0)->insideCutoff, 0.5f);
  EXPECT_EQ(t->Record(0)->outsideCutoff, -0.56f);

  ASSERT_TRUE(SetTable("Georgia", "bolditalic", "dark", kOneElement));
  // Georgia has only a bold italic table, and asking for bold finds that one. The empty array then
  // clears its records while the table itself stays in the list.
  ASSERT_TRUE(SetTable("Georgia", "bold", "dark", "Push 0\nMakeArray\n"));
  ASSERT_EQ(Tables()->Count(), 2);
  EXPECT_EQ(Tables()->At(1)->style, kAaStyleBoldItalic);
  EXPECT_EQ(Tables()->At(1)->RecordCount(), 0);  // emptied, not a new bold table
}

// A wrong call is silently ignored: the script still runs to its end, and no table is added, not
// even an empty one.
TEST_F(TextRendererNativesTest, WrongArgumentsChangeNothing) {
  // Three arguments, a number for a text, a text for the table.
  ASSERT_TRUE(Run(std::string("Push \"dark\", \"bold\", \"Arial\", 3\n") + PushRenderer() +
                  "Push \"setAdvancedAntialiasingTable\"\nCallMember\nDrop\n"));
  ASSERT_TRUE(Run(std::string(kOneElement) + "Push \"dark\", 7, \"Arial\", 4\n" + PushRenderer() +
                  "Push \"setAdvancedAntialiasingTable\"\nCallMember\nDrop\n"));
  ASSERT_TRUE(SetTable("Arial", "bold", "dark", "Push \"not a table\"\n"));
  EXPECT_EQ(Tables()->Count(), 0);
}

TEST_F(TextRendererNativesTest, ElementsThatAreNotObjectsAndTextValuesAreSkipped) {
  // The array holds the number 5 and one object. The number is skipped without leaving a gap, so
  // there is a single record.
  ASSERT_TRUE(SetTable("Arial", "normal", "dark",
                       "Push \"fontSize\", \"30\", \"insideCutoff\", true, 2\nMakeObject\nPush 5\nPush 2\nMakeArray\n"));
  const AaFontTable* t = Tables()->At(0);
  ASSERT_EQ(t->RecordCount(), 1);
  EXPECT_EQ(t->Record(0)->size, 16.0f);  // a text or a boolean leaves the default
  EXPECT_EQ(t->Record(0)->insideCutoff, 0.5f);
}

TEST_F(TextRendererNativesTest, MaxLevelTakesThreeFourAndSevenOnly) {
  EXPECT_EQ(ReadMaxLevel(), "4");
  WriteMaxLevel("7");
  EXPECT_EQ(ReadMaxLevel(), "7");
  // The level is 7 at this point, so reading 7 again shows that 6 was ignored and not rounded to a
  // neighbouring level.
  WriteMaxLevel("6");
  EXPECT_EQ(ReadMaxLevel(), "7");
  WriteMaxLevel("3.9");  // to an integer first
  EXPECT_EQ(ReadMaxLevel(), "3");
  // A string is converted to a number before it is checked, so it is accepted as well.
  WriteMaxLevel("\"4\"");
  EXPECT_EQ(ReadMaxLevel(), "4");
}

TEST_F(TextRendererNativesTest, ChangingTheLevelEmptiesTheGlyphCaches) {
  AaSettings* settings = GetTextAaSettings(&p());
  ASSERT_NE(settings, nullptr);
  GlyphCache* images = settings->OpenGlyphImageCache();
  ASSERT_NE(images, nullptr);
  // The asserts inside return from the lambda only. A failed insertion is still noticed below,
  // where the entry count is compared with 1.
  auto insertOne = [&](uint32_t word) {
    GlyphImage* image = NewGlyphImage(settings->engine, 0, 2, 2, 0);
    ASSERT_NE(image, nullptr);
    AddGlyphImageRef(image);
    const uint32_t key[3] = {word, 0, 0};
    ASSERT_EQ(Insert(settings->engine, images, key, image), 0);
  };
  // The one entry has to survive the next two writes; otherwise the final count of 0 would prove
  // nothing about the change to 7.
  insertOne(1);
  WriteMaxLevel("4");  // the level held already: no flush
  EXPECT_EQ(images->entryCount, 1u);
  // 5 is not an accepted level, so the setting stays at 4 and the cache is left alone.
  WriteMaxLevel("5");
  EXPECT_EQ(images->entryCount, 1u);
  WriteMaxLevel("7");
  EXPECT_EQ(images->entryCount, 0u);
}

}  // namespace
}  // namespace vxm::test
