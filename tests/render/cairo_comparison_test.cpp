// Draws a set of shapes with our rasterizer and with cairo and checks that
// the two images agree within what their different anti-aliasing allows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cairo_scene.h"

namespace vxm {
namespace {

using namespace vxm::testing;

// Renders each scene twice at this size, once through SceneRenderer and once through CairoRender,
// and compares the two images pixel by pixel. The small builders turn pixel coordinates into
// subpaths in scene units, the tests assemble them into shapes, and ExpectAgree paints both
// versions over the same backdrop. Compare then separates areas of even colour from edges, because
// anti-aliasing may differ at an edge but not much inside a shape. The limits are on the mean
// difference and the worst even-coloured pixel; the worst pixel overall is only printed.
constexpr int kWidth = 200, kHeight = 150;

// Needs at least one point, as the first is read without a check. No segment back to the start is
// added: a fill is closed when drawn, a stroke stays open.
Subpath Polyline(std::initializer_list<SPoint> pts) {
  Subpath sp;
  auto it = pts.begin();
  sp.start = *it++;
  for (; it != pts.end(); ++it) sp.segments.push_back({true, {}, *it});
  return sp;
}

// Rounds to the nearest scene unit instead of truncating, so negative and positive coordinates are
// treated alike.
SPoint Px(double x, double y) { return {int32_t(std::lround(x * kSceneUnit)), int32_t(std::lround(y * kSceneUnit))}; }

Subpath Star(double cx, double cy, double r) {
  Subpath sp;
  for (int i = 0; i < 5; ++i) {
    // Steps of 144 degrees from the top visit every second tip, so the outline crosses itself. The
    // middle is wound twice: filled under the non-zero rule, a hole under even-odd.
    double a = -M_PI / 2 + i * 4 * M_PI / 5;
    SPoint p = Px(cx + r * std::cos(a), cy + r * std::sin(a));
    if (i == 0) sp.start = p;
    else sp.segments.push_back({true, {}, p});
  }
  sp.segments.push_back({true, {}, sp.start});
  return sp;
}

Subpath Blob(double cx, double cy, double r) {
  // Closed path of quadratic curves approximating a wobbly circle.
  Subpath sp;
  const int n = 6;
  for (int i = 0; i <= n; ++i) {
    double a = 2 * M_PI * i / n, mid = a - M_PI / n;
    // Even points lie at 0.8 r and odd ones at r; with r = 45 that is 36 and 45. The control
    // points sit half-way between in angle, at 1.25 r.
    double rr = r * (i % 2 ? 1.0 : 0.8);
    SPoint p = Px(cx + rr * std::cos(a), cy + rr * std::sin(a));
    SPoint c = Px(cx + 1.25 * r * std::cos(mid), cy + 1.25 * r * std::sin(mid));
    if (i == 0) sp.start = p;
    else sp.segments.push_back({false, c, i == n ? sp.start : p});
  }
  return sp;
}

struct Difference {
  double mean = 0;
  int worstFlat = 0;
  int worst = 0;
};

Difference Compare(const PixelSurface& ours, cairo_surface_t* theirs) {
  // cairo requires a flush before its pixels are read directly, so that pending drawing has
  // reached the memory.
  cairo_surface_flush(theirs);
  const uint8_t* data = cairo_image_surface_get_data(theirs);
  const int stride = cairo_image_surface_get_stride(theirs);
  auto theirsAt = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x); };
  auto oursAt = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(ours.bits + y * ours.rowBytes + 4 * x); };
  Difference d;
  long total = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint32_t a = oursAt(x, y), b = theirsAt(x, y);
      // A pixel counts as flat when its whole 3 x 3 neighbourhood in cairo's image has one colour.
      // Border pixels lack neighbours and never count. Our image has no say in this, so a stray
      // edge of ours inside an even area is still caught.
      bool flat = x > 0 && y > 0 && x + 1 < kWidth && y + 1 < kHeight;
      for (int dy = -1; flat && dy <= 1; ++dy)
        for (int dx = -1; flat && dx <= 1; ++dx) flat = theirsAt(x + dx, y + dy) == b;
      for (int ch = 0; ch < 32; ch += 8) {
        int diff = std::abs(int((a >> ch) & 0xFF) - int((b >> ch) & 0xFF));
        total += diff;
        d.worst = std::max(d.worst, diff);
        if (flat) d.worstFlat = std::max(d.worstFlat, diff);
      }
    }
  // The mean is per channel: 200 * 150 * 4 = 120000 values, so a limit of 2.0 allows a summed
  // difference just under 240000.
  d.mean = double(total) / (kWidth * kHeight * 4);
  return d;
}

void ExpectAgree(const char* name, const std::vector<SceneShape>& shapes, uint32_t backdrop = 0xFFFFFFFF,
                 const std::vector<SceneShape>& under = {}) {
  PixelSurface ours(kWidth, kHeight, kFormat32Alpha);
  FillSurface(&ours, backdrop);
  SceneRenderer renderer(4);
  if (!under.empty()) renderer.Render(under, &ours);
  renderer.Render(shapes, &ours);
  cairo_surface_t* theirs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(theirs);
  cairo_set_source_rgba(cr, ((backdrop >> 16) & 0xFF) / 255.0, ((backdrop >> 8) & 0xFF) / 255.0,
                        (backdrop & 0xFF) / 255.0, (backdrop >> 24) / 255.0);
  // SOURCE replaces the pixels, alpha included, where OVER would mix the backdrop with the new
  // surface's transparent black.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  CairoRender(under, cr);
  CairoRender(shapes, cr);
  Difference d = Compare(ours, theirs);
  if (const char* dir = std::getenv("VXM_RASTER_DUMP")) {
    // Wraps our pixels without copying them, so this surface has to be destroyed while ours still
    // exists. The images are written only when the variable names a directory.
    cairo_surface_t* mine = cairo_image_surface_create_for_data(ours.bits, CAIRO_FORMAT_ARGB32, kWidth, kHeight,
                                                                ours.rowBytes);
    std::string base = std::string(dir) + "/" + name;
    cairo_surface_write_to_png(mine, (base + "-ours.png").c_str());
    cairo_surface_write_to_png(theirs, (base + "-cairo.png").c_str());
    cairo_surface_destroy(mine);
  }
  std::printf("[ cairo    ] %-22s mean |diff| %.3f levels, worst flat-area pixel %d, worst pixel %d\n", name, d.mean,
              d.worstFlat, d.worst);
  // EXPECT lets both limits be reported and the cairo objects below be released even when one
  // fails.
  EXPECT_LT(d.mean, 2.0) << name;
  EXPECT_LE(d.worstFlat, 64) << name;
  cairo_destroy(cr);
  cairo_surface_destroy(theirs);
}

TEST(CairoComparison, PolygonsWithBothFillRules) {
  SceneShape triangle;
  triangle.subpaths.push_back(Polyline({Px(10, 10), Px(90, 30), Px(30, 120)}));
  triangle.argb = 0xFFD02020;
  SceneShape starNonZero;
  starNonZero.subpaths.push_back(Star(130, 50, 40));
  starNonZero.argb = 0xFF2040C0;
  SceneShape starEvenOdd = starNonZero;
  // The copied star is replaced, not added to. The middle of each star is wide enough to hold flat
  // pixels, so a wrong fill rule there exceeds the flat limit.
  starEvenOdd.subpaths = {Star(140, 110, 35)};
  starEvenOdd.evenOdd = true;
  starEvenOdd.argb = 0xC0208020;
  ExpectAgree("polygons", {triangle, starNonZero, starEvenOdd});
}

TEST(CairoComparison, QuadraticCurves) {
  SceneShape blob;
  blob.subpaths.push_back(Blob(60, 70, 45));
  blob.argb = 0xFF8030A0;
  SceneShape flat;
  flat.subpaths.push_back({Px(110, 20), {{false, Px(190, 10), Px(190, 60)}, {false, Px(150, 140), Px(110, 20)}}});
  flat.argb = 0x9020A0A0;
  ExpectAgree("quadratic curves", {blob, flat});
}

TEST(CairoComparison, StrokesWithEachJoinAndCap) {
  std::vector<SceneShape> shapes;
  const uint16_t joins[3] = {Stroker::kJoinRound, Stroker::kJoinBevel, Stroker::kJoinMiter};
  // Start and end caps are paired alike because cairo has one cap setting for both ends. The pair
  // of zeros is drawn with round caps.
  const uint16_t caps[3][2] = {{0, 0},
                               {Stroker::kStartCapNone, Stroker::kEndCapNone},
                               {Stroker::kStartCapSquare, Stroker::kEndCapSquare}};
  for (int j = 0; j < 3; ++j) {
    SceneShape s;
    double y = 20 + 45 * j;
    s.subpaths.push_back(Polyline({Px(15, y + 25), Px(45, y), Px(75, y + 25), Px(95, y + 5)}));
    s.stroke = true;
    s.width = 8 * kSceneUnit;
    s.style = uint16_t(joins[j] | caps[j][0] | caps[j][1]);
    s.argb = 0xFF204080;
    shapes.push_back(s);
  }
  SceneShape curve;
  curve.subpaths.push_back({Px(115, 130), {{false, Px(150, 10), Px(185, 130)}}});
  curve.stroke = true;
  curve.width = 6 * kSceneUnit;
  curve.argb = 0xC0C04000;
  shapes.push_back(curve);
  ExpectAgree("strokes", shapes);
}

TEST(CairoComparison, BlendModesOverABackdrop) {
  std::vector<SceneShape> backdrop;
  const uint32_t colours[4] = {0xFFE03030, 0xFF30C030, 0xFF3030E0, 0xFF202020};
  for (int i = 0; i < 4; ++i) {
    SceneShape r;
    // Four columns of 50 pixels cover the full 200 x 150, so no white backdrop is left under the
    // blended shapes.
    r.subpaths.push_back(Polyline({Px(50 * i, 0), Px(50 * i + 50, 0), Px(50 * i + 50, 150), Px(50 * i, 150)}));
    r.argb = colours[i];
    backdrop.push_back(r);
  }
  const uint8_t modes[] = {kBlendMultiply, kBlendScreen,  kBlendLighten, kBlendDarken,
                           kBlendDifference, kBlendAdd, kBlendOverlay, kBlendHardlight};
  std::vector<SceneShape> shapes;
  int i = 0;
  for (uint8_t mode : modes) {
    SceneShape s;
    // Two rows of four shapes. Each is 60 wide at a step of 50, so it reaches into the next column
    // and blends with two backdrop colours; the last in each row runs past the right edge. Shape 5
    // starts at x = 55, y = 80.
    double x = 5 + (i % 4) * 50, y = 10 + (i / 4) * 70;
    s.subpaths.push_back(Polyline({Px(x, y), Px(x + 60, y + 10), Px(x + 40, y + 55), Px(x, y + 50)}));
    s.argb = i % 2 ? 0xFF80C0E0 : 0xB0E0A040;
    s.blend = mode;
    shapes.push_back(s);
    ++i;
  }
  ExpectAgree("blend modes", shapes, 0xFFFFFFFF, backdrop);
}

}  // namespace
}  // namespace vxm
