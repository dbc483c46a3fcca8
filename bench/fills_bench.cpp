// Gradient and bitmap fills: a 550 x 400 stage of 200 gradient shapes and 50
// rotated, smoothed bitmaps drawn by our rasterizer, by cairo and by AGG in
// the same run, a frame where one small object moves, repainted whole and
// only in its old and new rectangles, and each form of the area average of
// minified bitmaps.
// bench-links: vxm_render cairo
#include <benchmark/benchmark.h>

#include <agg_basics.h>
#include <agg_image_accessors.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>
#include <cairo/cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/kernel_forms.h"
#include "bench/side_by_side_counters.h"
#include "core/memory/fixed_allocator.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "render/display/edge_builder.h"
#include "render/pixels/bitmap_fill.h"
#include "render/raster/gradient_fill.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

// Draws one scene of turned squares with three renderers and times them or compares their pixels.
// MakeItems yields the same items on each call; Corners turns an item into device points for
// OurStage and AggStage, while CairoStage gets there through cairo's own transform. OurStage
// prepares its fills once and rebuilds its edges for each pass, whereas the other two set up paths
// and patterns or spans as they draw. The stages keep pointers into the Picture they are given, so
// it is declared before them and outlives them.
constexpr int kWidth = 550, kHeight = 400, kFactor = 4;

// A square given by its centre and side in pixels and its angle in radians. Only gradient items
// are painted from kind and stops, though bitmap items have them filled in too.
struct Item {
  bool bitmap;
  double cx, cy, size, angle;
  uint32_t kind;      // gradients
  GradientStops stops;
};

std::vector<Item> MakeItems() {
  uint32_t seed = 4242;
  auto next = [&seed]() {
    // A linear congruential generator with a fixed start, relying on unsigned wraparound. The low
    // 8 bits are dropped because they repeat after short periods. Adding or removing a draw
    // anywhere changes all the values after it, and so the scene.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  std::vector<Item> items;
  for (int i = 0; i < 250; ++i) {
    Item it{};
    it.bitmap = i % 5 == 4;  // 50 bitmaps among 200 gradients
    it.cx = next() % kWidth, it.cy = next() % kHeight;
    it.size = 20 + next() % 40;
    it.angle = (next() % 360) * M_PI / 180;
    it.kind = (i % 3 == 0) ? kGradientLinear : (i % 3 == 1) ? kGradientRadial : kGradientFocal;
    it.stops.count = 3;
    for (int k = 0; k < 3; ++k) {
      // The stops lie at 0, 127 and 254.
      it.stops.ratios[k] = uint8_t(k * 127);
      // Braces evaluate their elements from left to right, so the draws have a fixed order; the
      // arguments of an ordinary call would not. The middle stop is opaque and takes three draws,
      // the outer ones get an alpha of 160 to 255 and take four.
      it.stops.colors[k] = {uint8_t(next()), uint8_t(next()), uint8_t(next()), uint8_t(k == 1 ? 255 : 160 + next() % 96)};
    }
    items.push_back(it);
  }
  return items;
}

// A 64 x 64 opaque test picture.
struct Picture {
  BitmapSurface surface;
  Picture() {
    surface.Init(kBitmapDepth32, 64, 64, nullptr, false);
    // The surface stays locked for the life of the Picture, since the renderers read its bits
    // directly.
    surface.Lock();
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Red grows with x, green with y, and blue is a checkerboard of 8-pixel squares. At x =
        // 10, y = 3 the word is 0xFF280CFF: red 40, green 12, and 10 ^ 3 = 9 has bit 8 set.
        uint32_t w = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | uint32_t(((x ^ y) & 8) ? 255 : 0);
        std::memcpy(surface.Row(y) + 4 * x, &w, 4);
      }
  }
  ~Picture() {
    surface.Unlock();
    surface.Free();
  }
};

// The square of an item: corners in pixels.
void Corners(const Item& it, double out[4][2]) {
  // Turns the four corners about the centre, in order around the outline, so that joining each to
  // the next gives the edges. With size 40, centre (100, 50) and a quarter turn, the first corner
  // (-20, -20) lands at (120, 30).
  const double c = std::cos(it.angle), s = std::sin(it.angle), h = it.size / 2;
  const double local[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
  for (int k = 0; k < 4; ++k) {
    out[k][0] = it.cx + c * local[k][0] - s * local[k][1];
    out[k][1] = it.cy + s * local[k][0] + c * local[k][1];
  }
}

// Our rasterizer's side of the comparison. The constructor makes one prepared fill for each item
// and keeps it; Render makes new edges from the items' current positions and pairs them with those
// fills by index.
class OurStage {
 public:
  OurStage(const std::vector<Item>& items, BitmapSurface* picture, int bandThreads = 1) : items_(items) {
    InitMemory();
    edges_ = std::make_unique<FixedAllocator>(ProcessPageHeap(), sizeof(RasterEdge));
    owner_.version = 8;
    owner_.rasterFactor = kFactor;
    owner_.edgeAllocator = edges_.get();
    context_.movieVersion = 8;
    context_.bitmapFlags = 1 | 4;
    context_.bandThreads = bandThreads;
    surface_ = std::make_unique<PixelSurface>(kWidth, kHeight, kFormat32);
    // The context knows its surface and factor before the fills are prepared against it.
    context_.BeginFrame(surface_.get(), nullptr, kFactor);
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      auto fill = std::make_unique<FillRecord>(&context_);
      const double c = std::cos(it.angle), s = std::sin(it.angle);
      if (it.bitmap) {
        BitmapFillRecord* r = AllocBitmapFillRecord(fill.get());
        r->bitmap = picture;
        // Device pixel -> bitmap pixel: rotate back, scale 64 / size, centre.
        const double k = 64.0 / it.size;
        // A 16.16 matrix that takes the item's centre to (32, 32), the middle of the picture. With
        // size 32 and no turn, k is 2, a is 131072 and tx is (32 - 2 * cx) * 65536, so a device x
        // of cx + 16 gives 64, the picture's right edge.
        r->matrix.a = int32_t(c * k * 65536), r->matrix.c = int32_t(s * k * 65536);
        r->matrix.b = int32_t(-s * k * 65536), r->matrix.d = int32_t(c * k * 65536);
        r->matrix.tx = int32_t((32 - k * (c * it.cx + s * it.cy)) * 65536);
        r->matrix.ty = int32_t((32 - k * (-s * it.cx + c * it.cy)) * 65536);
      } else {
        GradientRecord* g = AllocGradientRecord(fill.get());
        g->kind = it.kind;
        g->stops = it.stops;
        g->focalRatio = 100;
        // Device (x * 256) -> gradient square of half side size / 2.
        const double k = 4194304.0 / (it.size / 2);
        // The input is already scaled by 256, so k * 256 in 16.16 gives k per pixel, and the
        // offsets are added unscaled. With size 64 and no turn, k is 131072, and a point 32 pixels
        // right of the centre gives 4194304, the edge of the gradient square.
        g->matrix.a = int32_t(c * k * 256), g->matrix.c = int32_t(s * k * 256);
        g->matrix.b = int32_t(-s * k * 256), g->matrix.d = int32_t(c * k * 256);
        g->matrix.tx = int32_t(-k * (c * it.cx + s * it.cy));
        g->matrix.ty = int32_t(-k * (-s * it.cx + c * it.cy));
        // The outer stops may have an alpha below 255, so what lies beneath has to show through.
        // The picture is opaque and its fills are not marked.
        fill->transparent = 1;
      }
      // Keys follow the paint order: the background has 0, so the items start at 1.
      fill->key = uint32_t(i + 1);
      fill->Prepare();
      fills_.push_back(std::move(fill));
    }
  }
  // The edges go back to the allocator here, while edges_ still exists; members are destroyed only
  // after this body.
  ~OurStage() { ReleaseEdges(); }

  // Repaints the clip (or everything): background, then every item.
  void Render(const SRect* clip) {
    context_.BeginFrame(surface_.get(), clip, kFactor);
    context_.ResetBuckets();
    context_.backgroundFromTarget = 0;
    // The last pass's edges had to live through PaintBands, so they are freed here, once the
    // buckets have been reset, or in the destructor.
    ReleaseEdges();
    // A local fill is enough, because PaintBands runs before it goes out of scope.
    FillRecord background(&context_);
    background.AllocKindData(kFillSolid);
    background.colour = LaneColor::Make(255, 255, 255, 255);
    background.key = 0;
    background.Prepare();
    AddQuad({{0, 0}, {double(kWidth), 0}, {double(kWidth), double(kHeight)}, {0, double(kHeight)}}, &background);
    for (size_t i = 0; i < items_.size(); ++i) {
      double corners[4][2];
      Corners(items_[i], corners);
      AddQuad(corners, fills_[i].get());
    }
    context_.PaintBands();
  }
  // A change made through this reference shows in the outline at the next Render; the item's fill
  // keeps the matrix worked out in the constructor.
  Item& item(size_t i) { return items_[i]; }
  PixelSurface* surface() { return surface_.get(); }
  int bands() const { return context_.lastPassBands; }

 private:
  void AddQuad(const double (&corners)[4][2], FillRecord* fill) {
    RasterEdge* list = nullptr;
    EdgeBuilder builder(&owner_, &list);
    builder.fill0 = fill;
    builder.ruleByte = 2;
    // The modulo joins the last corner to the first, which closes the outline.
    for (int k = 0; k < 4; ++k) {
      const double* a = corners[k];
      const double* b = corners[(k + 1) % 4];
      // Edges are in quarter pixels, cut toward zero: 10.3 becomes 41, or 10.25 pixels.
      builder.AddCurve(Curve::MakeLine(SPoint{int32_t(a[0] * kFactor), int32_t(a[1] * kFactor)},
                                       SPoint{int32_t(b[0] * kFactor), int32_t(b[1] * kFactor)}));
    }
    // Keeps the head of the chain, as ReleaseEdges needs it to return the edges.
    chains_.push_back(list);
    context_.AddObject(list, fill, nullptr, nullptr);
  }
  void ReleaseEdges() {
    for (RasterEdge* chain : chains_) FreeEdgeChain(&owner_, chain);
    chains_.clear();
  }

  std::vector<Item> items_;
  std::unique_ptr<FixedAllocator> edges_;
  EdgeOwner owner_;
  // Declared before fills_, which hold its address, so that the fills are destroyed first.
  RasterContext context_;
  std::unique_ptr<PixelSurface> surface_;
  std::vector<std::unique_ptr<FillRecord>> fills_;
  std::vector<RasterEdge*> chains_;
};

void BM_StageFillsOurs(benchmark::State& state) {
  Picture picture;
  OurStage stage(MakeItems(), &picture.surface);
  for (auto _ : state) {
    stage.Render(nullptr);
    benchmark::DoNotOptimize(stage.surface()->bits);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void CairoStage(cairo_t* cr, cairo_surface_t* image, const std::vector<Item>& items) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (const Item& it : items) {
    cairo_save(cr);
    cairo_translate(cr, it.cx, it.cy);
    cairo_rotate(cr, it.angle);
    const double h = it.size / 2;
    cairo_rectangle(cr, -h, -h, it.size, it.size);
    cairo_pattern_t* p;
    if (it.bitmap) {
      p = cairo_pattern_create_for_surface(image);
      // Maps the square around the origin onto the picture. The translation applies before the
      // scaling: with size 32, x = -16 goes to 0 and x = 16 to 64.
      cairo_matrix_t m;
      cairo_matrix_init_scale(&m, 64.0 / it.size, 64.0 / it.size);
      cairo_matrix_translate(&m, h, h);
      cairo_pattern_set_matrix(p, &m);
      cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
      cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    } else {
      // The focal gradient starts from a point at 100/256 of the half side, the counterpart of
      // focalRatio 100 in OurStage: 12.5 pixels from the centre for size 64.
      p = it.kind == kGradientLinear ? cairo_pattern_create_linear(-h, 0, h, 0)
          : it.kind == kGradientRadial ? cairo_pattern_create_radial(0, 0, 0, 0, 0, h)
                                       : cairo_pattern_create_radial(h * 100 / 256, 0, 0, 0, 0, h);
      for (int k = 0; k < it.stops.count; ++k) {
        const GradientColor& c = it.stops.colors[k];
        cairo_pattern_add_color_stop_rgba(p, it.stops.ratios[k] / 256.0, c.red / 255.0, c.green / 255.0,
                                          c.blue / 255.0, c.alpha / 255.0);
      }
      cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    }
    // Cairo ties a pattern to the transform in force at this call, so it has to follow the
    // translate and rotate. The context takes its own reference, which is why the pattern can be
    // destroyed right after the fill.
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
  }
}

void BM_StageFillsCairo(benchmark::State& state) {
  Picture picture;
  const std::vector<Item> items = MakeItems();
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  // Cairo reads ARGB32 as premultiplied; the picture is opaque, so its words are the same either
  // way. The surface borrows the bits and does not free them.
  cairo_surface_t* image = cairo_image_surface_create_for_data(picture.surface.bits, CAIRO_FORMAT_ARGB32, 64, 64,
                                                               picture.surface.rowBytes);
  cairo_t* cr = cairo_create(target);
  for (auto _ : state) {
    CairoStage(cr, image, items);
    // Finishes pending drawing before the pixels are read, and keeps that work inside the timed
    // loop.
    cairo_surface_flush(target);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  cairo_surface_destroy(target);
}

// The same stage drawn by AGG into a premultiplied 32-bit target.
class AggStage {
 public:
  using PixelFormat = agg::pixfmt_bgra32_pre;
  using Base = agg::renderer_base<PixelFormat>;
  using Interpolator = agg::span_interpolator_linear<>;

  AggStage(const std::vector<Item>& items, BitmapSurface* picture)
      : items_(items),
        pixels_(size_t(kWidth) * kHeight * 4),
        buffer_(pixels_.data(), kWidth, kHeight, kWidth * 4),
        format_(buffer_),
        base_(format_),
        imageBuffer_(picture->bits, 64, 64, picture->rowBytes),
        imageFormat_(imageBuffer_) {
    // Bitmap items get a ramp as well, unused, so that ramps_[i] belongs to items_[i].
    for (const Item& it : items_) ramps_.push_back(Ramp(it.stops));
  }

  void Render() {
    base_.clear(agg::rgba8(255, 255, 255, 255));
    for (size_t i = 0; i < items_.size(); ++i) {
      const Item& it = items_[i];
      double corners[4][2];
      Corners(it, corners);
      agg::path_storage path;
      path.move_to(corners[0][0], corners[0][1]);
      for (int k = 1; k < 4; ++k) path.line_to(corners[k][0], corners[k][1]);
      path.close_polygon();
      rasterizer_.reset();
      rasterizer_.add_path(path);
      // Item space (centred, unrotated) to device, inverted for the spans.
      agg::trans_affine toDevice = agg::trans_affine_rotation(it.angle) * agg::trans_affine_translation(it.cx, it.cy);
      const double h = it.size / 2;
      if (it.bitmap) {
        // AGG applies the left factor of a product first: the square is shifted to start at 0 and
        // then scaled to 64 units.
        agg::trans_affine toImage = agg::trans_affine_translation(h, h) * agg::trans_affine_scaling(64.0 / it.size);
        agg::trans_affine deviceToImage = ~toDevice;
        deviceToImage *= toImage;
        // The interpolator keeps a pointer to the matrix, so the matrix is a named local that
        // lives until the scanlines are drawn.
        Interpolator interpolator(deviceToImage);
        using Source = agg::image_accessor_wrap<PixelFormat, agg::wrap_mode_repeat, agg::wrap_mode_repeat>;
        Source source(imageFormat_);
        agg::span_image_filter_rgba_bilinear<Source, Interpolator> spans(source, interpolator);
        agg::render_scanlines_aa(rasterizer_, scanline_, base_, allocator_, spans);
        continue;
      }
      agg::trans_affine deviceToItem = ~toDevice;
      Interpolator interpolator(deviceToItem);
      Ramp& ramp = ramps_[i];
      if (it.kind == kGradientLinear) {
        agg::gradient_x shape;
        // The last two arguments are the distances spread over the ramp. From -h to h the centre
        // of a linear gradient falls on entry 128; the radial kinds run from 0 at the centre to h.
        agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_x, Ramp> spans(interpolator, shape, ramp, -h, h);
        agg::render_scanlines_aa(rasterizer_, scanline_, base_, allocator_, spans);
      } else if (it.kind == kGradientRadial) {
        agg::gradient_radial shape;
        agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_radial, Ramp> spans(interpolator, shape, ramp, 0, h);
        agg::render_scanlines_aa(rasterizer_, scanline_, base_, allocator_, spans);
      } else {
        agg::gradient_radial_focus shape(h, h * 100 / 256, 0);
        agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_radial_focus, Ramp> spans(interpolator, shape, ramp,
                                                                                             0, h);
        agg::render_scanlines_aa(rasterizer_, scanline_, base_, allocator_, spans);
      }
    }
  }
  const uint8_t* pixels() const { return pixels_.data(); }

 private:
  // 256 premultiplied colours interpolated between the stops.
  struct Ramp {
    std::vector<agg::rgba8> colours;
    // For each entry k becomes the last stop whose ratio lies below i, and the colour is mixed
    // between stops k and k + 1. Entry 200 has k = 1 and t = (200 - 127) / 127, about 0.57. Entry
    // 255 is past the last stop: k + 1 is held at the end, the span is 0 and t is 0, so it takes
    // the last colour.
    explicit Ramp(const GradientStops& stops) : colours(256) {
      for (int i = 0; i < 256; ++i) {
        int k = 0;
        while (k + 1 < stops.count && stops.ratios[k + 1] < i) ++k;
        const GradientColor& a = stops.colors[k];
        const GradientColor& b = stops.colors[std::min(k + 1, stops.count - 1)];
        const int span = stops.ratios[std::min(k + 1, stops.count - 1)] - stops.ratios[k];
        const double t = span > 0 ? std::clamp(double(i - stops.ratios[k]) / span, 0.0, 1.0) : 0.0;
        agg::rgba8 c(uint8_t(a.red + (b.red - a.red) * t), uint8_t(a.green + (b.green - a.green) * t),
                     uint8_t(a.blue + (b.blue - a.blue) * t), uint8_t(a.alpha + (b.alpha - a.alpha) * t));
        // Mixed first and premultiplied afterwards, because the stops are plain colours and the
        // target format is premultiplied.
        colours[size_t(i)] = c.premultiply();
      }
    }
    // With the index operator, this is the interface span_gradient expects of its colour function.
    unsigned size() const { return 256; }
    const agg::rgba8& operator[](unsigned i) const { return colours[i]; }
  };

  std::vector<Item> items_;
  std::vector<Ramp> ramps_;
  // From here to base_ each member is a view over the one before it, so the declaration order is
  // also the needed construction order. The vector must not be resized, as buffer_ points at its
  // storage.
  std::vector<uint8_t> pixels_;
  agg::rendering_buffer buffer_;
  PixelFormat format_;
  Base base_;
  agg::rendering_buffer imageBuffer_;
  PixelFormat imageFormat_;
  agg::rasterizer_scanline_aa<> rasterizer_;
  agg::scanline_u8 scanline_;
  agg::span_allocator<agg::rgba8> allocator_;
};

void BM_StageFillsAgg(benchmark::State& state) {
  Picture picture;
  AggStage stage(MakeItems(), &picture.surface);
  for (auto _ : state) {
    stage.Render();
    benchmark::DoNotOptimize(stage.pixels());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The three renderers take turns frame after frame; the counters are the
// median frame times in milliseconds and how many times faster ours is (ours
// in bands on range 0 threads).
void BM_StageFillsSideBySide(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Picture picture;
  const std::vector<Item> items = MakeItems();
  OurStage ours(items, &picture.surface, int(state.range(0)));
  AggStage agg(items, &picture.surface);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_surface_t* image = cairo_image_surface_create_for_data(picture.surface.bits, CAIRO_FORMAT_ARGB32, 64, 64,
                                                               picture.surface.rowBytes);
  cairo_t* cr = cairo_create(target);
  std::vector<double> oursMs, cairoMs, aggMs;
  auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  // Taking turns lets a change in the machine's speed during the run fall on all three renderers
  // alike.
  for (auto _ : state) {
    auto t0 = Clock::now();
    ours.Render(nullptr);
    auto t1 = Clock::now();
    CairoStage(cr, image, items);
    cairo_surface_flush(target);
    auto t2 = Clock::now();
    agg.Render();
    auto t3 = Clock::now();
    oursMs.push_back(ms(t0, t1)), cairoMs.push_back(ms(t1, t2)), aggMs.push_back(ms(t2, t3));
    benchmark::DoNotOptimize(ours.surface()->bits);
    benchmark::DoNotOptimize(agg.pixels());
  }
  bench::ReportSideBySide(state, oursMs, cairoMs, aggMs);
  state.counters["bands"] = ours.bands();
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  cairo_surface_destroy(target);
}

// The bounds in pixels of an item, rounded outward.
SRect ItemBounds(const Item& it) {
  double corners[4][2];
  Corners(it, corners);
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (auto& c : corners) x0 = std::min(x0, c[0]), x1 = std::max(x1, c[0]), y0 = std::min(y0, c[1]), y1 = std::max(y1, c[1]);
  SRect r;
  SRect::FromPoints(int32_t(std::floor(x0)) - 1, int32_t(std::floor(y0)) - 1, int32_t(std::ceil(x1)) + 1,
                    int32_t(std::ceil(y1)) + 1, &r);
  return r;
}

// One small object moves a few pixels per frame: range 0 repaints the whole
// stage, range 1 only its old and new rectangles.
void BM_StageOneObjectMoves(benchmark::State& state) {
  Picture picture;
  std::vector<Item> items = MakeItems();
  // Set before the stage is built, since the stage copies the items and derives the fill matrices
  // from them. Later moves go through stage.item.
  items[7].size = 12;
  OurStage stage(items, &picture.surface);
  // The clipped passes repaint only parts of the surface, so it needs a complete picture first.
  stage.Render(nullptr);
  int frame = 0;
  for (auto _ : state) {
    const SRect before = ItemBounds(stage.item(7));
    // The centre steps 3 pixels a frame, from 103 up to 247, then goes back to 100.
    stage.item(7).cx = 100 + (++frame % 50) * 3;
    const SRect after = ItemBounds(stage.item(7));
    if (state.range(0) == 0) {
      stage.Render(nullptr);
    } else {
      // The item has already moved, so this pass uncovers what lay beneath its old place and the
      // next one paints the new place. Both still build edges for all the items; only the painting
      // is limited.
      stage.Render(&before);
      stage.Render(&after);
    }
    benchmark::DoNotOptimize(stage.surface()->bits);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Mean channel difference (colour channels only) and the share of channels
// more than 8 apart between two 32-bit pictures of the stage.
void Difference(const uint8_t* ours, int ourStride, const uint8_t* theirs, int theirStride, double* mean,
                double* share) {
  double sum = 0, far = 0, n = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth * 4; ++x) {
      // Byte 3 of a pixel is alpha in our and AGG's pictures and undefined in cairo's RGB24, so it
      // is left out. That leaves 550 * 400 * 3 = 660,000 channels; a difference of 8 does not
      // count as far, 9 does.
      if (x % 4 == 3) continue;
      const int d = std::abs(int(ours[y * ourStride + x]) - int(theirs[y * theirStride + x]));
      sum += d, far += d > 8, n += 1;
    }
  *mean = sum / n;
  *share = far / n;
}

// Not a timing: how far our stage is from cairo's and AGG's (mean and share
// of channels more than 8 apart), to show all three draw the same picture.
void BM_StageFillsAgreement(benchmark::State& state) {
  Picture picture;
  OurStage stage(MakeItems(), &picture.surface);
  const std::vector<Item> items = MakeItems();
  AggStage agg(items, &picture.surface);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_surface_t* image = cairo_image_surface_create_for_data(picture.surface.bits, CAIRO_FORMAT_ARGB32, 64, 64,
                                                               picture.surface.rowBytes);
  cairo_t* cr = cairo_create(target);
  double cairoMean = 0, cairoShare = 0, aggMean = 0, aggShare = 0;
  for (auto _ : state) {
    stage.Render(nullptr);
    CairoStage(cr, image, items);
    cairo_surface_flush(target);
    agg.Render();
    const PixelSurface* s = stage.surface();
    Difference(s->bits, s->rowBytes, cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target),
               &cairoMean, &cairoShare);
    Difference(s->bits, s->rowBytes, agg.pixels(), kWidth * 4, &aggMean, &aggShare);
  }
  state.counters["meanDiff"] = cairoMean;
  state.counters["shareOver8"] = cairoShare;
  state.counters["aggMeanDiff"] = aggMean;
  state.counters["aggShareOver8"] = aggShare;
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  cairo_surface_destroy(target);
}

// One form of the area average of 32-bit bitmaps (arg 0 stepped, 1 SSE2):
// the test picture shrunk to a third and turned, as rows of 550
// device pixels across it.
void BM_AreaAverageForm(benchmark::State& state) {
  BitmapRowPainter form = AverageAreaRow32;
#if defined(__SSE2__)
  if (state.range(0) == 1) form = AverageAreaRow32Sse2;
#else
  // Without SSE2 a non-zero argument leaves no form to run, and HasForm then ends the benchmark
  // before the null pointer is called.
  if (state.range(0) != 0) form = nullptr;
#endif
  if (!bench::HasForm(state, form)) return;
  Picture picture;
  FillRecord fill(nullptr);
  BitmapSampler sampler;
  sampler.SetBitmap(picture.surface);
  sampler.fill = &fill;
  // 0.9 and 0.44 are close to the cosine and sine of 26 degrees, so one device pixel steps about 3
  // bitmap pixels: 2.7 along x and 1.32 along y, in 16.16.
  sampler.a = int32_t(3 * 0.9 * 65536), sampler.b = int32_t(3 * 0.44 * 65536);
  // Completes a rotation with equal scale on both axes, so rows step at right angles to columns.
  sampler.c = -sampler.b, sampler.d = sampler.a;
  std::vector<LaneColor> row(550);
  for (auto _ : state) {
    for (int y = 0; y < 64; ++y) {
      // Each row starts d further down. The 550 steps of 2.7 cover about 1485 bitmap pixels, far
      // more than the picture's 64.
      SPoint position{0, y * sampler.d};
      form(&sampler, &position, int(row.size()), row.data());
    }
    benchmark::DoNotOptimize(row.data());
  }
  // An item is one device pixel, 64 * 550 = 35,200 a round.
  state.SetItemsProcessed(int64_t(state.iterations()) * 64 * int64_t(row.size()));
}

// The scene is fixed, so a single round gives the figures; the counters keep the last round's
// values.
BENCHMARK(BM_StageFillsAgreement)->Iterations(1);
BENCHMARK(BM_AreaAverageForm)->Arg(0)->Arg(1);
BENCHMARK(BM_StageFillsOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageFillsCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageFillsAgg)->Unit(benchmark::kMillisecond);
// The argument is the number of band threads for our renderer alone; cairo and AGG do the same
// work at each value.
BENCHMARK(BM_StageFillsSideBySide)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageOneObjectMoves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
