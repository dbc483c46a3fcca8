// The printer of a system queue: pages drawn at the printer's sheet and
// resolution, the whole document sent as one job, and nothing sent when the
// printer goes before or during the job.
#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/print/system_printers.h"
#include "player/printing/queued_print_device.h"
#include "tests/platform/print/test_print_server.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/player/printing/printed_pages.h"

namespace vxm {
namespace {

// The document files of printers left in the temporary folder.
int SpoolFilesLeft() {
  // The test rfind(..., 0) == 0 can match only at the start of a name. Other files with that
  // prefix count too, and a folder that cannot be opened gives -1, so the number means something
  // only when compared with an earlier count.
  int count = 0;
  const char* folder = std::getenv("TMPDIR");
  DIR* dir = opendir(folder != nullptr ? folder : "/tmp");
  if (dir == nullptr) return -1;
  while (const dirent* entry = readdir(dir)) count += std::string(entry->d_name).rfind("vexil", 0) == 0;
  closedir(dir);
  return count;
}

class QueuedPrintDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    // Set before the printer is looked up, so that the lookup goes to the test server's socket and
    // not to the machine's own print service.
    environment_ = std::make_unique<test::EnvironmentScope>("CUPS_SERVER", server_.socket().c_str());
    ASSERT_TRUE(server_.AddPdfPrinter("desk", "Letter", &error)) << error;
    ASSERT_TRUE(FindSystemPrinter("desk", &printer_, &error)) << error;
  }

  // A device whose outcome lands in outcome_.
  std::unique_ptr<QueuedPrintDevice> Device(int copies = 1) {
    // The device copies no outcome for the test; its callback writes into the fixture through
    // this, so it must not outlive the fixture. It is built from printer_ as it stands at this
    // call, so a test that alters the printer must do so first.
    return std::make_unique<QueuedPrintDevice>(printer_, copies, [this](const PrintOutcome& o) {
      outcome_ = o;
      ++reports_;
    });
  }
  static bool DrawPage(PrintDevice& device) {
    if (device.StartPage() < 1) return false;
    device.FillRect(SRect{10, 200, 10, 100}, 0, 0, 255);
    return device.EndPage() >= 1;
  }

  test::TestPrintServer server_;
  std::unique_ptr<test::EnvironmentScope> environment_;
  SystemPrinter printer_;
  PrintOutcome outcome_;
  // Each report overwrites outcome_, so only this count shows a second report or a missing one.
  int reports_ = 0;
};

TEST_F(QueuedPrintDeviceTest, TheWholeDocumentGoesToTheQueueAsOneJob) {
  // Counted before the device exists, because the folder may already hold matching files.
  const int spoolBefore = SpoolFilesLeft();
  auto device = Device(3);
  ASSERT_FALSE(device->startFailed);
  EXPECT_TRUE(DrawPage(*device));
  EXPECT_TRUE(DrawPage(*device));
  device->EndDocument();
  device.reset();
  EXPECT_EQ(reports_, 1) << "one report, the device's end adds none";
  EXPECT_TRUE(outcome_.sent) << outcome_.error;
  EXPECT_GT(outcome_.jobId, 0);
  EXPECT_EQ(outcome_.pages, 2);
  EXPECT_EQ(outcome_.copies, 3);
  EXPECT_EQ(outcome_.printer, "desk");
  EXPECT_EQ(SpoolFilesLeft(), spoolBefore) << "the document's file is removed";
  // The wait comes before Documents()[0] is read, since the list may still be empty just after
  // sending.
  ASSERT_TRUE(server_.WaitForDocuments(1)) << server_.Log("log/error_log");
  EXPECT_NE(test::PdfInfo(server_.Documents()[0]).find("Pages:           2"), std::string::npos);
  // Two pages times three copies make six sheets, while the document itself still has two pages:
  // the copies are not drawn into it.
  EXPECT_EQ(server_.SheetsOfJob(outcome_.jobId), 6);
}

TEST_F(QueuedPrintDeviceTest, APrinterThatGoesBeforeOrDuringTheJobGetsNothing) {
  struct Case {
    const char* name;
    int pagesBeforeItGoes;  // -1: it goes before the device is made
  } cases[] = {{"gone after the dialog", -1}, {"gone after a page", 1}, {"gone before the first page", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // The case before took the printer away, so each round puts it back and clears the report
    // count and outcome.
    ASSERT_TRUE(server_.AddPdfPrinter("desk", "Letter", &error)) << error;
    reports_ = 0;
    outcome_ = PrintOutcome{};
    if (c.pagesBeforeItGoes < 0) {
      ASSERT_TRUE(server_.RemovePrinter("desk"));
    }
    auto device = Device();
    EXPECT_EQ(device->startFailed, c.pagesBeforeItGoes < 0);
    // Draws one page for the case with 1; for 0 and -1 the loop body does not run.
    for (int page = 0; page < c.pagesBeforeItGoes; ++page) EXPECT_TRUE(DrawPage(*device));
    if (c.pagesBeforeItGoes >= 0) {
      ASSERT_TRUE(server_.RemovePrinter("desk"));
      // The loss is noticed at the next page start, which gives 0 and sets the error flag, whether
      // or not a page was already drawn.
      EXPECT_EQ(device->StartPage(), 0);
      EXPECT_TRUE(device->error);
    }
    // Called even when the start failed: the single report must still come, with no job number and
    // an error that names the printer.
    device->EndDocument();
    EXPECT_EQ(reports_, 1);
    EXPECT_FALSE(outcome_.sent);
    EXPECT_EQ(outcome_.jobId, 0);
    EXPECT_NE(outcome_.error.find("no printer desk"), std::string::npos) << outcome_.error;
  }
  EXPECT_EQ(server_.UnfinishedJobs(), "");
  EXPECT_TRUE(server_.Documents().empty());
}

TEST_F(QueuedPrintDeviceTest, ADocumentWithoutPagesSendsNothing) {
  auto device = Device();
  // EndDocument is never called here, so the one report comes from destroying the device. Its
  // error stays empty because having nothing to print is not a failure.
  device.reset();
  EXPECT_EQ(reports_, 1);
  EXPECT_FALSE(outcome_.sent);
  EXPECT_EQ(outcome_.error, "");
  EXPECT_EQ(server_.UnfinishedJobs(), "");
}

// The page is the printable area and the paper the sheet, in the printer's
// dots: a 600-dot letter sheet with quarter-inch margins prints 4800 dots
// (576 points) across.
TEST_F(QueuedPrintDeviceTest, PagesAreThePrintersPrintableAreaInItsDots) {
  SystemPrinter printer = printer_;
  printer.marginLeft = printer.marginRight = printer.marginTop = printer.marginBottom = 18;
  printer.resolutionX = printer.resolutionY = 600;
  printer_ = printer;
  auto device = Device();
  ASSERT_FALSE(device->startFailed);
  // The sheet is 612 by 792 points. Less 18 on each side that leaves 576 by 756, and at 600 / 72
  // dots a point this gives 4800 by 6300; the whole sheet gives 5100 by 6600.
  EXPECT_EQ(device->pageWidth, 4800);
  EXPECT_EQ(device->pageHeight, 6300);
  EXPECT_EQ(device->paperWidth, 5100);
  EXPECT_EQ(device->paperHeight, 6600);
  EXPECT_EQ(device->deviceWidth, device->pageWidth);
  EXPECT_DOUBLE_EQ(device->resolutionX, 600);
  EXPECT_TRUE(device->portrait());
  const PdfPageGeometry geometry = GeometryOf(printer);
  // The geometry keeps margins in points, not dots, so 18 comes through unchanged beside the 600
  // dpi.
  EXPECT_EQ(geometry.marginLeft, 18);
  EXPECT_EQ(geometry.dpiY, 600);
}

}  // namespace
}  // namespace vxm
