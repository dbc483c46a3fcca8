// Mouse selection in a text field: press, drag and release, shift-click,
// double-click word selection, drag auto-scroll, link clicks and the link
// under a point.
#include "tests/text/fields/text_edit_fixture.h"

#include "player/actions/url_requests.h"
#include "platform/window/virtual_keys.h"
#include "player/display/display_list.h"
#include "render/display/display_surface.h"

namespace vxm::test {
namespace {

class MouseTest : public TextEditTest {
 protected:
  void TearDown() override {
    SetKeyDown(VK_SHIFT, false);
    if (UrlRequestQueue* queue = GetUrlRequestQueue(*player_)) queue->Clear();
    TextEditTest::TearDown();
  }
  // The device point of a point in field units (the inverse of the field's
  // mapping: toDevice, then the raster's supersampling undone).
  SPoint Device(EditText* field, int32_t x, int32_t y) {
    SPoint p;
    SMatrix::TransformPoint(field->toDevice, SPoint{x, y}, &p);
    const int32_t factor = list().stage != nullptr ? list().stage->raster.factor : 1;
    return SPoint{p.x / factor, p.y / factor};
  }
  // A point inside column `column` of line 0, `offset` units right of its left edge.
  SPoint AtColumn(EditText* field, int32_t column, int32_t offset, int32_t line = 0) {
    const int32_t x = int32_t(field->GetColumnX(line, column, nullptr, false, nullptr)) + offset;
    LineMetrics m;
    int32_t y = field->bounds.ymin;
    for (int32_t i = 0; i < line; ++i) {
      field->EnsureLineMetrics(i, &m);
      y += m.height;
    }
    return Device(field, x, y + 20);
  }
  static void Mouse(EditText* field, SPoint p, int32_t event) { field->HandleMouse(p.x, p.y, event); }
  // Presses far enough apart in time not to make a double click.
  static void ForgetLastPress(EditText* field) { field->lastPressTime -= kDoubleClickTimeMs + 1; }
};

TEST_F(MouseTest, PressDragAndReleaseSelect) {
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abcdefgh"));
  Mouse(field, AtColumn(field, 1, 10), kMousePress);  // left half of "b": the caret goes before it
  EXPECT_EQ(field->mouseSelecting, 1u);
  EXPECT_EQ(field->selectionBegin, 1);
  EXPECT_EQ(field->selectionEnd, 1);
  Mouse(field, AtColumn(field, 4, 100), kMouseDrag);  // right half of "e": rounds to after it
  EXPECT_EQ(field->selectionBegin, 1);
  EXPECT_EQ(field->selectionEnd, 5);
  Mouse(field, AtColumn(field, 6, 20), kMouseRelease);
  EXPECT_EQ(field->mouseSelecting, 0u);
  EXPECT_EQ(field->selectionEnd, 6);
  // A drag without a press selects nothing.
  Mouse(field, AtColumn(field, 2, 20), kMouseDrag);
  EXPECT_EQ(field->selectionEnd, 6);
}

TEST_F(MouseTest, ShiftPressExtendsTheSelection) {
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abcdefgh"));
  Select(field, 2, 2);
  SetKeyDown(VK_SHIFT, true);
  Mouse(field, AtColumn(field, 6, 10), kMousePress);
  EXPECT_EQ(field->selectionBegin, 2);
  EXPECT_EQ(field->selectionEnd, 6);
}

TEST_F(MouseTest, ReleaseWithoutPressStartsNoSelection) {
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abcdefgh"));
  Mouse(field, AtColumn(field, 3, 10), kMouseRelease);
  EXPECT_EQ(field->mouseSelecting, 0u);
  // So a later move with the button up selects nothing.
  Mouse(field, AtColumn(field, 6, 10), kMouseDrag);
  EXPECT_EQ(field->selectionBegin, field->selectionEnd);
}

void DoubleClick(EditText* field, SPoint p) {
  field->HandleMouse(p.x, p.y, kMousePress);
  field->HandleMouse(p.x, p.y, kMouseRelease);
  field->HandleMouse(p.x, p.y, kMousePress);
}

// With a font of language 0 only spaces and hyphens end words.
TEST_F(MouseTest, DoubleClickOnTheSpaceAfterAWordSelectsTheWord) {
  FontSpec font = FullFont();
  font.language = 0;
  EditText* field = Field(kInput, 8, 4000, 2000, font);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abc def"));
  DoubleClick(field, AtColumn(field, 3, 10));
  EXPECT_EQ(field->selectionBegin, 0);
  EXPECT_EQ(field->selectionEnd, 3);
}

struct WordCase {
  int32_t column;          // pressed in the left half of this column
  int32_t begin, end;      // the word selected
};

class DoubleClickWordTest : public MouseTest, public ::testing::WithParamInterface<WordCase> {};

// A Latin font: a break is allowed before a space, so the last letter of a
// word ends it.
TEST_P(DoubleClickWordTest, SelectsTheWordAroundTheCaret) {
  const WordCase& c = GetParam();
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abc def-ghi"));
  DoubleClick(field, AtColumn(field, c.column, 10));
  EXPECT_EQ(field->selectionBegin, c.begin);
  EXPECT_EQ(field->selectionEnd, c.end);
}

INSTANTIATE_TEST_SUITE_P(Words, DoubleClickWordTest,
                         ::testing::Values(WordCase{1, 0, 3}, WordCase{0, 0, 3}, WordCase{5, 4, 7},
                                           WordCase{9, 8, 11}, WordCase{3, 3, 3}));

TEST_F(MouseTest, PressesApartInTimeOrSpaceAreNoDoubleClick) {
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abc def"));
  const SPoint b = AtColumn(field, 1, 10);
  Mouse(field, b, kMousePress);
  Mouse(field, b, kMouseRelease);
  ForgetLastPress(field);
  Mouse(field, b, kMousePress);
  EXPECT_EQ(field->selectionBegin, 1);
  EXPECT_EQ(field->selectionEnd, 1);
  Mouse(field, b, kMouseRelease);
  Mouse(field, AtColumn(field, 1, 30), kMousePress);
  EXPECT_EQ(field->selectionBegin, field->selectionEnd);
}

TEST_F(MouseTest, NotSelectableFieldsIgnoreTheMouse) {
  EditText* field = Field(kInput | 0x1000);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abcdef"));
  Mouse(field, AtColumn(field, 1, 10), kMousePress);
  Mouse(field, AtColumn(field, 4, 10), kMouseDrag);
  EXPECT_EQ(field->mouseSelecting, 0u);
  EXPECT_EQ(field->selectionEnd, 0);
}

// Three whole lines fit in the text area (its height is three line heights).
TEST_F(MouseTest, DragBelowTheFieldScrollsOneLineEvery100Ms) {
  EditText* field = Field(kInputMultiline, 8, 4000, 797);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"a\nb\nc\nd\ne\nf\ng\nh"));
  ASSERT_EQ(field->VisibleLineCount(), 3);
  ASSERT_GT(field->GetMaxScroll(), 2);
  Mouse(field, AtColumn(field, 0, 10), kMousePress);
  Mouse(field, Device(field, 100, field->bounds.ymax + 200), kMouseDrag);
  const int32_t scroll = field->scroll;
  ASSERT_EQ(scroll, 0);
  field->lastAutoScrollTime -= 100;
  field->DragAutoScroll();
  EXPECT_EQ(field->scroll, scroll + 1);
  const int32_t caret = field->selectionEnd;
  EXPECT_GE(field->IndexToLine(caret).line, field->scroll);
  // Within 100 ms nothing more happens.
  field->DragAutoScroll();
  EXPECT_EQ(field->scroll, scroll + 1);
  field->lastAutoScrollTime -= 100;
  field->DragAutoScroll();
  EXPECT_EQ(field->scroll, scroll + 2);
  EXPECT_GT(field->selectionEnd, caret);
  // After the release the field stays where it is.
  Mouse(field, Device(field, 100, field->bounds.ymax + 200), kMouseRelease);
  field->lastAutoScrollTime -= 100;
  field->DragAutoScroll();
  EXPECT_EQ(field->scroll, scroll + 2);
}

TEST_F(MouseTest, DragAboveScrollsBackAndInsideDoesNot) {
  EditText* field = Field(kInputMultiline, 8, 4000, 797);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"a\nb\nc\nd\ne\nf\ng\nh"));
  field->SetSelection(field->length, field->length, false);
  ASSERT_GT(field->scroll, 0);
  const int32_t scroll = field->scroll;
  Mouse(field, AtColumn(field, 0, 10, scroll), kMousePress);
  field->lastAutoScrollTime -= 100;
  field->DragAutoScroll();
  EXPECT_EQ(field->scroll, scroll);
  Mouse(field, Device(field, 100, field->bounds.ymin - 100), kMouseDrag);
  field->lastAutoScrollTime -= 100;
  field->DragAutoScroll();
  EXPECT_EQ(field->scroll, scroll - 1);
}

class LinkTest : public MouseTest {
 protected:
  // An HTML field with "go " and a link "here" to url.
  EditText* LinkField(const char* target) {
    EditText* field = Field(kInput | 0x0200);
    if (field == nullptr) return nullptr;
    const std::u16string plain = u"go ", link = u"here";
    field->ReplaceSelection(reinterpret_cast<const uint16_t*>(plain.data()), 3, false);
    field->currentFormat.SetUrl("http://example.com/x", true);
    field->currentFormat.SetTarget(target);
    field->ReplaceSelection(reinterpret_cast<const uint16_t*>(link.data()), 4, false);
    return field;
  }
  int QueuedRequests() {
    UrlRequestQueue* queue = GetUrlRequestQueue(*player_);
    return queue != nullptr ? queue->count() : -1;
  }
};

TEST_F(LinkTest, FindLinkAtGivesTheRunUrlAndTarget) {
  EditText* field = LinkField("_blank");
  ASSERT_NE(field, nullptr);
  const char* target = nullptr;
  const SPoint on = AtColumn(field, 4, 10), off = AtColumn(field, 1, 10);
  const char* url = field->FindLinkAt(on.x, on.y, &target);
  ASSERT_NE(url, nullptr);
  EXPECT_STREQ(url, "http://example.com/x");
  EXPECT_STREQ(target, "_blank");
  EXPECT_EQ(field->FindLinkAt(off.x, off.y, &target), nullptr);
  // Outside the text area there is no link.
  EXPECT_EQ(field->FindLinkAt(on.x, Device(field, 0, field->bounds.ymax + 40).y, &target), nullptr);
  // A field that is not HTML has none.
  field->flags &= ~0x0200u;
  EXPECT_EQ(field->FindLinkAt(on.x, on.y, &target), nullptr);
}

struct DriftCase {
  int32_t dx, dy;
  int opened;
};

class LinkDriftTest : public LinkTest, public ::testing::WithParamInterface<DriftCase> {};

TEST_P(LinkDriftTest, OpensOnlyWhenTheReleaseIsNearThePress) {
  const DriftCase& c = GetParam();
  EditText* field = LinkField("");
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(QueuedRequests(), 0);
  const SPoint press = AtColumn(field, 4, 10);
  field->HandleMouse(press.x, press.y, kMousePress);
  field->HandleMouse(press.x + c.dx, press.y + c.dy, kMouseRelease);
  EXPECT_EQ(QueuedRequests(), c.opened);
  if (c.opened != 0) {
    UrlRequest* request = GetUrlRequestQueue(*player_)->TakeAll();
    ASSERT_NE(request, nullptr);
    EXPECT_STREQ(request->url, "http://example.com/x");
    EXPECT_STREQ(request->window, "_self");
    FreeUrlRequest(request);
  }
}

INSTANTIATE_TEST_SUITE_P(Drifts, LinkDriftTest,
                         ::testing::Values(DriftCase{0, 0, 1}, DriftCase{4, 0, 1}, DriftCase{0, -4, 1},
                                           DriftCase{4, 4, 1}, DriftCase{5, 0, 0}, DriftCase{0, 5, 0},
                                           DriftCase{-5, 0, 0}));

}  // namespace
}  // namespace vxm::test
