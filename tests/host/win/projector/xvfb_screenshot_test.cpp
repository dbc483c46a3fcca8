// The player program in a real X window: the test starts its own X server
// (Xvfb), runs the vexil program on a test movie, takes screenshots with
// xwd and compares their pixels with what the headless runner (vxm-run)
// renders and prints for the same movie: the window's frame, and the
// right-click menu shown at the pointer, chosen with the mouse (xdotool).
// Every wait polls within a bound. Skipped only when no X server can be
// started or no pointer can be driven.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "render/image/png_decoder.h"
#include "tests/host/child_process.h"
#include "tests/host/win/projector/xvfb_display.h"
#include "render/pixels/bitmap_surface.h"
#include "platform/window/popup_menu_painter.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"
#include "tools/lib/action_assembler.h"
#include "tests/platform/window/test_portal_bus.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

using tools::Bytes;
using hosttest::PollUntil;
using hosttest::RunBounded;
using hosttest::Spawn;
using hosttest::Stop;
using hosttest::WindowDump;
using hosttest::XvfbDisplay;
constexpr int kStageWidth = 200;
constexpr int kStageHeight = 120;

// A closed outline of line steps (twips) in one colour, placed at x, y.
void PlaceShape(tools::MovieBuilder& movie, uint16_t id, tools::Rgba colour, const std::vector<std::pair<int, int>>& steps,
                int32_t x, int32_t y) {
  tools::ShapeDef shape;
  shape.code = 2;
  shape.id = id;
  int32_t px = 0, py = 0, right = 0, bottom = 0;
  for (const auto& step : steps) {
    px += step.first;
    py += step.second;
    right = std::max(right, px);
    bottom = std::max(bottom, py);
  }
  shape.bounds = {0, right, 0, bottom, -1};
  shape.styles.fills = {tools::FillStyle::Solid(colour)};
  tools::ShapeRecords records(tools::ShapeFormat::ForCode(2), shape.styles.FillBits(), shape.styles.LineBits());
  records.StyleChange({{{0, 0}}, 1u, {}, {}, nullptr, -1});
  for (const auto& step : steps) records.Line(step.first, step.second);
  records.EndShape();
  shape.records = records.Finish();
  movie.tags().Tag(tools::EncodeShape(shape));
  tools::Placement place;
  place.characterId = id;
  place.depth = id;
  place.matrix = tools::MatrixRecord::Translate(x, y);
  movie.tags().Tag(tools::EncodePlacement(place));
}

// A stage colour, a rectangle (40 to 100 by 30 to 70 pixels) and a
// triangle whose slanted edges show the quality (130 to 190 by 20 to 100).
Bytes ScreenshotMovie() {
  tools::MovieBuilder movie(8);
  movie.FrameRect({0, kStageWidth * 20, 0, kStageHeight * 20, -1});
  movie.FrameRate(0x0C00);
  movie.tags().Tag(tools::EncodeBackgroundColor({0x20, 0x90, 0xD0, 255}));
  PlaceShape(movie, 1, {0xE0, 0x30, 0x20, 255}, {{1200, 0}, {0, 800}, {-1200, 0}, {0, -800}}, 800, 600);
  PlaceShape(movie, 2, {0x20, 0x30, 0x40, 255}, {{1200, 0}, {-600, 1600}, {-600, -1600}}, 2600, 400);
  movie.tags().FrameEnd();
  return movie.Build();
}

// The menus that vxm-run prints for rightdown ("menu:" and one line an
// item), read back into menus; '&' is doubled again so that the shown
// caption is the printed one.
std::vector<PopupMenu> PrintedMenus(const std::string& out) {
  std::vector<PopupMenu> menus;
  bool inMenu = false;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    if (line == "menu:") {
      menus.emplace_back();
      inMenu = true;
      continue;
    }
    if (line.rfind("menu:", 0) == 0 || line.find(':') < line.find(' ')) inMenu = false;
    if (!inMenu || line.empty()) continue;
    const bool inner = line.rfind("  ", 0) == 0 && !menus.back().items.empty();
    std::vector<PopupMenuItem>& level = inner ? menus.back().items.back().submenu : menus.back().items;
    if (inner) line = line.substr(2);
    PopupMenuItem item;
    auto suffix = [&](const std::string& word) {
      if (line.size() < word.size() || line.compare(line.size() - word.size(), word.size(), word) != 0) return false;
      line.resize(line.size() - word.size());
      return true;
    };
    if (line == "-") {
      item.separator = true;
    } else if (!suffix(" >")) {
      item.checked = suffix(" (checked)");
      item.grayed = suffix(" (grayed)");
      item.id = uint32_t(std::strtoul(line.c_str(), nullptr, 10));
      line = line.substr(line.find(' ') + 1);
    }
    for (char c : line) item.caption += c == '&' ? std::string("&&") : std::string(1, c);
    level.push_back(item);
  }
  return menus;
}

// What vxm-run prints and renders for the movie after the events.
struct HeadlessRun {
  std::string out;
  int width = 0, height = 0;
  std::vector<uint32_t> frame;  // 0xRRGGBB
};

class XvfbScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_.path();
    if (x_.Start(folder_)) display_ = x_.display();
  }
  void TearDown() override {
    Stop(player_);
    x_.Close();
  }

  bool TakeScreenshot(WindowDump* dump, bool wholeScreen = false) { return x_.TakeScreenshot(dump, wholeScreen); }
  bool Pointer(const std::vector<std::string>& args, std::string* out = nullptr) { return x_.Xdotool(args, out); }

  std::string WriteMovie() {
    const std::string movie = folder_ + "/movie.vxm";
    const Bytes bytes = ScreenshotMovie();
    std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return movie;
  }

  // vxm-run on the movie for one frame after the events.
  HeadlessRun Headless(const std::string& movie, const std::string& events) {
    HeadlessRun run;
    const std::string eventsPath = folder_ + "/events.txt", png = folder_ + "/frame.png";
    std::ofstream(eventsPath) << events;
    unlink(png.c_str());
    if (RunBounded({VXM_RUN_PROGRAM, "--frames", "1", "--events", eventsPath, "--png", png, movie},
                   {"XDG_CONFIG_HOME=" + folder_ + "/config"}, folder_ + "/out.txt", &run.out) != 0) {
      return run;
    }
    std::ifstream in(png, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BitmapSurface image;
    PngDecoder decoder(file.data(), uint32_t(file.size()), &image);
    if (decoder.ReadHeader() && decoder.Decode()) {
      image.Lock();
      run.width = image.width;
      run.height = image.height;
      for (int32_t y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.Row(y));
        for (int32_t x = 0; x < image.width; ++x) run.frame.push_back(row[x] & 0x00FFFFFFu);
      }
      image.Unlock();
    }
    image.Free();
    return run;
  }

  void StartPlayer(const std::string& movie) {
    // The X libraries that SDL loads and unloads keep memory to the end; the
    // sanitised build checks the player's own leaks in process (the other
    // tests), not in this child.
    player_ = Spawn({VXM_PLAYER_PROGRAM, movie}, {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "VXM_HEADLESS=0",
                                                  "SDL_AUDIODRIVER=dummy", "LSAN_OPTIONS=detect_leaks=0",
                                                  "XDG_CONFIG_HOME=" + folder_ + "/config"});
  }

  // Starts the player on the movie, waits for the frame, and gives the
  // window the keyboard's focus; its id and place.
  bool StartFocusedPlayer(const std::string& movie, const HeadlessRun& frame, std::string* window, int* x, int* y) {
    StartPlayer(movie);
    if (player_ <= 0 || WaitForFrame(frame) != 0) return false;
    *window = x_.PlayerWindow();
    return x_.WindowOrigin(*window, x, y) && Pointer({"windowfocus", "--sync", *window});
  }

  // Polls until the window shows the frame; the pixels that differ at the
  // last look (-1 when the window could not be read or had another size).
  int WaitForFrame(const HeadlessRun& expected) {
    int differing = -1;
    PollUntil([&] {
      if (waitpid(player_, nullptr, WNOHANG) == player_) {
        player_ = -1;
        return true;
      }
      WindowDump dump;
      differing = -1;
      if (!TakeScreenshot(&dump) || dump.width != expected.width || dump.height != expected.height) return false;
      differing = 0;
      for (size_t i = 0; i < expected.frame.size(); ++i) differing += dump.pixels[i] != expected.frame[i];
      return differing == 0;
    });
    return differing;
  }

  // Polls until the screen shows the menu levels, each at its corner, the
  // later over the earlier; false when it did not within the bound.
  struct ShownLevel {
    int x, y;
    PopupMenuPicture picture;
  };
  // Whether a level after this one (a submenu stands over its parent's
  // edge) covers the screen point.
  static bool CoveredByLater(const std::vector<ShownLevel>& levels, const ShownLevel* level, int x, int y) {
    for (const ShownLevel* later = level + 1; later < levels.data() + levels.size(); ++later) {
      if (x >= later->x && x < later->x + later->picture.width && y >= later->y && y < later->y + later->picture.height)
        return true;
    }
    return false;
  }
  bool WaitForMenus(const std::vector<ShownLevel>& levels) {
    return PollUntil([&] {
      WindowDump screen;
      if (!TakeScreenshot(&screen, true)) return false;
      for (const ShownLevel& level : levels) {
        const PopupMenuPicture& p = level.picture;
        if (level.x < 0 || level.y < 0 || level.x + p.width > screen.width || level.y + p.height > screen.height) {
          return false;
        }
        for (int y = 0; y < p.height; ++y) {
          for (int x = 0; x < p.width; ++x) {
            if (CoveredByLater(levels, &level, level.x + x, level.y + y)) continue;
            const uint32_t shown = screen.pixels[size_t(level.y + y) * size_t(screen.width) + size_t(level.x + x)];
            if (shown != (p.pixels[size_t(y) * size_t(p.width) + size_t(x)] & 0xFFFFFFu)) return false;
          }
        }
      }
      return true;
    });
  }

  test::TempFolder temp_{"vxm_xvfb_"};
  std::string folder_;
  XvfbDisplay x_;
  std::string display_;
  pid_t player_ = -1;
};

TEST_F(XvfbScreenshotTest, WindowShowsTheFrameOfTheMovie) {
  if (display_.empty()) GTEST_SKIP() << "no X server could be started (Xvfb)";
  const std::string movie = WriteMovie();
  const HeadlessRun expected = Headless(movie, "");
  ASSERT_EQ(expected.width, kStageWidth);
  ASSERT_EQ(expected.height, kStageHeight);
  ASSERT_EQ(expected.frame.size(), size_t(expected.width) * size_t(expected.height));
  // The stage colour, the rectangle (40 to 100 by 30 to 70 pixels) and the triangle.
  EXPECT_EQ(expected.frame[0], 0x2090D0u);
  EXPECT_EQ(expected.frame[size_t(50) * kStageWidth + 70], 0xE03020u);
  EXPECT_EQ(expected.frame[size_t(40) * kStageWidth + 160], 0x203040u);

  StartPlayer(movie);
  ASSERT_GT(player_, 0);
  // The window shows up and is painted within the bound.
  EXPECT_EQ(WaitForFrame(expected), 0);
  EXPECT_GT(player_, 0) << "the player ended early";
}

// A right click shows the player menu at the pointer as vxm-run prints it;
// the mouse opens the Quality submenu beside its item and chooses Low, and
// after a second right click Zoom In: each time the window then shows the
// frame that vxm-run renders after the same commands.
TEST_F(XvfbScreenshotTest, TheRightClickMenuShowsAtThePointerAndItsCommandsRun) {
  if (display_.empty()) GTEST_SKIP() << "no X server could be started (Xvfb)";
  if (!Pointer({"version"})) GTEST_SKIP() << "no pointer to drive (xdotool)";
  const std::string movie = WriteMovie();
  constexpr int kClickX = 60, kClickY = 40;
  const std::string at = "move " + std::to_string(kClickX) + " " + std::to_string(kClickY) + "\nrightdown\n";
  const HeadlessRun plain = Headless(movie, "");
  const HeadlessRun low = Headless(movie, at + "menu 20035\n" + at);
  const HeadlessRun zoomed = Headless(movie, at + "menu 20035\n" + at + "menu 20042\n");
  const std::vector<PopupMenu> menus = PrintedMenus(low.out);
  ASSERT_EQ(menus.size(), 2u) << low.out;
  ASSERT_FALSE(plain.frame.empty());
  // Each command changes the picture: the triangle's edges lose their
  // smoothing, then the view grows about the clicked point.
  ASSERT_EQ(low.frame.size(), plain.frame.size());
  ASSERT_NE(low.frame, plain.frame);
  ASSERT_NE(zoomed.frame, low.frame);
  // The Quality submenu and its Low item, and the Zoom In item.
  int quality = -1;
  for (size_t i = 0; i < menus[0].items.size(); ++i) {
    if (menus[0].items[i].IsSubmenu()) quality = int(i);
  }
  ASSERT_GE(quality, 0) << low.out;
  const std::vector<PopupMenuItem>& qualityItems = menus[0].items[size_t(quality)].submenu;
  ASSERT_EQ(qualityItems.size(), 3u);
  ASSERT_EQ(qualityItems[2].id, 20035u);
  ASSERT_EQ(menus[1].items[0].id, 20042u);
  ASSERT_FALSE(menus[0].items[size_t(quality)].submenu[2].checked);
  ASSERT_TRUE(menus[1].items[size_t(quality)].submenu[2].checked);

  StartPlayer(movie);
  ASSERT_GT(player_, 0);
  ASSERT_EQ(WaitForFrame(plain), 0);
  int windowX = -1, windowY = -1;
  ASSERT_TRUE(x_.WindowOrigin(x_.PlayerWindow(), &windowX, &windowY));
  const std::string clickX = std::to_string(windowX + kClickX), clickY = std::to_string(windowY + kClickY);

  std::unique_ptr<DeviceFont> font = CreatePopupMenuFont();
  const PopupMenuLayout top = LayOutPopupMenu(menus[0].items, font.get());
  const PopupMenuLayout sub = LayOutPopupMenu(qualityItems, font.get());
  const int menuX = windowX + kClickX, menuY = windowY + kClickY;
  ASSERT_LE(menuX + top.width, 640);
  ASSERT_LE(menuY + top.height, 480);
  // The menu opens with its corner at the pointer, nothing lit.
  ASSERT_TRUE(Pointer({"mousemove", "--sync", clickX, clickY, "click", "3"}));
  ASSERT_TRUE(WaitForMenus({{menuX, menuY, PaintPopupMenu(menus[0].items, top, font.get(), -1)}}))
      << "the menu did not show at the pointer";
  // Over Quality its submenu opens beside it; over Low, Low is lit.
  const int qualityY = menuY + top.tops[size_t(quality)] + kMenuItemHeight / 2;
  ASSERT_TRUE(Pointer({"mousemove", "--sync", std::to_string(menuX + 30), std::to_string(qualityY)}));
  const int subX = menuX + top.width - 3, subY = menuY + top.tops[size_t(quality)] - kMenuBorder;
  ASSERT_TRUE(WaitForMenus({{menuX, menuY, PaintPopupMenu(menus[0].items, top, font.get(), quality)},
                            {subX, subY, PaintPopupMenu(qualityItems, sub, font.get(), -1)}}))
      << "the submenu did not show beside its item";
  const int lowY = subY + sub.tops[2] + kMenuItemHeight / 2;
  ASSERT_TRUE(Pointer({"mousemove", "--sync", std::to_string(subX + 30), std::to_string(lowY)}));
  ASSERT_TRUE(WaitForMenus({{subX, subY, PaintPopupMenu(qualityItems, sub, font.get(), 2)}}));
  ASSERT_TRUE(Pointer({"click", "1"}));
  EXPECT_EQ(WaitForFrame(low), 0) << "Low did not run";

  // Again at the same point: Low is checked now; Zoom In zooms about it.
  const PopupMenuLayout again = LayOutPopupMenu(menus[1].items, font.get());
  ASSERT_TRUE(Pointer({"mousemove", "--sync", clickX, clickY, "click", "3"}));
  ASSERT_TRUE(WaitForMenus({{menuX, menuY, PaintPopupMenu(menus[1].items, again, font.get(), -1)}}));
  const int zoomY = menuY + again.tops[0] + kMenuItemHeight / 2;
  ASSERT_TRUE(Pointer({"mousemove", "--sync", std::to_string(menuX + 30), std::to_string(zoomY)}));
  ASSERT_TRUE(WaitForMenus({{menuX, menuY, PaintPopupMenu(menus[1].items, again, font.get(), 0)}}));
  ASSERT_TRUE(Pointer({"click", "1"}));
  EXPECT_EQ(WaitForFrame(zoomed), 0) << "Zoom In did not run";
  EXPECT_GT(player_, 0) << "the player ended early";
}

// F10 on the keyboard opens the File menu at the window's corner as vxm-run
// prints it for the same key, and the menu's Exit, chosen by its letter,
// ends the program.
TEST_F(XvfbScreenshotTest, F10OpensTheFileMenuAndItsExitEndsTheProgram) {
  if (display_.empty()) GTEST_SKIP() << "no X server could be started (Xvfb)";
  if (!Pointer({"version"})) GTEST_SKIP() << "no keyboard to drive (xdotool)";
  const std::string movie = WriteMovie();
  std::string window;
  int windowX = -1, windowY = -1;
  ASSERT_TRUE(StartFocusedPlayer(movie, Headless(movie, ""), &window, &windowX, &windowY));
  // The program put its movie first in the recent movies, which the
  // headless run reads too: both menus list it.
  const std::vector<PopupMenu> menus = PrintedMenus(Headless(movie, "key f10\n").out);
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_NE(menus[0].Find(20007), nullptr) << "no Exit";
  std::unique_ptr<DeviceFont> font = CreatePopupMenuFont();
  const PopupMenuLayout layout = LayOutPopupMenu(menus[0].items, font.get());
  // The pointer away from where the menu opens (where it would light an item).
  ASSERT_TRUE(Pointer({"mousemove", "--sync", std::to_string(windowX + std::max(layout.width, kStageWidth) + 10),
                       std::to_string(windowY + 10)}));
  ASSERT_TRUE(Pointer({"key", "F10"}));
  ASSERT_TRUE(WaitForMenus({{windowX, windowY, PaintPopupMenu(menus[0].items, layout, font.get(), -1)}}))
      << "F10 showed no File menu";
  ASSERT_TRUE(Pointer({"key", "x"}));
  const int code = hosttest::WaitForExit(player_, 10000);
  if (code != -1) player_ = -1;
  EXPECT_EQ(code, 0) << "Exit did not end the program";
}

// Ctrl+F covers the screen with the movie shown whole (no window manager
// runs on the test's server), and Escape brings the window back to its
// place and size with the frame as before.
TEST_F(XvfbScreenshotTest, FullScreenCoversTheScreenAndEscapeBringsTheWindowBack) {
  if (display_.empty()) GTEST_SKIP() << "no X server could be started (Xvfb)";
  if (!Pointer({"version"})) GTEST_SKIP() << "no keyboard to drive (xdotool)";
  const std::string movie = WriteMovie();
  const HeadlessRun plain = Headless(movie, "");
  std::string window;
  int windowX = -1, windowY = -1;
  ASSERT_TRUE(StartFocusedPlayer(movie, plain, &window, &windowX, &windowY));
  ASSERT_TRUE(Pointer({"key", "ctrl+f"}));
  // The 200 x 120 stage shown whole in 640 x 480: 3.2 times, 48 pixels of
  // the stage colour above and below.
  auto stagePoint = [](int x, int y) { return std::pair<int, int>{int(x * 3.2), 48 + int(y * 3.2)}; };
  WindowDump shown;
  const bool covered = PollUntil([&] {
    int x = -1, y = -1;
    if (!x_.WindowOrigin(window, &x, &y) || x != 0 || y != 0 || !TakeScreenshot(&shown)) return false;
    const auto rectangle = stagePoint(70, 50), triangle = stagePoint(160, 40);
    return shown.width == 640 && shown.height == 480 && shown.At(2, 2) == 0x2090D0u && shown.At(637, 477) == 0x2090D0u &&
           shown.At(rectangle.first, rectangle.second) == 0xE03020u &&
           shown.At(triangle.first, triangle.second) == 0x203040u;
  });
  EXPECT_TRUE(covered) << "shown " << shown.width << " x " << shown.height;
  ASSERT_TRUE(Pointer({"key", "Escape"}));
  EXPECT_EQ(WaitForFrame(plain), 0) << "the window did not come back";
  int backX = -1, backY = -1;
  ASSERT_TRUE(x_.WindowOrigin(window, &backX, &backY));
  EXPECT_EQ(backX, windowX);
  EXPECT_EQ(backY, windowY);
  EXPECT_GT(player_, 0) << "the player ended early";
}

// A movie whose frame 1 script never ends, with a script time limit of two
// seconds.
Bytes EndlessScriptMovie() {
  tools::MovieBuilder movie(8);
  movie.FrameRect({0, kStageWidth * 20, 0, kStageHeight * 20, -1});
  movie.tags().Tag(tools::EncodeScriptLimits(256, 2));
  tools::ActionAssembler a;
  const tools::ActionAssembler::Label top = a.NewLabel();
  a.Place(top).Jump(top);
  movie.tags().Tag(tools::EncodeFrameActions(a.End().Finish())).FrameEnd();
  return movie.Build();
}

// While a frame 1 script runs on, the window is up; the question whether to
// stop it fits the screen, its text wrapped; SIGTERM and SIGINT end the
// program while it is up.
TEST_F(XvfbScreenshotTest, AnEndlessFirstFrameShowsTheWindowAndAQuestionThatFitsAndGivesWayToSignals) {
  if (display_.empty()) GTEST_SKIP() << "no X server could be started (Xvfb)";
  if (!Pointer({"version"})) GTEST_SKIP() << "no windows to look up (xdotool)";
  const std::string movie = folder_ + "/endless.vxm";
  const Bytes bytes = EndlessScriptMovie();
  std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The visible windows named as the player's, in the order they came.
  auto shown = [&] {
    std::string out;
    std::vector<std::string> windows;
    if (!Pointer({"search", "--onlyvisible", "--name", "^Vexil$"}, &out)) return windows;
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      windows.push_back(out.substr(start, end - start));
    }
    return windows;
  };
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    struct sigaction defaultAction = {}, saved = {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(signal, &defaultAction, &saved);
    StartPlayer(movie);
    sigaction(signal, &saved, nullptr);
    ASSERT_GT(player_, 0);
    // Up within the limit, before the question.
    std::vector<std::string> windows;
    EXPECT_TRUE(PollUntil([&] { return (windows = shown()).size() == 1; }, 1500)) << "no window while the script runs";
    ASSERT_TRUE(PollUntil([&] { return (windows = shown()).size() == 2; }, 15000)) << "no question";
    std::string geometry;
    ASSERT_TRUE(Pointer({"getwindowgeometry", "--shell", windows.back()}, &geometry));
    const int width = std::atoi(geometry.c_str() + geometry.find("WIDTH=") + 6);
    int x = -1, y = -1;
    ASSERT_TRUE(x_.WindowOrigin(windows.back(), &x, &y));
    EXPECT_GT(width, 100);
    EXPECT_LE(x + width, 640) << "the question runs off the screen";
    kill(player_, signal);
    const int code = hosttest::WaitForExit(player_, 5000);
    if (code != -1) player_ = -1;
    EXPECT_EQ(code, 0) << "-1: the question held the program";
    Stop(player_);
    player_ = -1;
  }
}

// A movie whose first frame runs new vexil.net.FileReference().browse().
Bytes BrowseMovie() {
  tools::MovieBuilder movie(8);
  movie.FrameRect({0, kStageWidth * 20, 0, kStageHeight * 20, -1});
  tools::ActionAssembler a;
  a.Push({tools::PushItem::String("f"), tools::PushItem::Integer(0), tools::PushItem::String("vexil")});
  a.Op("OpReadVariable").Push(tools::PushItem::String("net")).Op("OpReadMember");
  a.Push(tools::PushItem::String("FileReference")).Op("OpConstructMember").Op("OpWriteVariable");
  a.Push({tools::PushItem::Integer(0), tools::PushItem::String("f")}).Op("OpReadVariable");
  a.Push(tools::PushItem::String("browse")).Op("OpCallMember").Op("OpDrop").End();
  movie.tags().Tag(tools::EncodeFrameActions(a.Finish())).FrameEnd();
  return movie.Build();
}

// The window program asks the desktop portal (a test portal on a private
// session bus) for the file of a browse, naming its own X window as the
// dialog's owner.
TEST_F(XvfbScreenshotTest, ABrowseAsksThePortalForThePlayersWindow) {
  if (display_.empty()) GTEST_SKIP() << "no X server could be started (Xvfb)";
  if (!Pointer({"version"})) GTEST_SKIP() << "no windows to look up (xdotool)";
  testing_portal::TestPortalBus bus;
  if (!bus.ok()) GTEST_SKIP() << "no session bus could be started (dbus-daemon)";
  ASSERT_TRUE(bus.StartPortal({"--cancel"}));
  const std::string movie = folder_ + "/movie.vxm";
  const Bytes bytes = BrowseMovie();
  std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  StartPlayer(movie);
  ASSERT_GT(player_, 0);
  EXPECT_TRUE(PollUntil([&] { return bus.Log().find("\nend\n") != std::string::npos; })) << bus.Log();
  std::string window;
  ASSERT_TRUE(Pointer({"search", "--name", "^Vexil$"}, &window));
  char owner[32];
  std::snprintf(owner, sizeof owner, "x11:%lx", std::strtoul(window.c_str(), nullptr, 10));
  EXPECT_NE(bus.Log().find(std::string("call OpenFile\nparent ") + owner + "\ntitle Select a file to upload"),
            std::string::npos)
      << bus.Log() << " window " << window;
}

}  // namespace
}  // namespace vxm
