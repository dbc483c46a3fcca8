// PrintJob through script: one job a player, the page geometry in points,
// start through the print dialog, pages of clips by level, path or
// reference with their print areas, frames and bitmap option, send, and
// every failure ending the job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/display/display_list.h"
#include "player/print_job.h"
#include "player/timeline/timeline_thread.h"
#include "builtins/language/native_dispatchers.h"
#include "core/script/security_context.h"
#include "tests/builtins/language/native_call_helper.h"
#include "tests/builtins/language/natives_fixture.h"
#include "tests/tools/simple_shapes.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/shape_tags.h"

namespace vxm::test {
namespace {

// Runs PrintJob scripts against a player whose print dialog hands out a recording device instead
// of a printer. PrintingPlayer answers the dialog with a PagePrinter, and that device counts
// pages, bitmaps and document ends in the PrintLog the tests read. Most tests put all calls of a
// job into one Run, because the end of the block finishes the job. In the results, false means a
// call failed and undefined means there was no live job to act on. The log belongs to the player
// and keeps adding up until a test replaces it.
struct PrintLog {
  int pages = 0;
  int bitmaps = 0;
  int ended = 0;
  std::vector<int32_t> clipFrames;  // the frame of "clip" as each page ended
  std::vector<SRect> devices;       // the device rectangle of each vector page
};

// Records what the print code asks of the device and draws nothing. Both pointers are borrowed:
// the log and the clip have to outlive the job that uses this device.
class PagePrinter : public PrintDevice {
 public:
  PagePrinter(PrintLog* log, TimelineThread* clip) : log_(log), clip_(clip) {}
  void EndDocument() override { ++log_->ended; }
  // Returning 0 makes the page fail before anything is drawn, so EndPage is not reached and the
  // page count stays at 0.
  int StartPage() override { return failStart ? 0 : 1; }
  int EndPage() override {
    ++log_->pages;
    // The frame is taken while the page is still being printed; once the job is over the clip is
    // back on its earlier frame. Without a clip the entry is -1.
    log_->clipFrames.push_back(clip_ != nullptr ? clip_->currentFrame : -1);
    return 1;
  }
  // The rectangle of a fill serves as the device area of a vector page; the colour is ignored.
  void FillRect(const SRect& rect, uint8_t, uint8_t, uint8_t) override { log_->devices.push_back(rect); }
  void StretchSurface(PixelSurface*, const SRect&) override { ++log_->bitmaps; }
  bool failStart = false;

 private:
  PrintLog* log_;
  TimelineThread* clip_;
};

class PrintingPlayer : public Player {
 public:
  explicit PrintingPlayer(PlayerGlobals* g) : Player(g) {}
  // Stands in for the user at the print dialog. Confirming attaches a device to the job and
  // returns 1; cancelling returns 0 and leaves the job without a printer.
  int ShowPrintDialog(PrintJob* job) override {
    ++dialogs;
    EXPECT_TRUE(printing) << "input stands still while the dialog is up";
    if (!confirm) return 0;
    // The clip is looked up when the dialog opens, so the movie must be playing by then. The new
    // device is handed over to the job and is not deleted here.
    auto* printer = new PagePrinter(&log, FindClipByPath("clip"));
    printer->pageWidth = pageWidth;
    printer->pageHeight = pageHeight;
    printer->paperWidth = paperWidth;
    printer->paperHeight = paperHeight;
    // Both axes get the same resolution, so one factor of dpi / 72 turns points into device dots
    // in either direction.
    printer->resolutionX = printer->resolutionY = dpi;
    printer->deviceWidth = pageWidth;
    printer->deviceHeight = pageHeight;
    // The setting is copied when the dialog opens; changing it on the player later does not affect
    // a job already started.
    printer->failStart = failStart;
    job->printer = printer;
    return 1;
  }
  // A window showing the 550 x 400 pixel movie at its own size.
  void GetClientRect(SRect* rect) override { *rect = SRect{0, 550, 0, 400}; }
  void GetViewRect(SRect* rect) override { *rect = SRect{0, 550, 0, 400}; }
  // Scripts of another domain reach nothing of this movie when set.
  bool CanAccessMovie(const ScriptObject* object, int mode) override {
    // Denies all access while the flag is set, and otherwise leaves the decision to the player's
    // own rule.
    return !denyOtherDomains && Player::CanAccessMovie(object, mode);
  }
  bool denyOtherDomains = false;
  bool confirm = true;
  bool failStart = false;
  int dialogs = 0;
  // Sizes are in device dots. At 600 dots an inch, 4800 x 6000 is a page of 8 x 10 inches on paper
  // of 8.5 x 11.
  int32_t pageWidth = 4800, pageHeight = 6000, paperWidth = 5100, paperHeight = 6600;
  double dpi = 600;
  PrintLog log;
};

class PrintJobNativesTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    // The fixture's own player is replaced by the printing one. player_ and printer_ then point at
    // the same object, so it must be deleted through one of them only.
    delete player_;
    player_ = printer_ = new PrintingPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    // "clip": three frames, a 10-pixel square in each, placed at (20, 20).
    tools::MovieBuilder movie(8);
    tools::TagStream& t = movie.tags();
    t.Tag(tools::Square(1, 10, {0, 0, 255, 255}));
    tools::TagStream frames;
    tools::Placement inner;
    inner.characterId = 1;
    inner.depth = 1;
    // The square is placed once and stays through all three frames, so the clip's bounds are 10
    // pixels wide whichever frame is printed.
    frames.Tag(tools::EncodePlacement(inner)).FrameEnd().FrameEnd().FrameEnd();
    t.Tag(tools::EncodeSprite(2, frames));
    tools::Placement place;
    place.characterId = 2;
    place.depth = 1;
    place.name = std::string("clip");
    // The matrix is in twips: 400 / 20 gives the 20 pixels.
    place.matrix = tools::MatrixRecord::Translate(400, 400);
    t.Tag(tools::EncodePlacement(place));
    t.FrameEnd();
    bytes_ = movie.Build();
    ASSERT_TRUE(p().PlayRootMovieBytes(bytes_.data(), bytes_.size()));
    p().currentContext = &root()->security;
    Global();
    ASSERT_NE(Clip(), nullptr);
    // Frames count from 0 here, so the clip rests on its second frame. That differs from both
    // frame 1 and frame 3 of a script, which lets the tests see whether it was restored.
    Clip()->GotoAndStop(1);
  }
  TimelineThread* Clip() { return p().FindClipByPath("clip"); }

  // The script text of out = job.method(args), args as pushes in script
  // order. A job lasts while one block of actions runs: each test runs its
  // calls as one block.
  static std::string Call(const char* out, const char* job, const std::string& method,
                          const std::vector<std::string>& args = {}) {
    std::string push = std::string("Push \"") + out + "\"";
    // Arguments are pushed from last to first, so the first one ends up nearest the count. For out
    // "r", job "j" and arguments A, B the pushes are "r", B, A, 2, "j".
    for (auto it = args.rbegin(); it != args.rend(); ++it) push += ", " + *it;
    push += ", " + std::to_string(args.size()) + ", \"" + job + "\"";
    return push + "\nReadVariable\nPush \"" + method + "\"\nCallMember\nWriteVariable\n";
  }
  // The name of the target variable is pushed first and waits under the value until WriteVariable
  // takes both.
  static std::string Get(const char* out, const char* job, const char* property) {
    return std::string("Push \"") + out + "\", \"" + job + "\"\nReadVariable\nPush \"" + property +
           "\"\nReadMember\nWriteVariable\n";
  }
  // The 0 is the argument count of the constructor. The object lands above the variable name,
  // ready for WriteVariable, and that variable then keeps the job's object alive.
  static std::string NewJob(const char* name) {
    return std::string("Push \"") + name + "\", 0, \"PrintJob\"\nConstructNamed\nWriteVariable\n";
  }

  PrintingPlayer* printer_ = nullptr;
  tools::Bytes bytes_;
};

TEST_F(PrintJobNativesTest, TheGeometryIsInPointsOnceTheJobHasAPrinter) {
  const char* const kProperties[] = {"pageWidth", "pageHeight", "paperWidth", "paperHeight", "orientation"};
  // Before start the job is live but has no printer, so its properties read 0 and not undefined.
  std::string script = NewJob("j") + Get("before", "j", "pageWidth") + Get("beforeOrientation", "j", "orientation") +
                       Call("started", "j", "start");
  for (const char* property : kProperties) script += Get(property, "j", property);
  // The setters change nothing.
  script += "Push \"j\"\nReadVariable\nPush \"pageWidth\", 5\nWriteMember\n" + Get("written", "j", "pageWidth");
  ASSERT_TRUE(Run(script));
  EXPECT_EQ(Variable("before"), "0");
  EXPECT_EQ(Variable("beforeOrientation"), "0");
  EXPECT_EQ(Variable("started"), "true");
  // Points are dots / 600 * 72: 4800 gives 576, 6000 gives 720, 5100 gives 612 and 6600 gives 792.
  // The page is higher than wide, hence portrait.
  const char* const kPoints[] = {"576", "720", "612", "792", "portrait"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Variable(kProperties[i]), kPoints[i]) << kProperties[i];
  EXPECT_EQ(Variable("written"), "576");
  // Nothing called send, so the job ended with the block. The second job below relies on this, as
  // the player holds one at a time.
  EXPECT_EQ(p().printJob, nullptr) << "the block's end finishes the job";

  // 7000 dots are 840 points, more than the height of 720, so the orientation turns to landscape.
  // The new width takes effect at the next dialog.
  printer_->pageWidth = 7000;
  ASSERT_TRUE(Run(NewJob("k") + Call("started", "k", "start") + Get("o", "k", "orientation") + Get("w", "k", "pageWidth")));
  EXPECT_EQ(Variable("started"), "true");
  EXPECT_EQ(Variable("o"), "landscape");
  EXPECT_EQ(Variable("w"), "840");
}

TEST_F(PrintJobNativesTest, OneJobAPlayerALaterObjectDoesNothing) {
  // a is made first and owns the job even though b calls start first. The calls on b give
  // undefined, not false, and open no dialog.
  ASSERT_TRUE(Run(NewJob("a") + NewJob("b") + Call("bStart", "b", "start") + Call("aStart", "a", "start") +
                  Call("bPage", "b", "addPage", {"\"clip\""}) + Call("aPage", "a", "addPage", {"\"clip\""})));
  EXPECT_EQ(Variable("bStart"), "undefined");
  EXPECT_EQ(Variable("aStart"), "true");
  EXPECT_EQ(Variable("bPage"), "undefined");
  EXPECT_EQ(Variable("aPage"), "true");
  EXPECT_EQ(printer_->dialogs, 1);
  EXPECT_EQ(printer_->log.pages, 1);
  EXPECT_EQ(printer_->log.ended, 1);
  EXPECT_EQ(p().printJob, nullptr);
  EXPECT_FALSE(p().printing);
}

TEST_F(PrintJobNativesTest, AJobWhoseObjectIsCollectedEndsAndANewOneMayStart) {
  // The first job's object is dropped at once; enough garbage follows for
  // the collector to take it before the block makes a second job.
  const std::string churn =
      "Push 0, \"PrintJob\"\nConstructNamed\nDrop\nPush \"i\", 0\nWriteVariable\n"
      "Churn:\nPush 0\nMakeObject\nDrop\nPush \"i\", \"i\"\nReadVariable\nPush 1\nAdd\nWriteVariable\n"
      "Push \"i\"\nReadVariable\nPush 20000\nLess\nJumpIf Churn\n";
  // The loop makes and drops 20000 objects. If the first job had survived it, k would get no job
  // and "started" would be undefined.
  ASSERT_TRUE(Run(churn + NewJob("k") + Call("started", "k", "start") + Call("page", "k", "addPage", {"\"clip\""})));
  EXPECT_EQ(Variable("started"), "true");
  EXPECT_EQ(Variable("page"), "true");
  EXPECT_EQ(printer_->dialogs, 1);
  EXPECT_EQ(printer_->log.pages, 1);
  EXPECT_EQ(p().printJob, nullptr);
  // A job whose object lives on keeps the player's one job.
  ASSERT_TRUE(Run(NewJob("a") + churn + NewJob("b") + Call("started", "b", "start")));
  // Here the variable a still refers to the first object through the same garbage, so b never
  // becomes the job.
  EXPECT_EQ(Variable("started"), "undefined");
}

TEST_F(PrintJobNativesTest, SendEndsTheJobAndStartTwiceOrACancelledDialogToo) {
  // send has no result of its own, so "sent" is undefined even though it worked; the count of
  // ended documents shows that it did.
  ASSERT_TRUE(Run(NewJob("j") + Call("first", "j", "start") + Call("sent", "j", "send") +
                  Call("page", "j", "addPage", {"\"clip\""})));
  EXPECT_EQ(Variable("first"), "true");
  EXPECT_EQ(Variable("sent"), "undefined");
  EXPECT_EQ(Variable("page"), "undefined");
  EXPECT_EQ(printer_->log.ended, 1);

  // The second start returns false and ends the running job as well, so the page after it finds
  // none. The log is not reset in between, which is why the count of ended documents is now 2.
  ASSERT_TRUE(Run(NewJob("j") + Call("first", "j", "start") + Call("second", "j", "start") +
                  Call("page", "j", "addPage", {"\"clip\""})));
  EXPECT_EQ(Variable("first"), "true");
  EXPECT_EQ(Variable("second"), "false");
  EXPECT_EQ(Variable("page"), "undefined");
  EXPECT_EQ(printer_->log.ended, 2);
  EXPECT_EQ(printer_->log.pages, 0);

  // A cancelled dialog gives false. pageWidth then reads undefined, while a job that has not been
  // started yet reads 0; this is how the test tells an ended job from a waiting one.
  printer_->confirm = false;
  ASSERT_TRUE(Run(NewJob("k") + Call("started", "k", "start") + Get("printing", "k", "pageWidth")));
  EXPECT_EQ(Variable("started"), "false");
  EXPECT_EQ(Variable("printing"), "undefined") << "the job is over";
  EXPECT_EQ(p().printJob, nullptr);
  EXPECT_FALSE(p().printing);
}

TEST_F(PrintJobNativesTest, PagesOfClipsByReferencePathOrLevel) {
  // A clip reference, then a path, then a level number.
  ASSERT_TRUE(Run(NewJob("j") + Call("started", "j", "start") +
                  "Push \"byReference\", \"clip\"\nReadVariable\nPush 1, \"j\"\nReadVariable\n"
                  "Push \"addPage\"\nCallMember\nWriteVariable\n" +
                  Call("byPath", "j", "addPage", {"\"_root.clip\""}) + Call("byLevel", "j", "addPage", {"0"}) +
                  Call("sent", "j", "send")));
  // The three ways of naming a target must all succeed within one job, in the order the log is
  // checked below.
  for (const char* v : {"started", "byReference", "byPath", "byLevel"}) EXPECT_EQ(Variable(v), "true") << v;
  EXPECT_EQ(printer_->log.pages, 3);
  ASSERT_EQ(printer_->log.devices.size(), 3u);
  // The 10-pixel clip at one point a pixel, at 600 dots an inch: 83 dots;
  // level 0 by its 550 x 400 frame.
  EXPECT_EQ(printer_->log.devices[0].xmax, 83);
  // 10 points * 600 / 72 is 83.3, which becomes 83.
  EXPECT_EQ(printer_->log.devices[1].xmax, 83);
  // 550 * 600 / 72 is 4583.3 and 400 * 600 / 72 is 3333.3, both rounded to the nearest dot.
  EXPECT_EQ(printer_->log.devices[2].xmax, 4583);
  EXPECT_EQ(printer_->log.devices[2].ymax, 3333);
  EXPECT_EQ(printer_->log.ended, 1);
}

// Pushes that leave an object of the name, value pairs on the stack.
std::string ObjectPushes(const std::string& pairs, int count) {
  // count is the number of name and value pairs, not of pushes: four sides are eight pushes with a
  // count of 4.
  return "Push " + pairs + ", " + std::to_string(count) + "\nMakeObject\n";
}

TEST_F(PrintJobNativesTest, PrintAreasFramesAndBitmapsAndTheFrameComesBack) {
  const std::string area = ObjectPushes("\"xMin\", 0, \"xMax\", 50, \"yMin\", 0, \"yMax\", 20", 4);
  // xMin is greater than xMax here, so the area is dropped as a whole and the clip's 83 dots are
  // expected.
  const std::string backwards = ObjectPushes("\"xMin\", 10, \"xMax\", 5, \"yMin\", 0, \"yMax\", 20", 4);
  // A side given as the text "50" is not converted; it makes the area invalid although the digits
  // would fit.
  const std::string text = ObjectPushes("\"xMin\", 0, \"xMax\", \"50\", \"yMin\", 0, \"yMax\", 20", 4);
  // 1.5e300 fits no 32-bit integer. The expected 8738133 dots are 1048576 points, or 2 to the
  // power of 20, so the side is cut to a limit and does not overflow.
  const std::string huge = ObjectPushes("\"xMin\", 0, \"xMax\", 1.5e300, \"yMin\", 0, \"yMax\", 1", 4);
  const std::string bitmap = ObjectPushes("\"printAsBitmap\", true", 1);
  // Fills the place of an argument a case does not use, so each call can pass the same count of 4.
  const std::string null = "Push null\n";
  struct Case {
    const char* what;
    std::string area, options, frame;
    int32_t clipFrame;    // of the clip on the page
    int32_t deviceWidth;  // 0: printed as a bitmap
  } cases[] = {
      {"an area of 50 x 20 pixels", area, null, null, 1, 417},
      {"an area the wrong way round is the clip's bounds", backwards, null, null, 1, 83},
      {"a side that is no number", text, null, null, 1, 83},
      {"an area past any page is cut", huge, null, null, 1, 8738133},
      {"frame 3", null, null, "Push 3\n", 2, 83},
      {"frame 0 is the current one", null, null, "Push 0\n", 1, 83},
      {"as a bitmap", null, bitmap, "Push 1\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    printer_->log = PrintLog{};
    // The arguments go on the stack in the order frame, options, area, target, which is the
    // reverse of the call addPage(target, area, options, frame). "r" lies beneath them for the
    // result.
    ASSERT_TRUE(Run(NewJob("j") + Call("started", "j", "start") + "Push \"r\"\n" + c.frame + c.options + c.area +
                    "Push \"clip\", 4, \"j\"\nReadVariable\nPush \"addPage\"\nCallMember\nWriteVariable\n" +
                    Call("sent", "j", "send")));
    EXPECT_EQ(Variable("r"), "true");
    EXPECT_EQ(printer_->log.pages, 1);
    // A bitmap page is recognised by one stretched surface. Device width and clip frame are
    // checked for vector pages alone, so the last case's frame value is not compared.
    EXPECT_EQ(printer_->log.bitmaps, c.deviceWidth == 0 ? 1 : 0);
    if (c.deviceWidth != 0) {
      ASSERT_EQ(printer_->log.devices.size(), 1u);
      // 50 pixels at one point each are 416.7 dots, expected as 417; the value is rounded, not cut
      // off.
      EXPECT_EQ(printer_->log.devices[0].xmax, c.deviceWidth);
      ASSERT_EQ(printer_->log.clipFrames.size(), 1u);
      EXPECT_EQ(printer_->log.clipFrames[0], c.clipFrame);
    }
    // The next case also depends on this: "frame 0" has to find the clip on frame 1 after "frame
    // 3" moved it to 2.
    EXPECT_EQ(Clip()->currentFrame, 1) << "the frame of the first page comes back";
  }
}

TEST_F(PrintJobNativesTest, AFailedPageOrAnUnreachableTargetEndsTheJob) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool failStart;
  } cases[] = {
      {"no such clip", {"\"nothing\""}, false},
      {"no argument", {}, false},
      {"a level that is not there", {"4"}, false},
      {"a target that is no clip or text", {"true"}, false},
      {"the page does not start", {"\"clip\""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the script runs, because the device takes its copy when start opens the dialog.
    printer_->failStart = c.failStart;
    printer_->log = PrintLog{};
    // The property is read in the same block as the failing page, so undefined shows that the
    // failure ended the job and not the end of the block.
    ASSERT_TRUE(Run(NewJob("j") + Call("started", "j", "start") + Call("page", "j", "addPage", c.args) +
                    Get("after", "j", "pageWidth")));
    EXPECT_EQ(Variable("started"), "true");
    EXPECT_EQ(Variable("page"), "false");
    EXPECT_EQ(Variable("after"), "undefined") << "the job ended at once";
    EXPECT_EQ(printer_->log.ended, 1);
    // Even the case with a valid clip has no page, since StartPage failed and EndPage was never
    // called.
    EXPECT_EQ(printer_->log.pages, 0);
    EXPECT_FALSE(p().printing);
  }
}

TEST_F(PrintJobNativesTest, AClipReferenceIsPrintedOnlyForCodeThatMayReachIt) {
  ScriptValue clip;
  clip.SetClipRef(p(), Clip()->scriptObject);
  Keep(clip);
  SecurityContext other;
  int domainMark = 0;
  // The address of a local serves as a domain that no movie has; other must therefore not stay the
  // current context beyond this test.
  other.domain = &domainMark;
  other.version = 8;
  for (bool denied : {false, true}) {
    SCOPED_TRACE(denied ? "another domain" : "the movie's own code");
    printer_->log = PrintLog{};
    ScriptValue job = NewObjectValue();
    // Calls the natives directly so the context can be changed between them: 0 constructs the job,
    // 100 is start and 101 is addPage.
    CallNative(p(), &PrintJobNatives, 0, {}, job, true);
    ASSERT_TRUE(CallNative(p(), &PrintJobNatives, 100, {}, job).result.BoolValue());
    // Access is denied for addPage alone, after start has succeeded, so a refusal can come from
    // the clip reference and not from opening the job.
    printer_->denyOtherDomains = denied;
    if (denied) p().currentContext = &other;
    const NativeResult page = CallNative(p(), &PrintJobNatives, 101, {clip}, job);
    // The context and the flag go back before the checks, so the next round starts as the movie's
    // own code.
    p().currentContext = &root()->security;
    printer_->denyOtherDomains = false;
    EXPECT_EQ(page.result.BoolValue(), !denied);
    EXPECT_EQ(printer_->log.pages, denied ? 0 : 1);
    // An accepted page leaves the job running here, as no script block ends around these direct
    // calls.
    EXPECT_EQ(p().printJob == nullptr, denied) << "a refused page ends the job";
    // Ends the job the first round leaves open; otherwise the second round's object would find the
    // player's one job taken.
    p().FinishPrintJob(false);
  }
}

TEST_F(PrintJobNativesTest, TheWindowKeepsItsViewWhenAJobEndsWithoutASend) {
  p().RecalcView(2);
  // A copy, not a reference, because the display list's own matrix may change while the page
  // prints.
  const SMatrix before = p().displayList().stageMatrix;
  // There is no send in this script, so the view has to be restored by the job ending with the
  // block.
  ASSERT_TRUE(Run(NewJob("j") + Call("started", "j", "start") + Call("page", "j", "addPage", {"\"clip\""})));
  EXPECT_EQ(Variable("page"), "true");
  EXPECT_EQ(p().printJob, nullptr);
  const SMatrix after = p().displayList().stageMatrix;
  // Scale and offset are compared field by field, so a difference shows which part of the view was
  // not restored.
  EXPECT_EQ(after.a, before.a);
  EXPECT_EQ(after.d, before.d);
  EXPECT_EQ(after.tx, before.tx);
  EXPECT_EQ(after.ty, before.ty);
}

}  // namespace
}  // namespace vxm::test
