// The system's printers and the jobs sent to them, against a private print
// server with PDF queues.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/print/pdf_document.h"
#include "platform/print/queued_job.h"
#include "platform/print/system_printers.h"
#include "tests/platform/print/test_print_server.h"
#include "tests/platform/system/environment_scope.h"

namespace vxm {
namespace {

using test::EnvironmentScope;
using test::TestPrintServer;

// Starts a print server of its own for each test and points CUPS_SERVER at its socket, so the
// calls under test see only the queues that the test adds.
class SystemPrintersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // server.
    ASSERT_TRUE(server_.Start(&error)) << error;
    environment_ = std::make_unique<EnvironmentScope>("CUPS_SERVER", server_.socket().c_str());
  }

  // A PDF of `pages` letter pages, each with a red band.
  std::string WriteDocument(int pages) {
    const std::string path = server_.folder() + "/tmp/document.pdf";
    PdfDocument document;
    // 612 x 792 points is 8.5 x 11 inches at 72 points to the inch.
    EXPECT_TRUE(document.Open(path.c_str(), 612, 792, 72));
    for (int i = 0; i < pages; ++i) {
      document.BeginPage();
      // The band moves 50 points per page, y = 100, 150, 200, so the pages differ from each other.
      document.FillRect(100, 100 + 50 * i, 300, 40, 255, 0, 0);
      document.EndPage();
    }
    // The document is closed before its path is handed out, since the caller submits the file
    // right away.
    document.Close();
    return path;
  }

  TestPrintServer server_;
  // Declared after server_ and therefore destroyed before it, while the server still exists.
  std::unique_ptr<EnvironmentScope> environment_;
};

TEST_F(SystemPrintersTest, AServerWithoutQueuesHasNoPrinter) {
  std::string error;
  EXPECT_TRUE(ListSystemPrinters(&error).empty());
  EXPECT_EQ(error, "no printer is installed");
}

TEST(SystemPrinters, NoServerMeansNoPrinterAndSaysWhy) {
  test::TempFolder folder;
  // The path lies in a temporary folder where no socket was created, so there is nothing to
  // connect to.
  EnvironmentScope environment("CUPS_SERVER", (folder.path() + "/no-such.sock").c_str());
  std::string error;
  EXPECT_TRUE(ListSystemPrinters(&error).empty());
  EXPECT_NE(error.find("cannot reach the print server"), std::string::npos) << error;
  SystemPrinter printer;
  // With no server, finding and submitting both fail by returning false, and a job's state is
  // unknown rather than an error.
  EXPECT_FALSE(FindSystemPrinter("desk", &printer, &error));
  int job = 0;
  EXPECT_FALSE(SubmitPdfJob("desk", "/dev/null", "Vexil", 1, &job, &error));
  EXPECT_EQ(GetQueuedJobState(1), QueuedJobState::kUnknown);
}

TEST_F(SystemPrintersTest, QueuesComeWithTheDefaultFirstAndTheirPaper) {
  std::string error;
  ASSERT_TRUE(server_.AddPdfPrinter("letter", "Letter", &error, {"-D", "Desk printer"})) << error;
  ASSERT_TRUE(server_.AddPdfPrinter("a4wide", "A4", &error, {"-o", "orientation-requested-default=4"})) << error;
  // The default is the queue added second, yet it must be listed at index 0.
  ASSERT_TRUE(server_.SetDefault("a4wide"));
  const std::vector<SystemPrinter> printers = ListSystemPrinters(&error);
  ASSERT_EQ(printers.size(), 2u) << error;
  const SystemPrinter& wide = printers[0];
  const SystemPrinter& letter = printers[1];
  EXPECT_EQ(wide.name, "a4wide");
  EXPECT_TRUE(wide.isDefault);
  // Landscape comes from the queue's orientation option; the letter queue was added without one
  // and stays upright.
  EXPECT_TRUE(wide.landscape);
  // A4 is 210 x 297 mm: turned, 842 points wide.
  EXPECT_NEAR(wide.paperWidth, 841.9, 0.5);
  EXPECT_NEAR(wide.paperHeight, 595.3, 0.5);
  EXPECT_EQ(letter.name, "letter");
  EXPECT_FALSE(letter.isDefault);
  EXPECT_FALSE(letter.landscape);
  EXPECT_EQ(letter.description, "Desk printer");
  EXPECT_NEAR(letter.paperWidth, 612, 0.5);
  EXPECT_NEAR(letter.paperHeight, 792, 0.5);
  for (const SystemPrinter& p : printers) {
    EXPECT_TRUE(p.acceptingJobs);
    EXPECT_GT(p.resolutionX, 71);
    EXPECT_GT(p.resolutionY, 71);
    // Margins may take part of the paper but must leave some width to print on.
    EXPECT_GT(p.printableWidth(), 0);
    EXPECT_LE(p.printableWidth(), p.paperWidth);
  }
  SystemPrinter found;
  ASSERT_TRUE(FindSystemPrinter("letter", &found, &error)) << error;
  EXPECT_EQ(found.description, "Desk printer");
  // A failed search names the missing printer in its reason.
  EXPECT_FALSE(FindSystemPrinter("gone", &found, &error));
  EXPECT_NE(error.find("gone"), std::string::npos) << error;
}

TEST(SystemPrinters, PaperTurnsWithTheOrientation) {
  // 100 x 200 mm with margins left 1, top 2, right 3, bottom 4 mm.
  const double mm = 72 / 25.4;
  // Expected sizes and margins in millimetres, as seen by the content after any turn.
  struct Case {
    bool landscape;
    double width, height, left, top, right, bottom;  // mm
  } cases[] = {
      {false, 100, 200, 1, 2, 3, 4},
      // The content's top lies along the sheet's left edge.
      {true, 200, 100, 4, 1, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.landscape);
    SystemPrinter p;
    // Sizes go in as hundredths of a millimetre, margins in the order left, top, right, bottom,
    // and come out in points: 10000 is 100 mm, about 283.5 points. When turned, width and height
    // swap and each margin moves one side on: the sheet's bottom (4) becomes the left, its left
    // (1) the top, its top (2) the right and its right (3) the bottom.
    SetPrinterPaper(&p, 10000, 20000, 100, 200, 300, 400, c.landscape);
    EXPECT_EQ(p.landscape, c.landscape);
    EXPECT_NEAR(p.paperWidth, c.width * mm, 1e-6);
    EXPECT_NEAR(p.paperHeight, c.height * mm, 1e-6);
    EXPECT_NEAR(p.marginLeft, c.left * mm, 1e-6);
    EXPECT_NEAR(p.marginTop, c.top * mm, 1e-6);
    EXPECT_NEAR(p.marginRight, c.right * mm, 1e-6);
    EXPECT_NEAR(p.marginBottom, c.bottom * mm, 1e-6);
  }
  // Margins that leave nothing printable are dropped.
  SystemPrinter p;
  // Left and right margins of 60 mm each add up to 120 mm on a sheet 100 mm wide, so the full 100
  // mm becomes printable again.
  SetPrinterPaper(&p, 10000, 20000, 6000, 0, 6000, 0, false);
  EXPECT_EQ(p.marginLeft, 0);
  EXPECT_NEAR(p.printableWidth(), 100 * mm, 1e-6);
}

TEST_F(SystemPrintersTest, AJobPrintsItsPagesAsManyTimesAsAsked) {
  std::string error;
  ASSERT_TRUE(server_.AddPdfPrinter("desk", "Letter", &error)) << error;
  EXPECT_TRUE(PrinterTakesJobs("desk", &error)) << error;
  int job = 0;
  ASSERT_TRUE(SubmitPdfJob("desk", WriteDocument(3), "Vexil", 2, &job, &error)) << error;
  EXPECT_GT(job, 0);
  // The job is printed by the server in its own time, so its state and sheets are checked only
  // after the document has come out.
  ASSERT_TRUE(server_.WaitForDocuments(1)) << server_.Log("log/error_log");
  EXPECT_EQ(GetQueuedJobState(job), QueuedJobState::kCompleted);
  // 3 pages in 2 copies make 6 sheets, yet the copies stay within one job and one output document.
  EXPECT_EQ(server_.SheetsOfJob(job), 6);
  EXPECT_EQ(server_.Documents().size(), 1u);
  // An id that this server has not given out reads as unknown.
  EXPECT_EQ(GetQueuedJobState(job + 100), QueuedJobState::kUnknown);
}

TEST_F(SystemPrintersTest, RefusedAndMissingQueuesLeaveNoJob) {
  std::string error;
  ASSERT_TRUE(server_.AddPdfPrinter("closed", "Letter", &error)) << error;
  ASSERT_TRUE(server_.RejectJobs("closed"));
  // The document is a proper one-page PDF, so a refusal comes from the queue and not from the
  // file.
  const std::string document = WriteDocument(1);
  struct Case {
    const char* printer;
    const char* words;  // in the reason
  } cases[] = {{"closed", "closed"}, {"missing", "no printer missing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    // Cleared before each call, so that words left by the first check cannot satisfy the second.
    error.clear();
    EXPECT_FALSE(PrinterTakesJobs(c.printer, &error));
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
    // Starts at -1 to prove that a failed submission sets the id to 0 itself.
    int job = -1;
    error.clear();
    EXPECT_FALSE(SubmitPdfJob(c.printer, document, "Vexil", 1, &job, &error));
    EXPECT_EQ(job, 0);
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
  }
  // Nothing waits in a queue and nothing was printed, so the refusals left no trace on the server.
  EXPECT_EQ(server_.UnfinishedJobs(), "");
  EXPECT_TRUE(server_.Documents().empty());
}

TEST_F(SystemPrintersTest, AQueueThatGoesAfterTheChoiceTakesNoJob) {
  std::string error;
  ASSERT_TRUE(server_.AddPdfPrinter("desk", "Letter", &error)) << error;
  // This list is a snapshot, like one shown to a user; the queue is removed while its name is
  // still held here.
  std::vector<SystemPrinter> shown = ListSystemPrinters(&error);
  ASSERT_EQ(shown.size(), 1u) << error;
  ASSERT_TRUE(server_.RemovePrinter("desk"));
  int job = -1;
  // Both calls must ask the server again by name instead of relying on the earlier listing.
  EXPECT_FALSE(PrinterTakesJobs(shown[0].name, &error));
  EXPECT_FALSE(SubmitPdfJob(shown[0].name, WriteDocument(1), "Vexil", 1, &job, &error));
  EXPECT_NE(error.find("no printer desk"), std::string::npos) << error;
  EXPECT_TRUE(server_.Documents().empty());
}

}  // namespace
}  // namespace vxm
