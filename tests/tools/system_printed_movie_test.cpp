// Movies printed on the system's printers: vxm-run plays them with a print
// dialog answer naming a queue of a private print server, and the queue's
// PDF printer writes the document. Its pages are the movie's own frames at
// the printer's paper and resolution; a cancelled dialog and a refused job
// print nothing, and the movie plays on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/print/test_print_server.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/player/printing/printed_pages.h"
#include "tests/tools/assembly_script.h"
#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"
#include "tests/tools/simple_shapes.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"

namespace vxm::tools {
namespace {

using test::Picture;
using test::TestPrintServer;

constexpr int kStageWidth = 60;
constexpr int kStageHeight = 40;

EncodedTag PlaceSquare(uint16_t id, int x, int y) {
  return EncodePlace(id, id, MatrixRecord::Translate(x * 20, y * 20));
}

// Three frames of squares: a red one, then a green one in its place, then a
// blue one beside the green. Frame 1 runs the given script; with pageLabels
// every frame is labelled "#p". The movie loops.
Bytes ThreeFrameMovie(const Bytes& frameOneActions, bool pageLabels) {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, kStageWidth * 20, 0, kStageHeight * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
  b.tags().Tag(Square(1, 20, {255, 0, 0, 255}));
  b.tags().Tag(Square(2, 20, {0, 160, 0, 255}));
  b.tags().Tag(Square(3, 12, {0, 0, 255, 255}));
  b.tags().Tag(PlaceSquare(1, 5, 5));
  if (pageLabels) b.tags().Tag(EncodeFrameLabel("#p"));
  b.tags().Tag(EncodeFrameActions(frameOneActions));
  b.tags().FrameEnd();
  b.tags().Tag(EncodeRemove2(1));
  b.tags().Tag(PlaceSquare(2, 8, 10));
  if (pageLabels) b.tags().Tag(EncodeFrameLabel("#p"));
  b.tags().FrameEnd();
  b.tags().Tag(PlaceSquare(3, 40, 20));
  if (pageLabels) b.tags().Tag(EncodeFrameLabel("#p"));
  b.tags().FrameEnd();
  return b.Build();
}

// Frame 1 prints frames 1 to 3 of level 0 through a PrintJob, tracing what
// start answers, the page geometry and each addPage.
Bytes PrintJobScript() {
  std::string text =
      "Push \"j\", 0, \"PrintJob\"\nConstructNamed\nWriteVariable\n"
      "Push 0, \"j\"\nReadVariable\nPush \"start\"\nCallMember\nTrace\n";
  for (const char* field : {"paperWidth", "paperHeight", "pageWidth", "pageHeight", "orientation"}) {
    text += std::string("Push \"j\"\nReadVariable\nPush \"") + field + "\"\nReadMember\nTrace\n";
  }
  for (int frame = 1; frame <= 3; ++frame) {
    text += "Push " + std::to_string(frame) + ", null, null, 0, 4, \"j\"\nReadVariable\nPush \"addPage\"\nCallMember\nTrace\n";
  }
  text += "Push 0, \"j\"\nReadVariable\nPush \"send\"\nCallMember\nDrop\nPush \"played on\"\nTrace\n";
  Bytes block;
  std::string error;
  EXPECT_TRUE(AssembleScript(text, &block, &error)) << error;
  return block;
}

Bytes PrintCommandScript() {
  ActionAssembler print;
  print.OpenUrl("Print:", "_level0");
  return print.End().Finish();
}

class SystemPrintedMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    environment_ = std::make_unique<test::EnvironmentScope>("CUPS_SERVER", server_.socket().c_str());
    ASSERT_TRUE(server_.AddPdfPrinter("desk", "A4", &error)) << error;
    ASSERT_TRUE(server_.SetDefault("desk"));
  }

  // vxm-run with the events, traced.
  RunResult Play(const std::string& movie, const std::string& events, int frames) {
    const std::string eventsPath = TempPath("print-events.txt");
    std::ofstream(eventsPath) << events;
    return RunTool({"--trace", "--frames", std::to_string(frames), "--events", eventsPath, movie});
  }

  // The movie's own picture of a frame (1-based: the first one shows as
  // the movie opens), with no dialog answer.
  void FramePicture(const std::string& movie, int frame, Picture* picture) {
    const std::string png = TempPath("frame" + std::to_string(frame) + ".png");
    const RunResult r = RunTool({"--frames", std::to_string(frame - 1), "--png", png, movie});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(picture->Read(png));
  }

  // The one document the queue wrote, its pages as pictures at dpi.
  std::string Document(int dpi, const std::string& prefix) {
    EXPECT_TRUE(server_.WaitForDocuments(1)) << server_.Log("log/error_log");
    const std::vector<std::string> documents = server_.Documents();
    if (documents.size() != 1) {
      ADD_FAILURE() << documents.size() << " documents";
      return std::string();
    }
    EXPECT_TRUE(test::Convert("pdftoppm -r " + std::to_string(dpi) + " -png", documents[0], TempPath(prefix)));
    return documents[0];
  }

  TestPrintServer server_;
  std::unique_ptr<test::EnvironmentScope> environment_;
};

TEST_F(SystemPrintedMovieTest, APrintJobPrintsThreeFramesOnTheChosenPrinter) {
  const std::string movie = WriteMovie("sysjob.vxm", ThreeFrameMovie(PrintJobScript(), false));
  const RunResult r = Play(movie, "print desk copies 2\n", 1);
  ASSERT_EQ(r.code, 0) << r.err;
  // A4 at the queue's 300 dots an inch: 2480 x 3508 dots, in points.
  EXPECT_NE(r.out.find("print: dialog printers=desk* pages=none\nprint: chose desk copies=2 pages=1-1\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("trace: true\ntrace: 595\ntrace: 842\ntrace: 595\ntrace: 842\ntrace: portrait\n"
                       "trace: true\ntrace: true\ntrace: true\nprint: job "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" sent to desk: 3 pages, 2 copies\ntrace: played on\n"), std::string::npos) << r.out;
  const std::string document = Document(72, "jobpage");
  const std::string info = test::PdfInfo(document);
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
  const size_t job = r.out.find("print: job ");
  ASSERT_NE(job, std::string::npos);
  EXPECT_EQ(server_.SheetsOfJob(std::atoi(r.out.c_str() + job + 11)), 6);
  // One point a pixel: each page shows its frame from the page's corner.
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    Picture picture, page;
    FramePicture(movie, frame, &picture);
    ASSERT_TRUE(page.Read(TempPath("jobpage-" + std::to_string(frame) + ".png")));
    EXPECT_EQ(test::PixelsThePageShowsOtherwise(picture, page, 1.0), 0);
  }
  EXPECT_EQ(server_.UnfinishedJobs(), "");
}

TEST_F(SystemPrintedMovieTest, ThePrintCommandPrintsTheChosenPagesScaledToThePaper) {
  const std::string movie = WriteMovie("syscommand.vxm", ThreeFrameMovie(PrintCommandScript(), true));
  const RunResult r = Play(movie, "print desk pages 2-3\n", 2);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("print: dialog printers=desk* pages=1-3\nprint: chose desk copies=1 pages=2-3\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" sent to desk: 2 pages, 1 copies\n"), std::string::npos) << r.out;
  const std::string info = test::PdfInfo(Document(72, "cmdpage"));
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
  // The stage's width fills the page's: 595.28 / 60 page pixels a stage pixel.
  for (int frame = 2; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    Picture picture, page;
    FramePicture(movie, frame, &picture);
    ASSERT_TRUE(page.Read(TempPath("cmdpage-" + std::to_string(frame - 1) + ".png")));
    EXPECT_EQ(test::PixelsThePageShowsOtherwise(picture, page, page.width() / double(kStageWidth)), 0);
  }
}

TEST_F(SystemPrintedMovieTest, CancelledRefusedAndUnknownChoicesPrintNothing) {
  std::string error;
  ASSERT_TRUE(server_.AddPdfPrinter("closed", "A4", &error)) << error;
  ASSERT_TRUE(server_.RejectJobs("closed"));
  const std::string job = WriteMovie("sysjobfail.vxm", ThreeFrameMovie(PrintJobScript(), false));
  const std::string command = WriteMovie("syscmdfail.vxm", ThreeFrameMovie(PrintCommandScript(), true));
  struct Case {
    const char* movie;
    const char* answer;
    const char* said;
  } cases[] = {
      {job.c_str(), "print cancel", "print: cancelled\ntrace: false\n"},
      {job.c_str(), "print closed", "trace: false\n"},
      {job.c_str(), "print elsewhere", "print: cancelled: the dialog offers no printer elsewhere\ntrace: false\n"},
      {command.c_str(), "print cancel", "print: cancelled\n"},
      {command.c_str(), "print closed copies 3", "print: nothing sent to closed: the printer closed takes no jobs\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const RunResult r = Play(c.movie, std::string(c.answer) + "\n", 2);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    if (c.movie == job) {
      EXPECT_NE(r.out.find("trace: played on\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("trace: true"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find("print: job "), std::string::npos) << r.out;
  }
  // The closed queue's refusal reached the PrintJob's start as well.
  const RunResult refused = Play(job, "print closed\n", 1);
  EXPECT_NE(refused.out.find("print: chose closed copies=1 pages=1-1\n"
                             "print: nothing sent to closed: the printer closed takes no jobs\ntrace: false\n"),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(server_.UnfinishedJobs(), "");
  EXPECT_TRUE(server_.Documents().empty());
}

TEST_F(SystemPrintedMovieTest, WithoutAPrinterTheDialogSaysSoAndTheMoviePlaysOn) {
  ASSERT_TRUE(server_.RemovePrinter("desk"));
  const std::string movie = WriteMovie("sysnone.vxm", ThreeFrameMovie(PrintJobScript(), false));
  const RunResult r = Play(movie, "print desk\n", 1);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("print: dialog printers=none pages=none\nprint: cancelled: no printer is installed\n"
                       "trace: false\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("trace: played on\n"), std::string::npos) << r.out;
}

TEST(SystemPrintedMovie, AnswersThatAreNotAPrintChoiceAreScriptErrors) {
  const std::string movie = WriteMovie("sysbad.vxm", ThreeFrameMovie(PrintCommandScript(), true));
  for (const char* line : {"print", "print desk copies", "print desk copies 0", "print desk pages 3-2",
                           "print desk pages 2", "print desk sides 2"}) {
    SCOPED_TRACE(line);
    const std::string eventsPath = TempPath("bad-print-events.txt");
    std::ofstream(eventsPath) << line << "\n";
    const RunResult r = RunTool({"--events", eventsPath, movie});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("bad-print-events.txt:1: print takes"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace vxm::tools
