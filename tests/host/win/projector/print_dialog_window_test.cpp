// The window program prints on a printer of the system: the test starts its
// own X server (Xvfb) and print server (cupsd with a PDF queue), chooses
// Print from the player's right-click menu with the mouse, sees the print
// dialog drawn as its form paints it, and confirms it with the keyboard. The
// queue's document is the movie's frame on the printer's paper; a printer
// that goes while the dialog is up prints nothing, the program says why on
// its standard error and plays on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/win/dialogs/menu_ids.h"
#include "host/win/dialogs/print_dialog.h"
#include "host/win/dialogs/print_dialog_form.h"
#include "platform/window/popup_menu_painter.h"
#include "player/print_job.h"
#include "tests/host/child_process.h"
#include "tests/host/win/projector/xvfb_display.h"
#include "tests/platform/print/test_print_server.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/platform/system/temp_folder.h"
#include "tests/player/printing/printed_pages.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

namespace vxm {
namespace {

using hosttest::PollUntil;
using hosttest::RunBounded;
using hosttest::WindowDump;
using hosttest::XvfbDisplay;
constexpr int kStageWidth = 200;
constexpr int kStageHeight = 120;
constexpr int kClickX = 50, kClickY = 30;

// One frame: a stage colour and a rectangle from (40, 30) to (120, 90).
tools::Bytes StageMovie() {
  tools::MovieBuilder movie(8);
  movie.FrameRect({0, kStageWidth * 20, 0, kStageHeight * 20, -1});
  movie.tags().Tag(tools::EncodeBackgroundColor({0x20, 0x90, 0xD0, 255}));
  tools::ShapeDef shape;
  shape.code = 2;
  shape.id = 1;
  shape.bounds = {0, 1600, 0, 1200, -1};
  shape.styles.fills = {tools::FillStyle::Solid({0xE0, 0x30, 0x20, 255})};
  tools::ShapeRecords records(tools::ShapeFormat::ForCode(2), shape.styles.FillBits(), shape.styles.LineBits());
  records.StyleChange({{{0, 0}}, 1u, {}, {}, nullptr, -1});
  records.Line(1600, 0);
  records.Line(0, 1200);
  records.Line(-1600, 0);
  records.Line(0, -1200);
  records.EndShape();
  shape.records = records.Finish();
  movie.tags().Tag(tools::EncodeShape(shape));
  movie.tags().Tag(tools::EncodePlace(1, 1, tools::MatrixRecord::Translate(800, 600)));
  movie.tags().FrameEnd();
  return movie.Build();
}

class PrintDialogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_.path();
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    ASSERT_TRUE(server_.AddPdfPrinter("desk", "A4", &error)) << error;
    ASSERT_TRUE(server_.SetDefault("desk"));
    environment_ = std::make_unique<test::EnvironmentScope>("CUPS_SERVER", server_.socket().c_str());
    if (x_.Start(folder_)) display_ = x_.display();
    movie_ = folder_ + "/movie.vxm";
    const tools::Bytes bytes = StageMovie();
    std::ofstream(movie_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  void TearDown() override {
    hosttest::Stop(player_);
    x_.Close();
  }

  // The player on the movie, its standard error into a file.
  void StartPlayer() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (folder_ + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    player_ = hosttest::Spawn({VXM_PLAYER_PROGRAM, movie_},
                              {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "VXM_HEADLESS=0", "SDL_AUDIODRIVER=dummy",
                               "LSAN_OPTIONS=detect_leaks=0", "XDG_CONFIG_HOME=" + folder_ + "/config",
                               server_.EnvironmentEntry()},
                              &actions);
    posix_spawn_file_actions_destroy(&actions);
  }
  std::string PlayerErrors() const { return test::ReadText(folder_ + "/stderr.txt"); }
  bool PlayerRuns() { return player_ > 0 && waitpid(player_, nullptr, WNOHANG) == 0; }

  // The menu that vxm-run prints for a right click at the point.
  PopupMenu ContextMenu() {
    std::ofstream(folder_ + "/events.txt") << "move " << kClickX << " " << kClickY << "\nrightdown\n";
    std::string out;
    EXPECT_EQ(RunBounded({VXM_RUN_PROGRAM, "--events", folder_ + "/events.txt", movie_},
                         {"XDG_CONFIG_HOME=" + folder_ + "/config"}, folder_ + "/out.txt", &out),
              0);
    PopupMenu menu;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line == "menu:" || line.rfind("  ", 0) == 0) continue;
      PopupMenuItem item;
      item.separator = line == "-";
      if (!item.separator) {
        item.id = uint32_t(std::strtoul(line.c_str(), nullptr, 10));
        item.caption = line.substr(line.find(' ') + 1);
        for (const char* suffix : {" (grayed)", " (checked)", " >"}) {
          const size_t at = item.caption.rfind(suffix);
          if (at != std::string::npos && at + std::strlen(suffix) == item.caption.size()) item.caption.resize(at);
        }
        if (line.find(" >") + 2 == line.size()) item.submenu.push_back(PopupMenuItem{});
      }
      menu.items.push_back(item);
    }
    return menu;
  }

  // The window of a title once it shows, and where it stands.
  std::string WaitForWindow(const std::string& title, int* x, int* y) {
    std::string window;
    PollUntil([&] {
      std::string found;
      if (!x_.Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}, &found)) return false;
      window = found.substr(0, found.find('\n'));
      return x_.WindowOrigin(window, x, y);
    });
    return window;
  }

  // Polls until the screen shows the picture at (x, y).
  bool WaitForPicture(const CanvasPicture& picture, int x, int y) {
    return PollUntil([&] {
      WindowDump screen;
      if (!x_.TakeScreenshot(&screen, true)) return false;
      for (int row = 0; row < picture.height; ++row) {
        for (int col = 0; col < picture.width; ++col) {
          if (screen.At(x + col, y + row) != (picture.pixels[size_t(row) * size_t(picture.width) + size_t(col)] &
                                              0xFFFFFFu)) {
            return false;
          }
        }
      }
      return true;
    });
  }

  // Right-clicks the window and points at Print in the menu; true once the
  // menu shows with Print lit.
  bool PointAtPrintInTheMenu() {
    const PopupMenu menu = ContextMenu();
    int print = -1;
    for (size_t i = 0; i < menu.items.size(); ++i) {
      if (menu.items[i].id == kMenuIdPrint) print = int(i);
    }
    EXPECT_GE(print, 0) << "no Print in the menu";
    if (print < 0) return false;
    int windowX = -1, windowY = -1;
    const std::string player = WaitForWindow("Vexil", &windowX, &windowY);
    EXPECT_FALSE(player.empty());
    // The window shows the stage before it is clicked.
    EXPECT_TRUE(PollUntil([&] {
      WindowDump screen;
      return x_.TakeScreenshot(&screen, true) && screen.At(windowX + 5, windowY + 5) == 0x2090D0u;
    })) << "the window did not show the movie";
    std::unique_ptr<DeviceFont> font = CreatePopupMenuFont();
    const PopupMenuLayout layout = LayOutPopupMenu(menu.items, font.get());
    const int menuX = windowX + kClickX, menuY = windowY + kClickY;
    EXPECT_TRUE(x_.Xdotool({"mousemove", "--sync", std::to_string(menuX), std::to_string(menuY), "click", "3"}));
    const int itemY = menuY + layout.tops[size_t(print)] + kMenuItemHeight / 2;
    int attempts = 0;
    return PollUntil([&] {
      x_.Xdotool({"mousemove", std::to_string(menuX + 30 + (attempts++ % 2)), std::to_string(itemY)});
      WindowDump screen;
      return x_.TakeScreenshot(&screen, true) && screen.At(menuX + 8, itemY) == kMenuHighlight;
    });
  }

  // Chooses Print from the menu with the mouse; the dialog's window, at
  // (*x, *y), once it shows as its form paints it.
  std::string OpenPrintDialog(int* x, int* y) {
    if (!PointAtPrintInTheMenu()) {
      ADD_FAILURE() << "the menu did not show";
      return std::string();
    }
    EXPECT_TRUE(x_.Xdotool({"click", "1"}));
    const std::string dialog = WaitForWindow("Print", x, y);
    EXPECT_FALSE(dialog.empty()) << "no print dialog";
    // The dialog as its form paints it for this server's printers and the
    // job of the current frame (no page range).
    PrintJob job;
    job.firstPage = job.lastPage = job.fromPage = job.toPage = 1;
    job.noPageNumbers = true;
    std::unique_ptr<DeviceFont> font = CreatePopupMenuFont();
    PrintDialogForm form(SetUpPrintDialog(job, ListSystemPrinters()), font.get());
    EXPECT_TRUE(WaitForPicture(form.Paint(), *x, *y)) << "the dialog does not show its form";
    return dialog;
  }

  test::TempFolder temp_{"vxm_printwin_"};
  std::string folder_, movie_, display_;
  test::TestPrintServer server_;
  std::unique_ptr<test::EnvironmentScope> environment_;
  XvfbDisplay x_;
  pid_t player_ = -1;
};

TEST_F(PrintDialogWindowTest, PrintFromTheMenuConfirmedWithTheKeyboardPrintsTheFrame) {
  if (display_.empty()) GTEST_SKIP() << "no X server could be started (Xvfb)";
  ASSERT_TRUE(x_.Xdotool({"version"})) << "xdotool is missing";
  // The frame as vxm-run renders it.
  const std::string png = folder_ + "/frame.png";
  ASSERT_EQ(RunBounded({VXM_RUN_PROGRAM, "--png", png, movie_}, {}, folder_ + "/out.txt", nullptr), 0);
  StartPlayer();
  ASSERT_GT(player_, 0);
  int x = 0, y = 0;
  const std::string dialog = OpenPrintDialog(&x, &y);
  ASSERT_FALSE(dialog.empty());
  // The dialog has the keyboard: Return is OK.
  ASSERT_TRUE(x_.Xdotool({"key", "Return"}));
  ASSERT_TRUE(server_.WaitForDocuments(1)) << server_.Log("log/error_log") << PlayerErrors();
  const std::vector<std::string> documents = server_.Documents();
  ASSERT_EQ(documents.size(), 1u);
  const std::string info = test::PdfInfo(documents[0]);
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
  ASSERT_TRUE(test::Convert("pdftoppm -r 72 -png", documents[0], folder_ + "/page"));
  test::Picture frame, page;
  ASSERT_TRUE(frame.Read(png));
  ASSERT_TRUE(page.Read(folder_ + "/page-1.png"));
  EXPECT_EQ(test::PixelsThePageShowsOtherwise(frame, page, page.width() / double(kStageWidth)), 0);
  EXPECT_EQ(PlayerErrors(), "");
  EXPECT_TRUE(PlayerRuns()) << "the player ended";
}

TEST_F(PrintDialogWindowTest, APrinterThatGoesWhileTheDialogIsUpPrintsNothing) {
  if (display_.empty()) GTEST_SKIP() << "no X server could be started (Xvfb)";
  ASSERT_TRUE(x_.Xdotool({"version"})) << "xdotool is missing";
  StartPlayer();
  ASSERT_GT(player_, 0);
  int x = 0, y = 0;
  const std::string dialog = OpenPrintDialog(&x, &y);
  ASSERT_FALSE(dialog.empty());
  ASSERT_TRUE(server_.RemovePrinter("desk"));
  ASSERT_TRUE(x_.Xdotool({"key", "Return"}));
  EXPECT_TRUE(PollUntil([&] { return PlayerErrors().find("\n") != std::string::npos; }, 10000));
  EXPECT_EQ(PlayerErrors(), "vexil: nothing was printed: no printer desk\n");
  // The player plays on and shows its menu again.
  EXPECT_TRUE(PointAtPrintInTheMenu()) << "the player no longer answers";
  ASSERT_TRUE(x_.Xdotool({"key", "Escape"}));
  EXPECT_TRUE(PlayerRuns()) << "the player ended";
  EXPECT_TRUE(server_.Documents().empty());
  EXPECT_EQ(server_.UnfinishedJobs(), "");
}

}  // namespace
}  // namespace vxm
