// Printing frames: which frames become pages ("#p" labels, the dialog's
// range, the current frame), the printer's pages, and the movie put back on
// its frame and play state afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "player/movie/sprite.h"
#include "player/print_job.h"
#include "player/timeline/timeline_thread.h"
#include "tests/player/recording_host_player.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

// A printer that notes the movie's frame on each page it is given.
class PageRecorder : public PrintDevice {
 public:
  // The results are written through pointers into the player that made the recorder, so they can
  // be read after the job is done with the printer.
  PageRecorder(Sprite* movie, std::vector<int32_t>* frames, int* ended) : movie_(movie), frames_(frames), ended_(ended) {
    // A small page whose sides differ, so that a swapped width and height would fail the check in
    // StretchSurface.
    pageWidth = deviceWidth = 40;
    pageHeight = deviceHeight = 30;
  }
  void EndDocument() override { ++*ended_; }
  // Counts down one per page. With 1 the first call sees 1 and succeeds and the second sees 0 and
  // fails. Starting from -1 it moves away from 0, so no page fails.
  int StartPage() override { return failPageAt-- == 0 ? 0 : 1; }
  int EndPage() override {
    // The frame is read as the page ends, while the movie still stands on the frame being printed.
    frames_->push_back(movie_->currentFrame);
    return 1;
  }
  void FillRect(const SRect&, uint8_t, uint8_t, uint8_t) override { ++filled; }
  void StretchSurface(PixelSurface*, const SRect& rect) override {
    // A bitmap page has to reach the far edges of the page, here 40 and 30.
    EXPECT_EQ(rect.xmax, pageWidth);
    EXPECT_EQ(rect.ymax, pageHeight);
    ++stretched;
  }
  int failPageAt = -1;
  int filled = 0;     // vector pages start with the stage colour
  int stretched = 0;  // bitmap pages are one image

 private:
  Sprite* movie_;
  std::vector<int32_t>* frames_;
  int* ended_;
};

class PrintDialogPlayer : public RecordingHostPlayer {
 public:
  explicit PrintDialogPlayer(PlayerGlobals* g) : RecordingHostPlayer(g) {}
  // Stands in for the user's answer: it notes what was offered, may narrow the range, and supplies
  // the printer. Returning 0 means cancelled, and then no printer is made.
  int ShowPrintDialog(PrintJob* job) override {
    offered = *job;
    // The copy is kept after the job has ended, so its target is emptied and does not go on
    // referring to the printed movie.
    offered.target = PrintTarget{};
    EXPECT_TRUE(printing) << "frames stand still while the dialog is up";
    if (!confirm) return 0;
    // Pages count from 1, so 0 is free to mean that the offered range is left as it is.
    if (chooseFrom > 0) {
      job->fromPage = chooseFrom;
      job->toPage = chooseTo;
    }
    auto* recorder = new PageRecorder(levelZero(), &printedFrames, &ended);
    recorder->failPageAt = failPageAt;
    // The job takes the printer over, and the test does not delete it. The pointer kept next is
    // only for reading the counts.
    job->printer = recorder;
    printer = recorder;
    return 1;
  }
  PrintJob offered;
  bool confirm = true;
  int32_t chooseFrom = 0, chooseTo = 0;
  int failPageAt = -1;
  std::vector<int32_t> printedFrames;
  int ended = 0;
  PageRecorder* printer = nullptr;  // the last one made (valid while it prints)
};

class FramePrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new PrintDialogPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  // The player goes here, before the members do, so globals_ is still there although it is
  // declared after player_.
  void TearDown() override { delete player_; }

  // A movie of `frames` frames with "#p" on the frames given (0-based).
  void Load(int32_t frames, const std::vector<int32_t>& pages) {
    tools::MovieBuilder b;
    for (int32_t f = 0; f < frames; ++f) {
      for (int32_t p : pages) {
        // Odd frames get the capital spelling and even ones the small one, so a list such as 4, 9,
        // 20 checks that both are taken as page labels. The label is written before the frame's
        // end tag and so belongs to frame f.
        if (p == f) b.tags().Tag(tools::EncodeFrameLabel(f % 2 ? "#P" : "#p"));
      }
      b.tags().FrameEnd();
    }
    movie_ = b.Build();
    root()->PushMovieBytes(movie_.data(), movie_.size());
    ASSERT_EQ(root()->GotoFrame(0, false), 0);
  }
  Sprite* root() { return player_->levelZero(); }

  PrintDialogPlayer* player_ = nullptr;
  PlayerGlobals globals_;
  tools::Bytes movie_;
};

TEST_F(FramePrintingTest, PageFramesArePrintedInOrderWithinTheChosenRange) {
  Load(24, {4, 9, 20});
  player_->PrintFrames(nullptr, 1);
  EXPECT_EQ(player_->offered.pageLabelCount, 3);
  // The range counts labelled pages and not frames: three labels give pages 1 to 3, though the
  // frames are 4, 9 and 20.
  EXPECT_EQ(player_->offered.firstPage, 1);
  EXPECT_EQ(player_->offered.lastPage, 3);
  EXPECT_EQ(player_->printedFrames, (std::vector<int32_t>{4, 9, 20}));
  EXPECT_EQ(player_->ended, 1);
  EXPECT_EQ(player_->framePrintJob, nullptr);
  EXPECT_FALSE(player_->printing);

  player_->printedFrames.clear();
  // Pages 2 to 3 are the second and third labels, which are frames 9 and 20.
  player_->chooseFrom = 2;
  player_->chooseTo = 3;
  player_->PrintFrames(nullptr, 1);
  EXPECT_EQ(player_->printedFrames, (std::vector<int32_t>{9, 20}));
}

TEST_F(FramePrintingTest, WithoutPageFramesTheMenuPrintsTheCurrentFrameOnly) {
  Load(6, {});
  root()->GotoFrame(3, false);
  player_->PrintFrames(nullptr, 2);
  EXPECT_TRUE(player_->offered.noPageNumbers);
  EXPECT_EQ(player_->offered.firstPage, 1);
  // The dialog is offered all six frames as a range, but only the current one is printed.
  EXPECT_EQ(player_->offered.lastPage, 6);
  EXPECT_EQ(player_->printedFrames, (std::vector<int32_t>{3}));
  // The URL command without a range offers that frame alone.
  player_->printedFrames.clear();
  player_->PrintFrames(nullptr, 0);
  // Frame 3 counts from 0 and pages from 1, so the frame is offered as page 4.
  EXPECT_EQ(player_->offered.firstPage, 4);
  EXPECT_EQ(player_->offered.lastPage, 4);
  EXPECT_EQ(player_->printedFrames, (std::vector<int32_t>{3}));
  // With the range, every frame.
  player_->printedFrames.clear();
  player_->PrintFrames(nullptr, 1);
  EXPECT_EQ(player_->printedFrames, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(FramePrintingTest, TheMovieGoesBackToItsFrameAndPlayState) {
  Load(24, {4, 9, 20});
  for (bool playing : {true, false}) {
    SCOPED_TRACE(playing ? "playing" : "stopped");
    root()->GotoFrame(2, false);
    if (playing) root()->Play(false);
    else root()->StopPlaying();
    player_->PrintFrames(nullptr, 1);
    // The list is not cleared between the rounds, so the second round brings it from 3 to 6.
    EXPECT_EQ(player_->printedFrames.size(), playing ? 3u : 6u);
    // The last page was frame 20, so being on frame 2 means that the movie was really moved back.
    EXPECT_EQ(root()->currentFrame, 2);
    EXPECT_EQ((root()->flags & kTlPlaying) != 0, playing);
  }
}

// Counts how the pages of the last job were drawn.
class CountingDialogPlayer : public PrintDialogPlayer {
 public:
  explicit CountingDialogPlayer(PlayerGlobals* g) : PrintDialogPlayer(g) {}
  // The hook runs while the printer still exists, so this is where its counts are copied. After
  // the job the pointer is no longer valid.
  int EndPrintJob(uintptr_t word) override {
    if (printer != nullptr) filled = printer->filled, stretched = printer->stretched;
    return PrintDialogPlayer::EndPrintJob(word);
  }
  int filled = 0, stretched = 0;
};

TEST(FramePrintingKinds, PagesAreVectorsUnlessPrintedAsBitmaps) {
  PlayerGlobals globals;
  CountingDialogPlayer player(&globals);
  ASSERT_TRUE(player.Init());
  tools::MovieBuilder b;
  b.tags().Tag(tools::EncodeFrameLabel("#p"));
  b.tags().FrameEnd();
  b.tags().Tag(tools::EncodeFrameLabel("#p"));
  b.tags().FrameEnd();
  const tools::Bytes movie = b.Build();
  player.levelZero()->PushMovieBytes(movie.data(), movie.size());
  ASSERT_EQ(player.levelZero()->GotoFrame(0, false), 0);
  struct Case {
    // Both rows print the same two frames. Flags 1 gives two background fills and no image; 33,
    // which is 1 with 32 added, gives two images and no fill.
    int flags, filled, stretched;
  } cases[] = {{1, 2, 0}, {33, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    player.printedFrames.clear();
    player.PrintFrames(nullptr, c.flags);
    EXPECT_EQ(player.printedFrames, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(player.filled, c.filled);
    EXPECT_EQ(player.stretched, c.stretched);
  }
}

TEST_F(FramePrintingTest, AFailedPageEndsTheJobAndACancelledDialogPrintsNothing) {
  Load(24, {4, 9, 20});
  player_->failPageAt = 1;
  player_->PrintFrames(nullptr, 1);
  // Page one, frame 4, succeeds. The second StartPage fails, so its EndPage is not reached and
  // neither 9 nor 20 is noted, yet the document is still ended once.
  EXPECT_EQ(player_->printedFrames, (std::vector<int32_t>{4}));
  EXPECT_EQ(player_->ended, 1);
  EXPECT_EQ(root()->currentFrame, 0);
  player_->failPageAt = -1;
  player_->confirm = false;
  player_->printedFrames.clear();
  player_->PrintFrames(nullptr, 1);
  EXPECT_TRUE(player_->printedFrames.empty());
  // Still 1 from the job before: a cancelled dialog has no printer and so no document to end.
  EXPECT_EQ(player_->ended, 1);
  EXPECT_FALSE(player_->printing);
}

}  // namespace
}  // namespace vxm::test
