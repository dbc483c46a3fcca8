// A movie printed as vectors: its shapes reach the PDF as paths (a gradient
// as an image inside its path), clips print opaque and clips at alpha 0 not
// at all, a timeline mask clips the layer under it, strokes are strokes; the
// page shows what the runner's picture of the same frame shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/player/printing/printed_pages.h"
#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"
#include "tests/tools/simple_shapes.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/text_tags.h"
#include "tools/libgen/assembly_text.h"

namespace vxm::tools {
namespace {

using test::Channel;
using test::Convert;
using test::Near;
using test::Picture;
using test::ReadText;

int Occurrences(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

ColorTransformRecord Alpha(int multiplier) {
  ColorTransformRecord c;
  c.hasMultipliers = true;
  c.multipliers[3] = multiplier;
  return c;
}

// A square of `size` pixels with only a line of `width` pixels around it.
EncodedTag OutlinedSquare(uint16_t id, int size, int width, Rgba colour) {
  ShapeDef shape;
  shape.code = 32;
  shape.id = id;
  const int32_t s = size * 20, w = width * 20;
  shape.bounds = {-w, s + w, -w, s + w, -1};
  LineStyle line;
  line.width = uint16_t(w);
  line.color = colour;
  shape.styles.lines.push_back(line);
  ShapeRecords records(ShapeFormat::ForCode(32), shape.styles.FillBits(), shape.styles.LineBits());
  records.StyleChange(ShapeRecords::Change{{{0, 0}}, {}, {}, 1u, nullptr, -1});
  records.Line(s, 0).Line(0, s).Line(-s, 0).Line(0, -s);
  records.EndShape();
  shape.records = records.Finish();
  return EncodeShape(shape);
}

// A 10-pixel square shaded from black on the left to white on the right.
EncodedTag GradientSquare(uint16_t id) {
  // The gradient square (32768 twips wide) scaled onto the 200 twips.
  const MatrixRecord m = MatrixRecord::ScaleTranslate(0x10000 * 200 / 32768, 0x10000 * 200 / 32768, 100, 100);
  return FilledSquare(id, 10, FillStyle::Gradient(0x10, m, {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}}));
}

EncodedTag PlaceAt(uint16_t id, uint16_t depth, int x, int y, std::optional<ColorTransformRecord> colour = {},
                   std::optional<uint16_t> clipDepth = {}) {
  Placement p;
  p.depth = depth;
  p.characterId = id;
  p.matrix = MatrixRecord::Translate(x * 20, y * 20);
  p.colorTransform = colour;
  p.clipDepth = clipDepth;
  return EncodePlacement(p);
}

// Frame actions that print level 0 and stop.
EncodedTag PrintFrameActions() {
  ActionAssembler print;
  print.OpenUrl("Print:", "_level0");
  print.Op("OpStop");
  return EncodeFrameActions(print.End().Finish());
}

// A 60 x 40 stage. Top row: red; blue at alpha 0; green at alpha 50 %; a
// yellow square under a mask of its top-left quarter. Bottom row: the
// gradient and a blue outline. Frame 1 prints itself and stops.
Bytes VectorMovie() {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, 60 * 20, 0, 40 * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
  b.tags().Tag(Square(1, 10, {255, 0, 0, 255}));
  b.tags().Tag(Square(2, 10, {0, 0, 255, 255}));
  b.tags().Tag(Square(3, 10, {0, 160, 0, 255}));
  b.tags().Tag(Square(4, 5, {0, 0, 0, 255}));
  b.tags().Tag(Square(5, 10, {255, 255, 0, 255}));
  b.tags().Tag(GradientSquare(6));
  b.tags().Tag(OutlinedSquare(7, 10, 2, {0, 0, 255, 255}));
  b.tags().Tag(PlaceAt(1, 1, 2, 2));
  b.tags().Tag(PlaceAt(2, 2, 14, 2, Alpha(0)));
  b.tags().Tag(PlaceAt(3, 3, 26, 2, Alpha(128)));
  b.tags().Tag(PlaceAt(4, 4, 40, 2, {}, 5));
  b.tags().Tag(PlaceAt(5, 5, 40, 2));
  b.tags().Tag(PlaceAt(6, 6, 2, 20));
  b.tags().Tag(PlaceAt(7, 7, 26, 20));
  b.tags().Tag(PrintFrameActions());
  b.tags().FrameEnd();
  return b.Build();
}

TEST(PrintedVectorMovies, ShapesArePathsThatShowTheFrame) {
  const std::string movie = WriteMovie("vector.vxm", VectorMovie());
  const std::string pdf = TempPath("vector.pdf");
  const std::string png = TempPath("vector.png");
  const std::string prefix = TempPath("vpage");
  const std::string svg = TempPath("vector.svg");
  std::remove(pdf.c_str());
  RunResult r = RunTool({"--frames", "2", "--print", pdf, "--png", png, movie});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(Convert("pdftoppm -r 72 -png", pdf, prefix));
  ASSERT_TRUE(Convert("pdftocairo -svg", pdf, svg));
  Picture page, frame;
  ASSERT_TRUE(page.Read(prefix + "-1.png"));
  ASSERT_TRUE(frame.Read(png));
  EXPECT_EQ(std::fopen((prefix + "-2.png").c_str(), "rb"), nullptr) << "one page";

  // The 60 x 40 stage fills the 612-pixel width of a letter page: 10.2 page
  // pixels a stage pixel.
  const auto onPage = [&](double x, double y) { return page.Rgb(int(x * 10.2), int(y * 10.2)); };
  struct Point {
    const char* what;
    double x, y;
    uint32_t printed;
    bool likeTheScreen;
  } points[] = {
      {"red square", 7, 7, 0xFF0000, true},
      {"clip at alpha 0", 19, 7, 0xFFFFFF, true},
      {"clip at alpha 50 % prints opaque", 31, 7, 0x00A000, false},
      {"masked quarter", 42, 4, 0xFFFF00, true},
      {"outside the mask", 47, 9, 0xFFFFFF, true},
      {"outline", 26, 25, 0x0000FF, true},
      {"inside the outline", 31, 25, 0xFFFFFF, true},
      {"background", 55, 35, 0xFFFFFF, true},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.what);
    EXPECT_TRUE(Near(onPage(p.x, p.y), p.printed, 2)) << std::hex << onPage(p.x, p.y);
    if (p.likeTheScreen) {
      EXPECT_TRUE(Near(frame.Rgb(int(p.x), int(p.y)), p.printed, 2)) << std::hex << frame.Rgb(int(p.x), int(p.y));
    }
  }
  // The gradient runs from dark to light as on the screen.
  for (double x : {3.5, 7.0, 10.5}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(Near(onPage(x, 25), frame.Rgb(int(x), 25), 40))
        << std::hex << onPage(x, 25) << " " << frame.Rgb(int(x), 25);
  }
  EXPECT_LT(Channel(onPage(3, 25), 0), Channel(onPage(11, 25), 0));

  // As vectors: a path for the paper, the red, green, mask-clipped yellow
  // squares and the outline; one image, the gradient's.
  const std::string drawing = ReadText(svg);
  EXPECT_GE(Occurrences(drawing, "<path"), 5) << drawing.substr(0, 2000);
  EXPECT_EQ(Occurrences(drawing, "<image"), 1) << drawing.substr(0, 2000);
  EXPECT_NE(drawing.find("clip-path"), std::string::npos);
}

// Frame code from assembly text.
Bytes Assembled(const std::string& text) {
  const std::vector<SourceLine> lines = SplitSourceText(text, "movie");
  ActionAssembler body;
  StringPool pool;
  std::string error;
  EXPECT_TRUE(AssembleBody(lines, body, pool, &error)) << "error: " << error;
  ActionAssembler block;
  block.ConstantPool(pool.strings());
  block.Raw(body.End().Finish());
  return block.Finish();
}

// A 60 x 40 stage with a red square and the clip "clip" (a green square at
// (30, 10)); its frame script prints level 0 as vectors and the clip as a
// bitmap through a PrintJob, tracing start, pageWidth and both addPage
// answers.
Bytes PrintJobMovie() {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, 60 * 20, 0, 40 * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
  b.tags().Tag(Square(1, 10, {255, 0, 0, 255}));
  b.tags().Tag(Square(2, 10, {0, 160, 0, 255}));
  TagStream clip;
  clip.Tag(PlaceAt(2, 1, 0, 0)).FrameEnd();
  b.tags().Tag(EncodeSprite(3, clip));
  b.tags().Tag(PlaceAt(1, 1, 2, 2));
  Placement named;
  named.characterId = 3;
  named.depth = 2;
  named.name = std::string("clip");
  named.matrix = MatrixRecord::Translate(30 * 20, 10 * 20);
  b.tags().Tag(EncodePlacement(named));
  b.tags().Tag(EncodeFrameActions(Assembled(
      "Push \"j\", 0, \"PrintJob\"\nConstructNamed\nWriteVariable\n"
      "Push 0, \"j\"\nReadVariable\nPush \"start\"\nCallMember\nTrace\n"
      "Push \"j\"\nReadVariable\nPush \"pageWidth\"\nReadMember\nTrace\n"
      "Push 0, 1, \"j\"\nReadVariable\nPush \"addPage\"\nCallMember\nTrace\n"
      "Push \"printAsBitmap\", true, 1\nMakeObject\n"
      "Push null, \"clip\", 3, \"j\"\nReadVariable\nPush \"addPage\"\nCallMember\nTrace\n"
      "Push 0, \"j\"\nReadVariable\nPush \"send\"\nCallMember\nDrop\nStop\n")));
  b.tags().FrameEnd();
  return b.Build();
}

TEST(PrintedVectorMovies, APrintJobPrintsItsPagesIntoThePdf) {
  const std::string movie = WriteMovie("printjob.vxm", PrintJobMovie());
  const std::string pdf = TempPath("printjob.pdf");
  const std::string prefix = TempPath("jpage");
  const std::string svg = TempPath("printjob.svg");
  std::remove(pdf.c_str());
  RunResult r = RunTool({"--trace", "--frames", "2", "--print", pdf, movie});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("trace: true\ntrace: 612\ntrace: true\ntrace: true\n"), std::string::npos) << r.out;
  const std::string info = TempPath("printjob.txt");
  ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "' 2>/dev/null").c_str()), 0);
  const std::string details = ReadText(info);
  EXPECT_NE(details.find("Pages:           2"), std::string::npos) << details;
  EXPECT_NE(details.find("612 x 792 pts"), std::string::npos) << details;
  ASSERT_TRUE(Convert("pdftoppm -r 72 -png", pdf, prefix));
  Picture stage, clip;
  ASSERT_TRUE(stage.Read(prefix + "-1.png"));
  ASSERT_TRUE(clip.Read(prefix + "-2.png"));
  // Level 0 at one point a pixel: the red square and the clip's green one.
  EXPECT_TRUE(Near(stage.Rgb(7, 7), 0xFF0000, 2)) << std::hex << stage.Rgb(7, 7);
  EXPECT_TRUE(Near(stage.Rgb(35, 15), 0x00A000, 2)) << std::hex << stage.Rgb(35, 15);
  EXPECT_TRUE(Near(stage.Rgb(20, 30), 0xFFFFFF, 2)) << std::hex << stage.Rgb(20, 30);
  EXPECT_TRUE(Near(stage.Rgb(100, 100), 0xFFFFFF, 2)) << "the page beyond the 60 x 40 stage";
  // The clip alone, from the corner of the page.
  EXPECT_TRUE(Near(clip.Rgb(5, 5), 0x00A000, 2)) << std::hex << clip.Rgb(5, 5);
  EXPECT_TRUE(Near(clip.Rgb(15, 15), 0xFFFFFF, 2)) << std::hex << clip.Rgb(15, 15);
  // The first page as paths, the second one image.
  ASSERT_TRUE(Convert("pdftocairo -svg -f 1 -l 1", pdf, svg));
  const std::string first = ReadText(svg);
  EXPECT_GE(Occurrences(first, "<path"), 2);
  EXPECT_EQ(Occurrences(first, "<image"), 0);
  ASSERT_TRUE(Convert("pdftocairo -svg -f 2 -l 2", pdf, svg));
  EXPECT_EQ(Occurrences(ReadText(svg), "<image"), 1);
}

// A 60 x 40 stage with a device-font text field of the text at (5, 5), the
// width wide, over a red square that shows around the text when asked for;
// frame 1 prints itself.
Bytes TextFieldMovie(const std::string& text = "MMMM", Rgba colour = {0, 0, 0, 255}, int width = 40,
                     bool overSquare = true) {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, 60 * 20, 0, 40 * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
  b.tags().Tag(Square(1, 30, {255, 0, 0, 255}));
  TextField f;
  f.initialText = text;
  f.id = 2;
  f.bounds = {0, width * 20, 0, 20 * 20, -1};
  f.height = 240;
  f.color = colour;
  b.tags().Tag(EncodeTextField(f));
  if (overSquare) b.tags().Tag(PlaceAt(1, 1, 0, 0));
  b.tags().Tag(PlaceAt(2, 2, 5, 5));
  b.tags().Tag(PrintFrameActions());
  b.tags().FrameEnd();
  return b.Build();
}

TEST(PrintedVectorMovies, ATextFieldPrintsOverWhatLiesUnderIt) {
  const std::string movie = WriteMovie("field.vxm", TextFieldMovie());
  const std::string pdf = TempPath("field.pdf");
  const std::string prefix = TempPath("fpage");
  std::remove(pdf.c_str());
  RunResult r = RunTool({"--frames", "2", "--print", pdf, movie});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(Convert("pdftoppm -r 72 -png", pdf, prefix));
  Picture page;
  ASSERT_TRUE(page.Read(prefix + "-1.png"));
  // The field spans stage pixels 5..45 x 5..25: 51..459 x 51..255 on the page.
  int dark = 0, red = 0;
  for (int y = 60; y < 250; ++y) {
    for (int x = 60; x < 300; ++x) {
      const uint32_t c = page.Rgb(x, y);
      if (Channel(c, 16) < 80 && Channel(c, 8) < 80 && Channel(c, 0) < 80) ++dark;
      if (Near(c, 0xFF0000, 8)) ++red;
    }
  }
  EXPECT_GT(dark, 500) << "the text";
  EXPECT_GT(red, 10000) << "the square shows between the letters";
  EXPECT_TRUE(Near(page.Rgb(400, 200), 0xFFFFFF, 2)) << "the field has no background";
}

// The output of a poppler tool run on the PDF (written to a file first).
std::string ToolOutput(const std::string& command, const std::string& pdf, const std::string& file) {
  if (std::system((command + " '" + pdf + "' '" + file + "' 2>/dev/null").c_str()) != 0) return {};
  return ReadText(file);
}

TEST(PrintedVectorMovies, DeviceFontTextPrintsAsTextOfThePage) {
  // Dark blue words in a field at (5, 5).
  const std::string words = "Print me";
  const std::string path = WriteMovie("words.vxm", TextFieldMovie(words, {0, 0, 160, 255}, 55, false));
  const std::string pdf = TempPath("words.pdf");
  std::remove(pdf.c_str());
  RunResult r = RunTool({"--frames", "2", "--print", pdf, path});
  ASSERT_EQ(r.code, 0) << r.err;
  // The words are text of the page, in a font of the document.
  EXPECT_NE(ToolOutput("pdftotext", pdf, TempPath("words.txt")).find(words), std::string::npos);
  const std::string fonts = ToolOutput("sh -c 'pdffonts \"$0\" > \"$1\"'", pdf, TempPath("words.fonts"));
  EXPECT_GE(Occurrences(fonts, "\n"), 3) << fonts;
  // Where the field is: from stage pixel (5, 5), 10.2 page points a pixel.
  const std::string boxes = ToolOutput("pdftotext -bbox", pdf, TempPath("words.html"));
  const size_t word = boxes.find(">Print<");
  ASSERT_NE(word, std::string::npos) << boxes;
  const size_t tag = boxes.rfind("<word", word);
  double xMin = 0, yMin = 0;
  ASSERT_EQ(std::sscanf(boxes.c_str() + tag, "<word xMin=\"%lf\" yMin=\"%lf\"", &xMin, &yMin), 2) << boxes;
  EXPECT_GT(xMin, 45);
  EXPECT_LT(xMin, 110);
  EXPECT_GT(yMin, 45);
  EXPECT_LT(yMin, 200);
  // Drawn once, in the field's colour.
  Picture page;
  ASSERT_TRUE(Convert("pdftoppm -r 72 -png", pdf, TempPath("wpage")));
  ASSERT_TRUE(page.Read(TempPath("wpage") + "-1.png"));
  int blue = 0, black = 0;
  for (int y = 40; y < 300; ++y) {
    for (int x = 40; x < 600; ++x) {
      const uint32_t c = page.Rgb(x, y);
      if (Channel(c, 0) > 90 && Channel(c, 16) < 60 && Channel(c, 8) < 60) ++blue;
      if (Channel(c, 0) < 60 && Channel(c, 8) < 60 && Channel(c, 16) < 60) ++black;
    }
  }
  EXPECT_GT(blue, 300);
  EXPECT_EQ(black, 0);
}

// A 30 x 20 stage: a red square, and over it a 10 x 10 bitmap of two
// palette entries, opaque blue in its left half and clear in its right.
Bytes TwoColourBitmapMovie() {
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, 30 * 20, 0, 20 * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
  b.tags().Tag(Square(1, 20, {255, 0, 0, 255}));
  LosslessBitmap bitmap;
  bitmap.code = 36;
  bitmap.id = 2;
  bitmap.format = 3;
  bitmap.width = bitmap.height = 10;
  bitmap.palette = {Rgba{0, 0, 0, 0}, Rgba{0, 0, 255, 255}};
  const uint32_t rowBytes = LosslessRowBytes(3, 10);
  for (int y = 0; y < 10; ++y) {
    for (uint32_t x = 0; x < rowBytes; ++x) bitmap.rows.push_back(x < 5 ? 1 : 0);
  }
  b.tags().Tag(EncodeLosslessBitmap(bitmap));
  b.tags().Tag(FilledSquare(3, 10, FillStyle::Bitmap(2, MatrixRecord::ScaleTranslate(20 << 16, 20 << 16, 0, 0), 0x43)));
  b.tags().Tag(PlaceAt(1, 1, 0, 0));
  b.tags().Tag(PlaceAt(3, 2, 5, 5));
  b.tags().Tag(PrintFrameActions());
  b.tags().FrameEnd();
  return b.Build();
}

TEST(PrintedVectorMovies, ATwoColourBitmapPrintsItsColourThroughItsMask) {
  const std::string movie = WriteMovie("twocolour.vxm", TwoColourBitmapMovie());
  const std::string pdf = TempPath("twocolour.pdf");
  const std::string png = TempPath("twocolour.png");
  std::remove(pdf.c_str());
  RunResult r = RunTool({"--frames", "2", "--print", pdf, "--png", png, movie});
  ASSERT_EQ(r.code, 0) << r.err;
  Picture page, frame;
  ASSERT_TRUE(Convert("pdftoppm -r 72 -png", pdf, TempPath("tpage")));
  ASSERT_TRUE(page.Read(TempPath("tpage") + "-1.png"));
  ASSERT_TRUE(frame.Read(png));
  // The 30-pixel stage across the 612-point page: 20.4 points a pixel.
  const auto onPage = [&](double x, double y) { return page.Rgb(int(x * 20.4), int(y * 20.4)); };
  struct Point {
    const char* what;
    double x, y;
    uint32_t colour;
  } points[] = {
      {"the opaque half", 7.5, 10, 0x0000FF},
      {"the clear half shows the square", 12.5, 10, 0xFF0000},
      {"the square beside the bitmap", 17.5, 10, 0xFF0000},
      {"the page", 25, 10, 0xFFFFFF},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.what);
    EXPECT_TRUE(Near(onPage(p.x, p.y), p.colour, 4)) << std::hex << onPage(p.x, p.y);
    EXPECT_TRUE(Near(frame.Rgb(int(p.x), int(p.y)), p.colour, 4)) << std::hex << frame.Rgb(int(p.x), int(p.y));
  }
}

}  // namespace
}  // namespace vxm::tools
