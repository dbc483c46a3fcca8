// The player program in a real X window: the test starts its own X server
// (Xvfb), runs the vexil program on a test movie, takes a screenshot of the
// window with xwd and compares its pixels with the frame that the headless
// runner (vxm-run --png) renders for the same movie. Skipped only when no X
// server can be started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "render/image/png_decoder.h"
#include "tests/host/child_process.h"
#include "render/pixels/bitmap_surface.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

namespace vxm {
namespace {

using tools::Bytes;
using hosttest::RunToEnd;
using hosttest::Spawn;
using hosttest::Stop;
// The stage size in pixels. Movie coordinates are twentieths of a pixel, so the frame rectangle
// below is 4000 by 2400.
constexpr int kStageWidth = 200;
constexpr int kStageHeight = 120;

// A stage colour and a rectangle on it.
Bytes ScreenshotMovie() {
  tools::MovieBuilder movie(8);
  movie.FrameRect({0, kStageWidth * 20, 0, kStageHeight * 20, -1});
  movie.FrameRate(0x0C00);
  movie.tags().Tag(tools::EncodeBackgroundColor({0x20, 0x90, 0xD0, 255}));
  tools::ShapeDef shape;
  // The record format below is made for the same code and must change together with this one.
  shape.code = 2;
  shape.id = 1;
  shape.bounds = {0, 1200, 0, 800, -1};
  shape.styles.fills = {tools::FillStyle::Solid({0xE0, 0x30, 0x20, 255})};
  tools::ShapeRecords records(tools::ShapeFormat::ForCode(2), shape.styles.FillBits(), shape.styles.LineBits());
  records.StyleChange({{{0, 0}}, 1u, {}, {}, nullptr, -1});
  // The four edges add up to zero in both directions, so the outline closes where it began: 1200
  // by 800 units, or 60 by 40 pixels.
  records.Line(1200, 0).Line(0, 800).Line(-1200, 0).Line(0, -800).EndShape();
  shape.records = records.Finish();
  movie.tags().Tag(tools::EncodeShape(shape));
  tools::Placement place;
  place.characterId = 1;
  place.depth = 1;
  // 800 and 600 units move the shape to pixel (40, 30), so it ends at (100, 70).
  place.matrix = tools::MatrixRecord::Translate(800, 600);
  movie.tags().Tag(tools::EncodePlacement(place)).FrameEnd();
  return movie.Build();
}

// An X window dump: 0x00RRGGBB pixels of a 24/32-bit true-colour image.
struct WindowDump {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The header fields of a window dump are stored highest byte first whatever the machine, so they
// are put together byte by byte.
uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Counts the zero bits below a colour mask: 0x00FF0000 gives 16. The test for zero keeps an empty
// mask from looping forever.
int MaskShift(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Reads an xwd file into plain pixels and returns false for a layout it does not handle. The dump
// is left untouched on failure, because its fields are set only after the checks.
bool ParseWindowDump(const std::vector<uint8_t>& file, WindowDump* dump) {
  // 100 bytes are 25 header fields of four bytes, which covers the highest index read below, 19.
  if (file.size() < 100) return false;
  auto field = [&](int index) { return Big32(file.data() + 4 * index); };
  const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
  const uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
  const uint32_t red = field(14), green = field(15), blue = field(16), colours = field(19);
  if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0) return false;
  // The pixels follow the header, whose stated size may exceed the fixed fields because it
  // includes the window name, and then a colour table of 12 bytes an entry.
  const size_t start = size_t(headerSize) + size_t(colours) * 12;
  // The file must hold all lines, and a line must hold its pixels. A line may be longer than that,
  // so rows are stepped by bytesPerLine and not by the width.
  if (start + size_t(bytesPerLine) * height > file.size() || bytesPerLine < width * (bitsPerPixel / 8)) return false;
  dump->width = int(width);
  dump->height = int(height);
  dump->pixels.resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = file.data() + start + size_t(y) * bytesPerLine + size_t(x) * (bitsPerPixel / 8);
      uint32_t v = 0;
      for (uint32_t b = 0; b < bitsPerPixel / 8; ++b) {
        // Byte order 0 means lowest byte first: 20 30 E0 00 becomes 0x00E03020. Otherwise the
        // first byte is the highest one.
        v |= byteOrder == 0 ? uint32_t(p[b]) << (8 * b) : uint32_t(p[b]) << (8 * (bitsPerPixel / 8 - 1 - b));
      }
      // The masks say where each channel lies, so the result is red, green, blue in any case. The
      // shifts expect channels of eight bits.
      const uint32_t r = (v & red) >> MaskShift(red), g = (v & green) >> MaskShift(green);
      const uint32_t bl = (v & blue) >> MaskShift(blue);
      dump->pixels[size_t(y) * width + x] = r << 16 | g << 8 | bl;
    }
  }
  return true;
}

// Owns the folder, the X server and the player of one test. An empty display_ means that no server
// came up, and the test then skips itself.
class XvfbScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vxm_xvfb_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    StartServer();
  }
  void TearDown() override {
    // The player goes first because it is a client of the server. The files are removed before the
    // folders, and inner folders before outer ones, as rmdir takes only empty ones.
    Stop(player_);
    Stop(server_);
    for (const char* name : {"/movie.vxm", "/shot.xwd", "/display", "/frame.png", "/config/vexil/keys.ini"})
      unlink((folder_ + name).c_str());
    rmdir((folder_ + "/config/vexil").c_str());
    rmdir((folder_ + "/config").c_str());
    rmdir(folder_.c_str());
  }

  // Xvfb picks a free display and writes its number to a file.
  void StartServer() {
    const std::string displayFile = folder_ + "/display";
    const int fd = open(displayFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server inherits the open file as descriptor 3, the number given to -displayfd. The
    // parent can close its own copy after the spawn.
    posix_spawn_file_actions_adddup2(&actions, fd, 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    server_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    // Polls up to 500 times with pauses of 10 ms, about 5 seconds. The file is empty until the
    // server has chosen a display, and reading a number from it fails until then.
    for (int i = 0; server_ > 0 && i < 500 && display_.empty(); ++i) {
      std::ifstream in(displayFile);
      std::string number;
      if (in >> number && !number.empty()) display_ = ":" + number;
      if (display_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // A server that has ended is reaped here. Setting the id to -1 ends the loop and keeps
      // TearDown from using a process id that is no longer ours.
      if (waitpid(server_, nullptr, WNOHANG) == server_) server_ = -1;
    }
  }

  // Finds the window by its title, so it fails as long as the window does not exist; the caller
  // simply tries again.
  bool TakeScreenshot(WindowDump* dump) {
    const std::string shot = folder_ + "/shot.xwd";
    if (RunToEnd({"xwd", "-silent", "-name", "Vexil", "-out", shot}, {"DISPLAY=" + display_}) != 0) return false;
    std::ifstream in(shot, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseWindowDump(bytes, dump);
  }

  std::string folder_;
  std::string display_;
  pid_t server_ = -1;
  pid_t player_ = -1;
};

// The frame that the headless runner renders for the movie (vxm-run --png).
std::vector<uint32_t> HeadlessFrame(const std::string& moviePath, const std::string& pngPath, int* width,
                                    int* height) {
  // On failure the list stays empty and the sizes keep the caller's values, which are zero in the
  // test, so its size checks fail.
  std::vector<uint32_t> pixels;
  if (RunToEnd({VXM_RUN_PROGRAM, "--frames", "1", "--png", pngPath, moviePath}, {}) != 0) return pixels;
  std::ifstream in(pngPath, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BitmapSurface image;
  PngDecoder decoder(file.data(), uint32_t(file.size()), &image);
  if (decoder.ReadHeader() && decoder.Decode()) {
    image.Lock();
    *width = image.width;
    *height = image.height;
    for (int32_t y = 0; y < image.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image.Row(y));
      // The alpha byte is dropped because the window dump has none to compare with.
      for (int32_t x = 0; x < image.width; ++x) pixels.push_back(row[x] & 0x00FFFFFFu);
    }
    image.Unlock();
  }
  image.Free();
  return pixels;
}

TEST_F(XvfbScreenshotTest, WindowShowsTheFrameOfTheMovie) {
  if (display_.empty()) GTEST_SKIP() << "no X server could be started (Xvfb)";
  const std::string movie = folder_ + "/movie.vxm";
  const Bytes bytes = ScreenshotMovie();
  std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  int width = 0, height = 0;
  const std::vector<uint32_t> expected = HeadlessFrame(movie, folder_ + "/frame.png", &width, &height);
  ASSERT_EQ(width, kStageWidth);
  ASSERT_EQ(height, kStageHeight);
  ASSERT_EQ(expected.size(), size_t(width) * size_t(height));
  // The stage colour, and the rectangle (40 to 100 by 30 to 70 pixels).
  EXPECT_EQ(expected[0], 0x2090D0u);
  // The middle of the rectangle, pixel (70, 50), is index 50 * 200 + 70 = 10070.
  EXPECT_EQ(expected[size_t(50) * width + 70], 0xE03020u);

  // The X libraries that SDL loads and unloads keep memory to the end; the
  // sanitised build checks the player's own leaks in process (the other
  // tests), not in this child.
  player_ = Spawn({VXM_PLAYER_PROGRAM, movie}, {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "VXM_HEADLESS=0",
                                                "SDL_AUDIODRIVER=dummy", "LSAN_OPTIONS=detect_leaks=0",
                                                "XDG_CONFIG_HOME=" + folder_ + "/config"});
  ASSERT_GT(player_, 0);
  // The window shows up and is painted within a few seconds.
  WindowDump dump;
  // Stays -1 until a screenshot of the right size has been compared, so that zero can only mean a
  // full match.
  int differing = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Without this check a player that fails at start-up would look like a window that is slow to
    // appear.
    ASSERT_NE(waitpid(player_, nullptr, WNOHANG), player_) << "the player ended early";
    // A missing window or one of another size is not yet an error; up to 100 attempts are made,
    // each after a pause of 100 ms.
    if (!TakeScreenshot(&dump) || dump.width != width || dump.height != height) continue;
    differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) differing += dump.pixels[i] != expected[i];
    // A window caught before it is fully painted differs in some pixels and gets another attempt.
    if (differing == 0) break;
  }
  // These checks must come before the last one, whose message reads the first pixel of the dump.
  ASSERT_EQ(dump.width, width);
  ASSERT_EQ(dump.height, height);
  EXPECT_EQ(differing, 0) << "first pixel " << std::hex << dump.pixels[0] << " expected " << expected[0];
}

}  // namespace
}  // namespace vxm
