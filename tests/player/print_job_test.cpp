// The player's print job: the target record's hold on the printed movie's
// handle, and finishing a job (host hook, printer document, frame restore).
#include <gtest/gtest.h>

#include <vector>

#include "core/script/script_object.h"
#include "player/movie/movie.h"
#include "player/print_job.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "tests/player/recording_host_player.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

// Opens print jobs by hand on a small movie in level 0 and checks what is released, called and
// restored when they finish. A job's target holds the movie through a counted weak handle: the
// movie has one hold of its own and each target adds one, so a count of 1 after a job means that
// the target let go. The player subclass notes the word passed to the host's end hook, and the
// fake printer counts document ends and its own deletion. FinishPrintJob and Reset are the two
// ways a job ends here, and both leave the player without one.
class PrintHostPlayer : public RecordingHostPlayer {
 public:
  explicit PrintHostPlayer(PlayerGlobals* g) : RecordingHostPlayer(g) {}
  int EndPrintJob(uintptr_t word) override {
    endHooks.push_back(word);
    return 1;
  }
  std::vector<uintptr_t> endHooks;
};

class RecordingPrinter : public PrintDevice {
 public:
  // The counters belong to the test and are reached by pointer, since the printer is deleted with
  // its job and could not be asked afterwards.
  RecordingPrinter(int* ended, int* deleted) : ended_(ended), deleted_(deleted) {}
  ~RecordingPrinter() override { ++*deleted_; }
  void EndDocument() override { ++*ended_; }
  int StartPage() override { return 1; }
  int EndPage() override { return 1; }
  void FillRect(const SRect&, uint8_t, uint8_t, uint8_t) override {}
  void StretchSurface(PixelSurface*, const SRect&) override {}

 private:
  int* ended_;
  int* deleted_;
};

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new PrintHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    tools::MovieBuilder b;
    // Three frames leave room to move away from frame 0 and back in the frame restore test.
    b.tags().FrameEnd().FrameEnd().FrameEnd();
    movie_ = b.Build();
    root()->PushMovieBytes(movie_.data(), movie_.size());
    ASSERT_EQ(root()->GotoFrame(0, false), 0);
  }
  void TearDown() override { delete player_; }
  Sprite* root() { return player_->levelZero(); }

  // A job in the given state printing level 0, with a printer when asked.
  PrintTarget* OpenJob(uint8_t state, bool withPrinter) {
    auto* job = new PrintJobState();
    job->target = new PrintTarget();
    // Adds a hold to the movie's handle, which stays until the job is finished.
    PrintJob::SetTargetMovieRef(job->target, root());
    if (withPrinter) job->printer = new RecordingPrinter(&ended_, &deleted_);
    job->state = state;
    // From here the job is the player's to finish and free. The tests never delete it, nor its
    // target or printer.
    player_->printJob = job;
    player_->printing = true;
    return job->target;
  }

  PlayerGlobals globals_;
  PrintHostPlayer* player_ = nullptr;
  tools::Bytes movie_;
  int ended_ = 0;
  int deleted_ = 0;
};

// Follows the count on one shared handle: 1 for the movie, 3 with both targets, 2 when b lets go,
// and 1 again at the end.
TEST_F(PrintJobTest, TwoJobsOfOneMovieShareItsHandle) {
  PrintTarget a;
  PrintTarget b;
  PrintJob::SetTargetMovieRef(&a, root());
  PrintJob::SetTargetMovieRef(&b, root());
  ASSERT_NE(a.movie, nullptr);
  EXPECT_EQ(a.movie, b.movie);
  EXPECT_EQ(a.movie->count, 3);  // the movie's own hold and the two jobs'
  EXPECT_EQ(a.movie->sprite, root());
  PrintJob::SetTargetMovieRef(&b, nullptr);
  EXPECT_EQ(b.movie, nullptr);
  EXPECT_EQ(a.movie->count, 2);
  // Referring to the same movie again lets go first: the count stays.
  PrintJob::SetTargetMovieRef(&a, root());
  EXPECT_EQ(a.movie->count, 2);
  PrintJob::SetTargetMovieRef(&a, nullptr);
  EXPECT_EQ(root()->GetWeakHandle()->count, 1);
}

TEST_F(PrintJobTest, TheHandleOutlivesItsMovie) {
  auto* clip = new (player_->collector()) Sprite(player_);
  player_->SetLevel(3, clip);
  PrintTarget t;
  PrintJob::SetTargetMovieRef(&t, clip);
  // Keeps the address of the handle so that it can be looked at after the clip is gone. It must
  // not be read once t has let go.
  WeakHandle* handle = t.movie;
  ASSERT_NE(handle, nullptr);
  // The level is emptied first, so that the player is not left pointing at a deleted clip.
  player_->SetLevel(3, nullptr);
  delete clip;
  EXPECT_EQ(handle->sprite, nullptr);  // the job sees the movie went
  // The clip's own hold went with it, 2 - 1 = 1, and the target's hold alone now keeps the block
  // in memory.
  EXPECT_EQ(handle->count, 1);
  PrintJob::SetTargetMovieRef(&t, nullptr);  // the last hold frees the block
  EXPECT_EQ(t.movie, nullptr);
}

TEST_F(PrintJobTest, FinishingEndsTheJobByItsState) {
  struct Case {
    const char* name;
    uint8_t state;
    bool printer;
    bool hostHook;
  };
  // The host hook and the end of the document both depend on a printer being there: a job that was
  // started without one ends as quietly as one that was only created.
  const Case cases[] = {
      {"started with a printer", PrintJobState::kStarted, true, true},
      {"created, no printer", PrintJobState::kCreated, false, false},
      {"started, no printer", PrintJobState::kStarted, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counters and the hook list gather over the whole test, so they are cleared for each
    // case.
    ended_ = deleted_ = 0;
    player_->endHooks.clear();
    ScriptObject* owner = NewScriptObject(*player_, 4);
    ASSERT_NE(owner, nullptr);
    owner->AddRef();  // the test's own hold
    PrintTarget* target = OpenJob(c.state, c.printer);
    ASSERT_TRUE(AttachPrintJobOwner(*player_, player_->printJob, owner));
    EXPECT_TRUE(IsPrintJobOwner(player_->printJob, owner));
    // Attaching adds no count, so the test's own hold is the only one. Without it the object's
    // life would not be covered while the job refers to it.
    EXPECT_EQ(owner->refCount(), 1u) << "the job does not keep its object alive";
    // True keeps the view, so these cases do not involve going back to a saved frame.
    player_->FinishPrintJob(true);
    EXPECT_EQ(player_->printJob, nullptr);
    EXPECT_FALSE(player_->printing);
    EXPECT_EQ(owner->refCount(), 1u);
    owner->Release();
    EXPECT_EQ(ended_, c.printer ? 1 : 0);
    EXPECT_EQ(deleted_, c.printer ? 1 : 0);
    if (c.hostHook) {
      ASSERT_EQ(player_->endHooks.size(), 1u);
      // Only the address is compared. The job has finished, so the target must not be read through
      // this pointer.
      EXPECT_EQ(player_->endHooks[0], reinterpret_cast<uintptr_t>(target));
    } else {
      EXPECT_TRUE(player_->endHooks.empty());
    }
    EXPECT_EQ(root()->GetWeakHandle()->count, 1);  // the target let go
  }
  player_->FinishPrintJob(false);  // no job: nothing
  EXPECT_TRUE(player_->endHooks.size() <= 1u);
}

TEST_F(PrintJobTest, ThePrintedClipReturnsToItsFrameUnlessTheViewIsKept) {
  for (bool keepView : {false, true}) {
    SCOPED_TRACE(keepView ? "keep view" : "restore");
    ASSERT_EQ(root()->GotoFrame(0, false), 0);
    OpenJob(PrintJobState::kStarted, true);
    // OpenJob does not set the frame to return to, so it is set here; moving to frame 2 next
    // stands for what printing does to the movie.
    player_->printJob->savedFrame = 0;
    root()->GotoFrame(2, false);
    root()->Play(false);
    player_->FinishPrintJob(keepView);
    // With the view kept the movie stays on frame 2, otherwise it goes back to the saved frame 0.
    EXPECT_EQ(root()->currentFrame, keepView ? 2 : 0);
    EXPECT_NE(root()->flags & kTlPlaying, 0u);  // it played and plays on
  }
}

// Reset has to finish an open job just as a direct call would, with one end of document and one
// host hook.
TEST_F(PrintJobTest, ResetFinishesTheOpenJob) {
  OpenJob(PrintJobState::kStarted, true);
  player_->Reset();
  EXPECT_EQ(player_->printJob, nullptr);
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(player_->endHooks.size(), 1u);
}

}  // namespace
}  // namespace vxm::test
