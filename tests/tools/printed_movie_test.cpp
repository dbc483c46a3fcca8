// Movies that print their frames: the pages labelled "#p" come out of the
// runner's print dialog as the pages of a PDF file, each showing its frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"
#include "tests/tools/simple_shapes.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"

namespace vxm::tools {
namespace {

struct Page {
  BitmapSurface surface;
  ~Page() { surface.Free(); }
  uint32_t Rgb(int x, int y) {
    uint32_t p;
    std::memcpy(&p, surface.Row(y) + 4 * x, 4);
    return p & 0xFFFFFF;
  }
};

// The PDF's pages as 72-dpi pictures ("<prefix>-N.png"); false when the
// file does not convert.
bool RenderPdf(const std::string& pdf, const std::string& prefix) {
  const std::string command = "pdftoppm -r 72 -png '" + pdf + "' '" + prefix + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

bool FileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
}

// A 60 x 40 movie: a red square in frame 1 and a green one over it in frame
// 3, both labelled "#p"; frame 1 asks to print.
Bytes PrintingMovie(const std::string& url) {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, 60 * 20, 0, 40 * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
  b.tags().Tag(Square(1, 10, {255, 0, 0, 255}));
  b.tags().Tag(Square(2, 10, {0, 160, 0, 255}));
  b.tags().Tag(EncodePlace(1, 1, MatrixRecord::Translate(10 * 20, 10 * 20)));
  b.tags().Tag(EncodeFrameLabel("#p"));
  ActionAssembler print;
  print.OpenUrl(url, "_level0");
  b.tags().Tag(EncodeFrameActions(print.End().Finish()));
  b.tags().FrameEnd();
  b.tags().FrameEnd();
  b.tags().Tag(EncodePlace(2, 2, MatrixRecord::Translate(10 * 20, 10 * 20)));
  b.tags().Tag(EncodeFrameLabel("#p"));
  b.tags().FrameEnd();
  return b.Build();
}

TEST(PrintedMovies, EachPageFrameIsAPageOfThePdf) {
  for (const char* url : {"Print:", "PrintAsBitmap:"}) {
    SCOPED_TRACE(url);
    const std::string movie = WriteMovie("print.vxm", PrintingMovie(url));
    const std::string pdf = TempPath("print.pdf");
    const std::string prefix = TempPath("page");
    for (const char* n : {"-1.png", "-2.png", "-3.png"}) std::remove((prefix + n).c_str());
    std::remove(pdf.c_str());
    RunResult r = RunTool({"--frames", "3", "--print", pdf, movie});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(RenderPdf(pdf, prefix));
    EXPECT_FALSE(FileExists(prefix + "-3.png")) << "two pages";
    Page first, second;
    ASSERT_TRUE(ReadPng(prefix + "-1.png", &first.surface));
    ASSERT_TRUE(ReadPng(prefix + "-2.png", &second.surface));
    first.surface.Lock();
    second.surface.Lock();
    // The 60 x 40 stage fills the 612-pixel width of a letter page: 10.2
    // page pixels a stage pixel, the square from 102 to 204.
    EXPECT_EQ(first.Rgb(150, 150), 0xFF0000u);
    EXPECT_EQ(second.Rgb(150, 150), 0x00A000u);
    for (Page* page : {&first, &second}) {
      EXPECT_EQ(page->Rgb(90, 150), 0xFFFFFFu);
      EXPECT_EQ(page->Rgb(300, 300), 0xFFFFFFu);
      EXPECT_EQ(page->Rgb(150, 215), 0xFFFFFFu);
    }
  }
}

TEST(PrintedMovies, AFileThatCannotBeMadeCancelsTheJob) {
  const std::string movie = WriteMovie("noprint.vxm", PrintingMovie("Print:"));
  const std::string pdf = TempPath("missing-folder/x.pdf");
  RunResult r = RunTool({"--frames", "3", "--print", pdf, movie});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("print: cannot write"), std::string::npos) << r.out;
  EXPECT_FALSE(FileExists(pdf));
}

}  // namespace
}  // namespace vxm::tools
