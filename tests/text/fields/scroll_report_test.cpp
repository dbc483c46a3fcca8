// The scroll report of a text field ("onScroller" queued once per change of
// scroll, maxscroll, hscroll or maxhscroll), the visible line count and the
// heights that inline images flow by.
#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_list.h"
#include "player/timeline/timeline_thread.h"
#include "tests/text/fields/text_field_fixture.h"

namespace vxm::test {
namespace {

// 15-pixel lines at 12 points: ascent 240, descent 60 twips.
FontSpec FifteenPixelFont() {
  FontSpec f = DefaultFont();
  f.ascent = 1024;
  f.descent = 256;
  return f;
}

class ScrollReportTest : public TextFieldTest {
 protected:
  // The scroll events (handler 20) queued for the field's timeline.
  int QueuedScrollEvents() {
    int n = 0;
    ActionQueue* queue = list().queues[kQueueFrame];
    for (ActionRecord* r = queue->head(); r != nullptr; r = r->next) {
      if (r->target == object_->timeline && r->handler == 20) ++n;
    }
    return n;
  }
  EditText* TenLines(int version) {
    EditText* field = Place(Embedded(4000, 1240 + 80), version, FifteenPixelFont());
    if (field == nullptr) return nullptr;
    SetText(field, u"a\na\na\na\na\na\na\na\na\na");
    // The script object a TextField constructor makes.
    if (object_->timeline != nullptr && object_->timeline->displayObject == object_ &&
        object_->timeline->scriptObject != nullptr) {
      object_->timeline->scriptObject->setClassCode(kClassTextField);
    }
    return field;
  }
};

TEST_F(ScrollReportTest, AChangedStateIsReportedOnce) {
  EditText* field = TenLines(8);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(object_->timeline, nullptr);
  // maxscroll went from 0 to 6.
  EXPECT_TRUE(field->CheckScrollChange());
  EXPECT_EQ(field->lastMaxScroll, 6);
  EXPECT_EQ(QueuedScrollEvents(), 1);
  EXPECT_FALSE(field->CheckScrollChange());
  // A second change while the event waits queues nothing more.
  field->SetScroll(2);
  EXPECT_TRUE(field->CheckScrollChange());
  EXPECT_EQ(field->lastScroll, 2);
  EXPECT_EQ(QueuedScrollEvents(), 1);
  // Once the queue ran, the next change is reported again.
  list().queues[kQueueFrame]->Clear();
  field->SetScroll(3);
  EXPECT_TRUE(field->CheckScrollChange());
  EXPECT_EQ(QueuedScrollEvents(), 1);
}

TEST_F(ScrollReportTest, OldMoviesAndOtherObjectsReportNothing) {
  EditText* old = TenLines(5);
  ASSERT_NE(old, nullptr);
  EXPECT_FALSE(old->CheckScrollChange());
  EXPECT_EQ(old->lastMaxScroll, 0);

  EditText* field = TenLines(8);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(object_->timeline->scriptObject, nullptr);
  object_->timeline->scriptObject->setClassCode(kClassArray);
  EXPECT_FALSE(field->CheckScrollChange());

  EditText* detached = EditText::NewDetached(gc_, movie_, &field->currentFormat);
  ASSERT_NE(detached, nullptr);
  EXPECT_FALSE(detached->CheckScrollChange());
}

TEST_F(ScrollReportTest, VisibleLinesAndFlowHeights) {
  EditText* field = TenLines(8);
  ASSERT_NE(field, nullptr);
  // Four 300-twip lines fit the 1240 twips.
  EXPECT_EQ(field->VisibleLineCount(), 4);
  field->SetScroll(9);
  EXPECT_EQ(field->scroll, 6);
  EXPECT_EQ(field->VisibleLineCount(), 4);
  field->scroll = 20;  // beyond the last line: still one
  EXPECT_EQ(field->VisibleLineCount(), 1);

  field->SumLineMetrics(3);
  EXPECT_EQ(field->imageFlowChars, 6);  // "a\n" three times
  EXPECT_EQ(field->imageFlowY, 900);
  field->SumLineMetrics(50);
  EXPECT_EQ(field->imageFlowChars, 19);
  EXPECT_EQ(field->imageFlowY, 3000);

  field->lastScroll = 2;
  EXPECT_EQ(field->ScrolledHeight(), 600);
  field->lastScroll = 40;
  EXPECT_EQ(field->ScrolledHeight(), 3000);
}

}  // namespace
}  // namespace vxm::test
