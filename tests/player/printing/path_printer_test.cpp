// Outlines sent to the printer as paths: contours followed fill by fill in
// paint order, curves raised to cubics, winding fills never reversing an
// edge, colours made opaque, transparent fills skipped, masks as one clip.
#include "player/printing/path_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/print_job.h"
#include "render/raster/fill_record.h"

namespace vxm::test {
namespace {

// A printer that writes down its path calls, one word a call.
class PathRecorder : public PrintDevice {
 public:
  void EndDocument() override {}
  int StartPage() override { return 1; }
  int EndPage() override { return 1; }
  void FillRect(const SRect&, uint8_t, uint8_t, uint8_t) override {}
  void StretchSurface(PixelSurface*, const SRect&) override {}
  // The first letter of each word tells the kind of call, and Count relies on it. Case matters, as
  // "C" is a curve and "clip" begins with a small c.
  void BeginPath() override { calls.push_back("begin"); }
  void MoveTo(int32_t x, int32_t y) override { calls.push_back("M" + Point(x, y)); }
  void LineTo(int32_t x, int32_t y) override { calls.push_back("L" + Point(x, y)); }
  void CurveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) override {
    calls.push_back("C" + Point(x1, y1) + " " + Point(x2, y2) + " " + Point(x3, y3));
  }
  void FillPath(bool nonZero, uint8_t red, uint8_t green, uint8_t blue) override {
    calls.push_back(std::string(nonZero ? "fill-winding " : "fill-evenodd ") + Colour(red, green, blue));
  }
  void StrokePath(int32_t width, uint8_t red, uint8_t green, uint8_t blue) override {
    calls.push_back("stroke " + std::to_string(width) + " " + Colour(red, green, blue));
  }
  void ClipToPath(bool nonZero) override { calls.push_back(nonZero ? "clip-winding" : "clip-evenodd"); }

  std::string Joined() const {
    std::string all;
    for (const std::string& c : calls) all += (all.empty() ? "" : "; ") + c;
    return all;
  }
  std::vector<std::string> calls;

 private:
  static std::string Point(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
  static std::string Colour(uint8_t r, uint8_t g, uint8_t b) {
    return std::to_string(r) + "/" + std::to_string(g) + "/" + std::to_string(b);
  }
};

// Owns a fill record for a test. Segments only point at the record, so a Fill has to stay in place
// until EmitPaths has run.
struct Fill {
  explicit Fill(uint32_t key, uint32_t red, uint32_t alpha = 255, uint8_t kind = kFillSolid) : record(nullptr) {
    // The key is the place in paint order: lower keys are printed first.
    record.key = key;
    record.kind = kind;
    // Premultiplied lanes, as the renderer keeps them.
    record.colour = LaneColor::Make(0, 0, red * alpha / 255, alpha);
    record.transparent = alpha < 255 ? 1 : 0;
  }
  FillRecord record;
};

// Makes a segment with a fill on either side, where null means none. Rule 0 comes out as an
// even-odd fill and rule 2 as a winding one.
PathSegment Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FillRecord* f0, FillRecord* f1, int32_t rule = 0) {
  PathSegment s;
  s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
  // The control point sits in the middle, so the segment has no bend. A test that wants a curve
  // moves it and clears the straight flag.
  s.cx = (x0 + x1) / 2, s.cy = (y0 + y1) / 2;
  s.fill0 = f0;
  s.fill1 = f1;
  s.rule = rule;
  return s;
}

// The closed square (x, y)..(x + 10, y + 10) drawn clockwise with the fill
// on side 0.
void AddSquare(PathPrinter* paths, int32_t x, int32_t y, FillRecord* fill, int32_t rule = 0) {
  // Each side starts where the one before it ended, so a contour can go round the square without
  // turning an edge, as winding fills require.
  paths->AddSegment(Line(x, y, x + 10, y, fill, nullptr, rule));
  paths->AddSegment(Line(x + 10, y, x + 10, y + 10, fill, nullptr, rule));
  paths->AddSegment(Line(x + 10, y + 10, x, y + 10, fill, nullptr, rule));
  paths->AddSegment(Line(x, y + 10, x, y, fill, nullptr, rule));
}

int Count(const PathRecorder& r, char first) {
  int n = 0;
  for (const std::string& c : r.calls) n += !c.empty() && c[0] == first ? 1 : 0;
  return n;
}

TEST(PathPrinter, QuadraticsBecomeCubicsTwoThirdsTowardsTheControlPoint) {
  struct Case {
    SPoint p0, c, p1, c1, c2;
  } cases[] = {
      {{0, 0}, {30, 60}, {60, 0}, {20, 40}, {40, 40}},
      {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
      {{-30, 9}, {0, -21}, {30, 9}, {-10, -11}, {10, -11}},
      {{100, 100}, {103, 100}, {106, 100}, {102, 100}, {104, 100}},
  };
  for (const Case& k : cases) {
    SPoint c1, c2;
    // Each cubic control point lies two thirds of the way from its end point to c. In the first
    // row 0 + 2/3 * 30 = 20 and 0 + 2/3 * 60 = 40 give (20, 40), and from the other end 60 - 2/3 *
    // 30 = 40 gives (40, 40).
    QuadToCubic(k.p0, k.c, k.p1, &c1, &c2);
    EXPECT_EQ(c1, k.c1) << k.p0.x << "," << k.p0.y;
    EXPECT_EQ(c2, k.c2) << k.p0.x << "," << k.p0.y;
  }
}

TEST(PathPrinter, ColoursAreUnpremultipliedAndMadeOpaque) {
  struct Case {
    PrintColor in, out;
  } cases[] = {
      {{10, 20, 30, 0}, {0, 0, 0, 0}},
      {{50, 100, 128, 128}, {99, 199, 255, 255}},
      {{1, 2, 3, 1}, {255, 510, 765, 255}},
      {{10, 20, 30, 255}, {10, 20, 30, 255}},
      {{10, 20, 30, 300}, {10, 20, 30, 300}},
  };
  for (const Case& k : cases) {
    // Lanes are multiplied by 255 / alpha and cut down: 50 * 255 / 128 gives 99. Alpha 0 gives all
    // zeros instead of a division by zero, and alpha of 255 or more leaves the colour alone.
    // Results are not clamped, so 3 at alpha 1 becomes 765.
    const PrintColor c = UnpremultiplyColor(k.in);
    EXPECT_EQ(c.blue, k.out.blue) << k.in.alpha;
    EXPECT_EQ(c.green, k.out.green) << k.in.alpha;
    EXPECT_EQ(c.red, k.out.red) << k.in.alpha;
    EXPECT_EQ(c.alpha, k.out.alpha) << k.in.alpha;
  }
}

TEST(PathPrinter, FillsPrintInPaintOrderOnePathEachWithASubpathAContour) {
  PathRecorder printer;
  PathPrinter paths(&printer);
  Fill low(1, 200), high(2, 100);
  // The later fill is added first: paint order decides, not the order added.
  AddSquare(&paths, 100, 100, &high.record);
  // These two squares share one record and do not touch, so they become two contours of a single
  // path.
  AddSquare(&paths, 0, 0, &low.record);
  AddSquare(&paths, 20, 0, &low.record);
  paths.EmitPaths(false);
  ASSERT_EQ(Count(printer, 'f'), 2) << printer.Joined();
  size_t firstFill = 0, secondFill = 0;
  for (size_t i = 0; i < printer.calls.size(); ++i) {
    // An index of 0 means not found yet. That works because call 0 is a "begin" and can never be a
    // fill.
    if (printer.calls[i].rfind("fill", 0) == 0) (firstFill == 0 ? firstFill : secondFill) = i;
  }
  EXPECT_EQ(printer.calls[firstFill], "fill-evenodd 200/0/0");
  EXPECT_EQ(printer.calls[secondFill], "fill-evenodd 100/0/0");
  // Two contours in the first path, one in the second; four sides each.
  int movesBeforeFirst = 0, linesBeforeFirst = 0;
  for (size_t i = 0; i < firstFill; ++i) {
    movesBeforeFirst += printer.calls[i][0] == 'M';
    linesBeforeFirst += printer.calls[i][0] == 'L';
  }
  EXPECT_EQ(movesBeforeFirst, 2) << printer.Joined();
  // Two squares of four sides each. The closing side is drawn as a line of its own, so it is
  // counted too.
  EXPECT_EQ(linesBeforeFirst, 8) << printer.Joined();
  EXPECT_EQ(Count(printer, 'M'), 3);
  // The two squares of the lower fill do not begin a path each.
  EXPECT_EQ(Count(printer, 'b'), 2) << "a path begun a fill";
}

TEST(PathPrinter, ContoursFollowEdgesEndToStartAndCurvesAsCubics) {
  PathRecorder printer;
  PathPrinter paths(&printer);
  Fill fill(1, 255);
  PathSegment curve = Line(60, 0, 0, 0, &fill.record, nullptr);
  curve.straight = false;
  // Going from (60, 0) to (0, 0) with this control point, the cubic points are (40, 40) and (20,
  // 40), which are the numbers in the expected curve.
  curve.cx = 30, curve.cy = 60;
  paths.AddSegment(curve);
  paths.AddSegment(Line(0, 0, 60, 0, &fill.record, nullptr));
  paths.EmitPaths(false);
  // The last one added is met first; the curve continues the contour.
  EXPECT_EQ(printer.Joined(), "begin; M0,0; L60,0; C40,40 20,40 0,0; fill-evenodd 255/0/0");
}

TEST(PathPrinter, WindingFillsNeverReverseAnEdgeEvenOddFillsMay) {
  for (int rule : {0, 2}) {
    SCOPED_TRACE(rule);
    PathRecorder printer;
    PathPrinter paths(&printer);
    Fill fill(1, 255);
    // A triangle whose last side points the wrong way.
    paths.AddSegment(Line(0, 0, 0, 10, &fill.record, nullptr, rule));
    paths.AddSegment(Line(10, 0, 0, 10, &fill.record, nullptr, rule));
    // Added last, so it is where the contour starts: (0, 0) to (10, 0), and then the second edge
    // on to (0, 10).
    paths.AddSegment(Line(0, 0, 10, 0, &fill.record, nullptr, rule));
    paths.EmitPaths(false);
    if (rule == 2) {
      // At (0, 10) the edge left over also ends there and does not start. A winding fill may not
      // turn it round, so it becomes a contour of its own with a second move.
      EXPECT_EQ(Count(printer, 'M'), 2) << printer.Joined();
      EXPECT_EQ(printer.calls.back(), "fill-winding 255/0/0");
    } else {
      // An even-odd fill may follow that same edge backwards from (0, 10) to (0, 0), which closes
      // the triangle in one contour.
      EXPECT_EQ(printer.Joined(), "begin; M0,0; L10,0; L0,10; L0,0; fill-evenodd 255/0/0");
    }
  }
}

TEST(PathPrinter, ATracedFillOnSideOneIsFollowedLikeSideZero) {
  PathRecorder printer;
  PathPrinter paths(&printer);
  Fill inside(1, 255), outside(2, 10);
  // The shared edge has the inner fill on side 1.
  paths.AddSegment(Line(10, 0, 0, 0, &outside.record, &inside.record));
  paths.AddSegment(Line(0, 0, 0, 10, &inside.record, nullptr));
  paths.AddSegment(Line(0, 10, 10, 0, &inside.record, nullptr));
  paths.EmitPaths(false);
  EXPECT_EQ(printer.calls.front(), "begin");
  EXPECT_EQ(Count(printer, 'f'), 2) << printer.Joined();
  // Call 5 comes after begin, one move and three lines, so the inner fill got all three sides, the
  // shared one included.
  EXPECT_EQ(printer.calls[5], "fill-evenodd 255/0/0") << printer.Joined();
  // The outer fill has key 2 and comes second, with the shared edge as its only side.
  EXPECT_EQ(printer.calls.back(), "fill-evenodd 10/0/0");
}

TEST(PathPrinter, TransparentFillsPrintNothingHalfTransparentOnesPrintAtFullStrength) {
  PathRecorder printer;
  PathPrinter paths(&printer);
  // At alpha 128 the red lane is stored as 200 * 128 / 255 = 100.
  Fill clear(1, 200, 0), half(2, 200, 128);
  AddSquare(&paths, 0, 0, &clear.record);
  AddSquare(&paths, 20, 0, &half.record);
  paths.EmitPaths(false);
  EXPECT_EQ(Count(printer, 'f'), 1) << printer.Joined();
  // Undoing the stored 100 gives 100 * 255 / 128 = 199 and not 200, because both divisions cut off
  // the fraction.
  EXPECT_EQ(printer.calls.back(), "fill-evenodd 199/0/0");
}

TEST(PathPrinter, StrokesAreStrokedWithTheirWidth) {
  PathRecorder printer;
  PathPrinter paths(&printer);
  Fill line(1, 90);
  PathSegment s = Line(0, 0, 40, 0, &line.record, nullptr, 2);
  // A width other than 0 turns the segment into a stroke, so the winding rule given above does not
  // lead to a fill call.
  s.strokeWidth = 6;
  paths.AddSegment(s);
  paths.EmitPaths(false);
  EXPECT_EQ(printer.Joined(), "begin; M0,0; L40,0; stroke 6 90/0/0");
}

TEST(PathPrinter, AClipOfTwoFillsIsOnePathOfBothFillsContours) {
  PathRecorder printer;
  PathPrinter paths(&printer);
  Fill a(1, 255), b(2, 255);
  AddSquare(&paths, 0, 0, &a.record, 2);
  AddSquare(&paths, 50, 0, &b.record, 2);
  // True asks for a clip: the fills' keys and colours no longer separate them, and the contours of
  // both go into one path.
  paths.EmitPaths(true);
  EXPECT_EQ(Count(printer, 'b'), 1);
  EXPECT_EQ(Count(printer, 'M'), 2);
  EXPECT_EQ(Count(printer, 'L'), 8);
  EXPECT_EQ(Count(printer, 'f'), 0);
  EXPECT_EQ(printer.calls.back(), "clip-winding");
}

TEST(PathPrinter, AnEmptyClipClipsEverythingAndSegmentsAreUsedUp) {
  PathRecorder printer;
  PathPrinter paths(&printer);
  // With no fill on either side the segment adds no contour to any path.
  paths.AddSegment(Line(0, 0, 10, 0, nullptr, nullptr));
  paths.EmitPaths(true);
  // The clip is still issued on an empty path. Leaving it out would let everything through where
  // nothing should show.
  EXPECT_EQ(printer.Joined(), "begin; clip-evenodd");
  printer.calls.clear();
  // Without a clip and with no segments left, not even a "begin" is sent.
  paths.EmitPaths(false);
  EXPECT_TRUE(printer.calls.empty()) << printer.Joined();
}

}  // namespace
}  // namespace vxm::test
