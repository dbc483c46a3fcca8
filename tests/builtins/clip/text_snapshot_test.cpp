// TextSnapshot through script: getTextSnapshot on a clip holding two static
// texts ("ab" over "c", and "de"), counting, reading with and without line
// endings, finding, selecting, selection colours, hit tests and run
// information; snapshots of things that are no clip, of clips nested too
// deep and of clips that went away.
#include <gtest/gtest.h>

#include <string>

#include "tests/builtins/language/natives_fixture.h"
#include "player/display/display_object.h"
#include "player/display/static_text_selection.h"
#include "player/timeline/timeline_thread.h"
#include "tests/text/fields/text_field_fixture.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/text_tags.h"

namespace vxm::test {
namespace {

using tools::TextRecord;

// Builds a small movie in memory, plays it and drives the snapshot object with short scripts whose
// results come back as text in the variable r. The first frame shows the clip holder with two
// static texts, and the second frame removes it. SetUp leaves a snapshot of holder in the script
// variable s, which the tests start from. Positions run on through both texts: 0 to 2 are a, b and
// c at depth 1, 3 and 4 are d and e at depth 2. Selections are also read straight from the display
// objects, to see what the script calls left there.
TextRecord Record(std::optional<uint16_t> font, int16_t x, int16_t y, std::vector<tools::GlyphEntry> glyphs) {
  TextRecord r;
  r.fontId = font;
  r.height = 240;
  r.xOffset = x;
  r.yOffset = y;
  r.color = tools::Rgba{0x11, 0x22, 0x33, 255};
  r.glyphs = std::move(glyphs);
  return r;
}

// Font 1: 'a'..'h' (glyphs 0..7), each 512 of 1024 units wide: 120 twips
// (6 pixels) at the 240-twip height.
tools::Bytes SnapshotMovie() {
  MovieBuilder b(8);
  tools::FontWithLayout font;
  font.id = 1;
  font.flags = 0x80;
  font.name = "Box";
  font.ascent = 800;
  font.descent = 224;
  // Glyph index and letter run in step, index 0 for 'a' up to 7 for 'h'. The records below name
  // glyphs by index, so {3, 200} is "d" followed by an advance of 200 twips.
  for (uint16_t c = 'a'; c <= 'h'; ++c) font.glyphs.push_back(BoxGlyph(c, 512));
  b.tags().Tag(tools::EncodeFontWithLayout(font));
  tools::StaticText first;
  first.id = 2;
  first.bounds = {0, 2000, 0, 2000, -1};
  // "ab" on the baseline at 300 twips (15 pixels), "c" on a line below.
  first.records = {Record(1, 0, 300, {{0, 200}, {1, 200}}), Record(std::nullopt, 0, 900, {{2, 200}})};
  b.tags().Tag(tools::EncodeStaticText(first));
  tools::StaticText second;
  second.id = 3;
  second.bounds = {0, 2000, 0, 2000, -1};
  second.records = {Record(1, 0, 300, {{3, 200}, {4, 200}})};
  b.tags().Tag(tools::EncodeStaticText(second));
  tools::TagStream holder;
  // The depths 1 and 2 are what Text() and Selection() look the two static texts up by, and they
  // also give the order in which the snapshot strings the texts together.
  tools::Placement p1;
  p1.characterId = 2;
  p1.depth = 1;
  tools::Placement p2;
  p2.characterId = 3;
  p2.depth = 2;
  p2.matrix = tools::MatrixRecord::Translate(2000, 0);  // 100 pixels right
  holder.Tag(tools::EncodePlacement(p1)).Tag(tools::EncodePlacement(p2)).FrameEnd();
  b.tags().Tag(tools::EncodeSprite(4, holder));
  tools::Placement h;
  h.characterId = 4;
  h.depth = 1;
  h.name = std::string("holder");
  b.tags().Tag(tools::EncodePlacement(h));
  b.tags().FrameEnd();
  // The second frame takes away depth 1 of the root, which is holder. GotoRootFrame(1) leads here
  // when a test needs the clip gone while its snapshot lives on.
  b.tags().Tag(tools::EncodeRemove2(1));
  b.tags().FrameEnd();
  return b.Build();
}

class TextSnapshotTest : public NativesTest {
 protected:
  // Makes its own player and does not call the base SetUp. The order matters: the movie has to
  // play before root() has a security context to run scripts under, and holder has to stand on the
  // stage before the last script asks it for the snapshot s.
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    tools::Bytes movie = SnapshotMovie();
    ASSERT_TRUE(p().PlayRootMovieBytes(movie.data(), movie.size()));
    p().currentContext = &root()->security;
    p().RecalcView(0);
    Global();
    // The name "s" is pushed first and waits at the bottom of the stack until WriteVariable takes
    // it together with the result. The 0 is the count of arguments for CallMember.
    ASSERT_TRUE(Run("Push \"s\", 0, \"holder\"\nReadVariable\nPush \"getTextSnapshot\"\nCallMember\nWriteVariable\n"));
  }
  // r = s.method(args), args given as pushes in script order; r as text.
  std::string Call(const std::string& method, const std::vector<std::string>& args = {}, const char* on = "s") {
    std::string push = "Push \"r\"";
    for (auto it = args.rbegin(); it != args.rend(); ++it) push += ", " + *it;
    push += ", " + std::to_string(args.size()) + ", \"" + on + "\"";
    if (!Run(push + "\nReadVariable\nPush \"" + method + "\"\nCallMember\nWriteVariable\n")) return "<no run>";
    return Variable("r");
  }
  // Walks the children of holder for the one at the given depth. Gives null when holder has left
  // the stage or when no child stands at that depth.
  DisplayObject* Text(int32_t depth) {
    TimelineThread* holder = p().FindClipByPath("holder");
    if (holder == nullptr) return nullptr;
    for (DisplayObject* o = holder->displayObject->firstChild; o != nullptr; o = o->next) {
      if (o->depth == depth) return o;
    }
    return nullptr;
  }
  // Null means that the static text carries no selection data at all, which differs from data in
  // which no glyph is selected. The pointer belongs to the display object, and a new snapshot
  // drops it, so fetch it again after each script call rather than keeping it.
  const StaticTextSelection* Selection(int32_t depth) {
    DisplayObject* o = Text(depth);
    return o != nullptr ? static_cast<const StaticTextSelection*>(o->extras().staticTextSelection) : nullptr;
  }
};

TEST_F(TextSnapshotTest, CountsAndReadsTheTextOfTheClipsStaticTexts) {
  EXPECT_EQ(Call("getCount"), "5");
  EXPECT_EQ(Call("getCount", {"1"}), "undefined");  // the count of arguments must match
  // An end past the last position is cut to the text, so 1000 reads up to "e".
  EXPECT_EQ(Call("getText", {"0", "1000"}), "abcde");
  EXPECT_EQ(Call("getText", {"1", "3"}), "bc");  // the end is exclusive
  // With line endings a newline stands between the two records of the first text as well as
  // between the two texts.
  EXPECT_EQ(Call("getText", {"0", "1000", "true"}), "ab\nc\nde");
  // The range starts at the first letter of the second text, and no newline is put in front of it:
  // line endings appear just between letters that are both in the range.
  EXPECT_EQ(Call("getText", {"3", "5", "true"}), "de");
  EXPECT_EQ(Call("getText", {"0"}), "undefined");
}

TEST_F(TextSnapshotTest, FindsTextWithAndWithoutCase) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  // The arguments are start position, text and whether case counts. "cd" is found at 2 although c
  // ends the first text and d begins the second, so the search runs over the joined text. From 3
  // on no c is left. A start equal to the count of 5, a negative start, an empty text and a text
  // longer than what remains all give -1, while a missing argument gives undefined.
  const Case cases[] = {
      {{"0", "\"CD\"", "false"}, "2"}, {{"0", "\"CD\"", "true"}, "-1"}, {{"0", "\"cd\"", "true"}, "2"},
      {{"3", "\"cd\"", "true"}, "-1"}, {{"5", "\"a\"", "true"}, "-1"},  {{"-1", "\"a\"", "true"}, "-1"},
      {{"0", "\"\"", "true"}, "-1"},   {{"0", "\"cdef\"", "true"}, "-1"}, {{"0", "\"cd\""}, "undefined"},
  };
  for (const Case& c : cases) {
    // Joins the arguments into one string, so that a failing row of the table can be told from the
    // others.
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(Call("findText", c.args), c.expected) << shown;
  }
}

TEST_F(TextSnapshotTest, SelectsRangesAcrossTheStaticTexts) {
  EXPECT_EQ(Call("getSelected", {"0", "5"}), "false");
  // The end is exclusive, so positions 1, 2 and 3 are selected. The first text holds three
  // letters, which makes position 3 the glyph 0 of the second text; the checks below use these
  // indexes local to each text.
  Call("setSelected", {"1", "4", "true"});  // b, c and d
  // The assertions stop the test here if a text got no selection data, since the lines after them
  // go through the pointers.
  ASSERT_NE(Selection(1), nullptr);
  ASSERT_NE(Selection(2), nullptr);
  EXPECT_FALSE(Selection(1)->IsSelected(0));
  EXPECT_TRUE(Selection(1)->IsSelected(1));
  EXPECT_TRUE(Selection(1)->IsSelected(2));
  EXPECT_TRUE(Selection(2)->IsSelected(0));
  EXPECT_FALSE(Selection(2)->IsSelected(1));
  EXPECT_EQ(Call("getSelected", {"0", "1"}), "false");
  // One selected letter in the range is enough: b is selected and a is not, yet the range 0 to 2
  // answers true.
  EXPECT_EQ(Call("getSelected", {"0", "2"}), "true");
  EXPECT_EQ(Call("getSelected", {"4", "5"}), "false");
  EXPECT_EQ(Call("getSelectedText"), "bcd");
  // The newlines fall where the lines change between the selected letters: b ends the first line,
  // c is a line of its own and d opens the other text.
  EXPECT_EQ(Call("getSelectedText", {"true"}), "b\nc\nd");
  // Clearing the whole range empties the selection, and the selected text is then an empty string,
  // not undefined.
  Call("setSelected", {"0", "5", "false"});
  EXPECT_EQ(Call("getSelected", {"0", "5"}), "false");
  EXPECT_EQ(Call("getSelectedText"), "");
}

TEST_F(TextSnapshotTest, ANewSnapshotClearsTheSelections) {
  Call("setSelected", {"0", "2", "true"});
  ASSERT_NE(Selection(1), nullptr);
  // The second snapshot is taken of the same clip and stored in t, while s stays alive.
  ASSERT_TRUE(Run("Push \"t\", 0, \"holder\"\nReadVariable\nPush \"getTextSnapshot\"\nCallMember\nWriteVariable\n"));
  // The selection lives on the static texts and is shared by the snapshots of a clip. Taking t
  // therefore also empties what the older s reports in the next line.
  EXPECT_EQ(Selection(1), nullptr);
  EXPECT_EQ(Call("getSelected", {"0", "5"}), "false");
}

TEST_F(TextSnapshotTest, SelectColourIsTheRgbWithFullAlpha) {
  Call("setSelectColor", {"16711680"});  // 0xFF0000
  // No letter has been selected in this test, so setting the colour must itself create the
  // selection data on both texts.
  for (int32_t depth : {1, 2}) {
    const StaticTextSelection* s = Selection(depth);
    ASSERT_NE(s, nullptr) << depth;
    EXPECT_EQ(s->red, 255);
    EXPECT_EQ(s->green, 0);
    EXPECT_EQ(s->blue, 0);
    EXPECT_EQ(s->alpha, 255);
  }
  // 4660 is 0x1234: red is 0, green 0x12 and blue 0x34. The second call changes the colour of the
  // data that already exists.
  Call("setSelectColor", {"4660"});  // 0x001234
  EXPECT_EQ(Selection(1)->green, 0x12);
  EXPECT_EQ(Selection(1)->blue, 0x34);
}

TEST_F(TextSnapshotTest, HitTestsGivePositionsInTheSnapshot) {
  // "a" spans pixels 0..6 of x around the baseline at 15 pixels; "b" starts
  // at 10 pixels; "d" and "e" stand 100 pixels further right.
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  // The arguments are x and y in pixels and an optional distance. x = 8 lies in the gap between a,
  // which ends at 6, and b, which starts at 10. Without a distance or with 0 it hits nothing. With
  // 6 both letters are 2 pixels away, and the answer is the first, 0. Positions count through both
  // texts, so x = 103 gives 3 for d. One argument alone gives undefined.
  const Case cases[] = {
      {{"3", "12"}, "0"},         {{"12", "12"}, "1"},          {{"103", "12"}, "3"},
      {{"113", "12"}, "4"},       {{"8", "12"}, "-1"},          {{"8", "12", "0"}, "-1"},
      {{"8", "12", "6"}, "0"},    {{"300", "300", "5"}, "-1"},  {{"3"}, "undefined"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(Call("hitTestTextNearPos", c.args), c.expected) << shown;
  }
}

TEST_F(TextSnapshotTest, RunInfoDescribesEachGlyph) {
  // The end index is passed on as it is: 0 and 1 give two glyphs.
  ASSERT_TRUE(Run("Push \"runs\", 1, 0, 2, \"s\"\nReadVariable\nPush \"getTextRunInfo\"\nCallMember\nWriteVariable\n"));
  // r = runs[index][name], or runs[name] without an index.
  auto read = [&](const std::string& path) {
    std::string script = "Push \"r\", \"runs\"\nReadVariable\n";
    // Skips the leading "runs", which the script has already read. Without a dot, npos + 1 wraps
    // to 0, and the loop condition start != 0 then reads no member.
    size_t start = path.find('.') + 1;
    while (start != 0 && start <= path.size()) {
      size_t dot = path.find('.', start);
      std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      // A part made of digits is pushed as a number and not in quotes, so that it indexes the
      // array.
      const bool number = !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
      script += "Push " + (number ? part : "\"" + part + "\"") + "\nReadMember\n";
      // After the last part start is set beyond the end of the path, which ends the loop.
      start = dot == std::string::npos ? path.size() + 1 : dot + 1;
    }
    if (!Run(script + "WriteVariable\n")) return std::string("<no run>");
    return Variable("r");
  };
  EXPECT_EQ(read("runs.length"), "2");
  EXPECT_EQ(read("runs.0.font"), "Box");
  // The record's height of 240 twips is 12 pixels, at 20 twips to the pixel. The positions below
  // are converted in the same way: the advance of 200 gives 10 and the baseline of 300 gives 15.
  EXPECT_EQ(read("runs.0.height"), "12");
  EXPECT_EQ(read("runs.1.indexInRun"), "1");
  // The colour comes back as one unsigned number with alpha in the top byte: 255, 0x11, 0x22, 0x33
  // make 0xFF112233, or 4279312947 in decimal.
  EXPECT_EQ(read("runs.0.color"), std::to_string(0xFF112233u));
  EXPECT_EQ(read("runs.0.matrix_a"), "1");
  EXPECT_EQ(read("runs.0.matrix_b"), "0");
  EXPECT_EQ(read("runs.1.matrix_tx"), "10");
  EXPECT_EQ(read("runs.0.matrix_ty"), "15");
  EXPECT_EQ(read("runs.0.selected"), "false");
  // The corners of "b"'s box: x from 10 to 16 pixels.
  EXPECT_EQ(read("runs.1.corner0x"), "10");
  EXPECT_EQ(read("runs.1.corner1x"), "16");
  EXPECT_EQ(Call("getTextRunInfo", {"0"}), "undefined");
}

TEST_F(TextSnapshotTest, WhatIsNoClipGivesASnapshotWithoutText) {
  // The constructor gets the string "holder", not the clip of that name. The object is made all
  // the same, but its methods answer undefined.
  ASSERT_TRUE(Run("Push \"u\", \"holder\", 1, \"TextSnapshot\"\nConstructNamed\nWriteVariable\n"));
  EXPECT_EQ(Call("getCount", {}, "u"), "undefined");
  EXPECT_EQ(Call("getText", {"0", "5"}, "u"), "undefined");
  EXPECT_EQ(Call("findText", {"0", "\"a\"", "true"}, "u"), "undefined");
  // A clip without static text gives an empty snapshot.
  ASSERT_TRUE(Run("Push \"e\", 0, \"_root\"\nReadVariable\nPush \"getTextSnapshot\"\nCallMember\nWriteVariable\n"));
  EXPECT_EQ(Call("getCount", {}, "e"), "0");
  EXPECT_EQ(Call("getText", {"0", "10"}, "e"), "");
}

TEST_F(TextSnapshotTest, AClipMoreThanThirtyTwoDepthsDownGetsNoSnapshot) {
  // _level0 and holder are two depths; 30 nested clips make 32, one more 33.
  std::string script = "Push \"c\", \"holder\"\nReadVariable\nWriteVariable\n";
  for (int i = 0; i < 30; ++i) {
    script += "Push \"c\", 1, \"n\", 2, \"c\"\nReadVariable\nPush \"createEmptyMovieClip\"\nCallMember\nWriteVariable\n";
  }
  ASSERT_TRUE(Run(script));
  ASSERT_TRUE(Run("Push \"deep\", 0, \"c\"\nReadVariable\nPush \"getTextSnapshot\"\nCallMember\nWriteVariable\n"));
  // At the limit of 32 the snapshot still works and is merely empty, so it answers 0. One level
  // deeper the answer turns to undefined, which is how the two cases are told apart.
  EXPECT_EQ(Call("getCount", {}, "deep"), "0");
  ASSERT_TRUE(Run("Push \"c\", 1, \"n\", 2, \"c\"\nReadVariable\nPush \"createEmptyMovieClip\"\nCallMember\nWriteVariable\n"
                  "Push \"deeper\", 0, \"c\"\nReadVariable\nPush \"getTextSnapshot\"\nCallMember\nWriteVariable\n"));
  EXPECT_EQ(Call("getCount", {}, "deeper"), "undefined");
}

TEST_F(TextSnapshotTest, ASnapshotOfAClipThatWentAwayAnswersNothing) {
  // Selects something first, so that selection data exists on the texts at the moment they are
  // taken off the stage.
  Call("setSelected", {"0", "2", "true"});
  p().GotoRootFrame(1);
  ASSERT_EQ(p().FindClipByPath("holder"), nullptr);
  EXPECT_EQ(Call("getText", {"0", "5"}), "undefined");
  EXPECT_EQ(Call("getText", {"0", "5", "true"}), "undefined");
  // Each kind of method has its own empty answer once the texts are gone: undefined for reading
  // text, false for the selection, and -1 for the hit test and the search, even though "a" was in
  // the text.
  EXPECT_EQ(Call("getSelected", {"0", "5"}), "false");
  EXPECT_EQ(Call("hitTestTextNearPos", {"3", "12", "10"}), "-1");
  EXPECT_EQ(Call("findText", {"0", "\"a\"", "true"}), "-1");
  EXPECT_EQ(Call("getCount"), "5");  // the snapshot keeps what it saw
}

}  // namespace
}  // namespace vxm::test
