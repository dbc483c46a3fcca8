// bench-links: vxm_builtins vxm_tools vxm_notice
// A 2,000-character paragraph of embedded DejaVu Sans at 12 pixels in a
// 550 x 400 stage, drawn with advanced anti-aliasing: each frame rebuilds
// the field's drawing and repaints the stage. "Cached" keeps the glyph
// caches warm (fields and images reused); "uncached" empties both caches
// first, so every glyph's distance field is generated and its images
// rendered again; "composite only" keeps the drawing and repaints. The
// argument is the number of threads the stage's frames are drawn on.
#include <benchmark/benchmark.h>

#include "bench/still_movie_stage.h"
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/player_globals.h"
#include "player/movie/sprite.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/raster_context.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/aa_settings_render.h"
#include "text/fields/edit_text.h"
#include "text/antialias/glyph_run_state.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/text_tags.h"
#include "tools/notice/glyph_outlines.h"

namespace vxm {
namespace {

constexpr int kWidth = 550, kHeight = 400;
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Paragraph() {
  const std::string words =
      "Quick zephyrs blow, vexing daft Jim; the five boxing wizards jump quickly over lazy dogs. "
      "Pack my box with five dozen liquor jugs! How razorback-jumping frogs can level six piqued gymnasts. ";
  std::string text;
  while (text.size() < 2000) text += words;
  text.resize(2000);
  return text;
}

tools::Bytes Scene(tools::OutlineFont& outlines, const std::string& text) {
  const tools::FontWithLayout font = tools::EmbeddedFontOf(text, outlines, "Bench DejaVu");
  tools::MovieBuilder m(8);
  m.FrameRect({0, kWidth * 20, 0, kHeight * 20, -1});
  m.tags().Tag(tools::EncodeBackgroundColor(tools::Rgba{255, 255, 255, 255}));
  m.tags().Tag(tools::EncodeFontWithLayout(font));
  tools::TextField field;
  field.id = 2;
  field.bounds = {0, kWidth * 20 - 200, 0, kHeight * 20 - 200, -1};
  field.flags = kEditEmbedFonts | kEditReadOnly | kEditMultiline | kEditWordWrap;
  field.fontId = 1;
  field.height = 240;  // 12 pixels
  field.initialText = std::optional<std::string>(text);
  m.tags().Tag(tools::EncodeTextField(field));
  m.tags().Tag(tools::EncodeTextRenderSettings(2, tools::Bytes{0x40, 0, 0, 0, 0, 0, 0, 0, 0}));  // advanced
  tools::Placement p;
  p.characterId = 2;
  p.depth = 1;
  p.matrix = tools::MatrixRecord::Translate(100, 100);
  m.tags().Tag(tools::EncodePlacement(p));
  m.tags().FrameEnd();
  return m.Build();
}

struct Stage {
  // Held apart so that the player goes before the process's text settings.
  std::unique_ptr<StillMovieStage> still;
  PlayerCore* player;
  DisplayObject* field;

  explicit Stage(tools::OutlineFont& font)
      : still(std::make_unique<StillMovieStage>(kWidth, kHeight, Scene(font, Paragraph()))),
        player(still->player),
        field(still->movie->displayObject->firstChild) {}
  ~Stage() {
    still.reset();
    ReleaseTextAaSettings(ProcessPlayerGlobals());
  }
  // The field's drawing goes; the next repaint rebuilds it.
  void Redraw() {
    field->FreeRenderData();
    field->Invalidate();
    DisplayList& list = player->displayList();
    list.InvalidateWholeSurface();
    list.RenderDirtyRegions();
    list.ClearScreenRects();
  }
};

void Run(benchmark::State& state, bool flush, bool rebuild) {
  std::unique_ptr<tools::OutlineFont> font = tools::OutlineFont::Open(kFontPath);
  if (font == nullptr) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  Stage stage(*font);
  if (stage.field == nullptr || !IsAdvancedAntiAliasing(stage.field)) {
    state.SkipWithError("the field does not draw with advanced anti-aliasing");
    return;
  }
  AaSettings* settings = GetTextAaSettings(stage.player);
  RasterContext& raster = stage.player->displayList().stage->raster;
  raster.bandThreads = int(state.range(0));
  stage.Redraw();  // warm
  for (auto _ : state) {
    if (flush) settings->FlushCaches();
    if (rebuild) {
      stage.Redraw();
    } else {
      DisplayList& list = stage.player->displayList();
      list.InvalidateWholeSurface();
      list.RenderDirtyRegions();
      list.ClearScreenRects();
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  int32_t spans = 0;
  for (FillRecord* f = stage.field->renderRecords; f != nullptr; f = f->chain) {
    if (f->kind == kFillGlyphSingle || f->kind == kFillGlyphChannels)
      spans += static_cast<GlyphRunState*>(static_cast<GlyphRowState*>(f->kindData))->spanCount();
  }
  state.counters["spans"] = spans;
  state.counters["bands"] = raster.lastPassBands;
}

void BM_ParagraphAdvancedCached(benchmark::State& state) { Run(state, false, true); }
void BM_ParagraphAdvancedUncached(benchmark::State& state) { Run(state, true, true); }
void BM_ParagraphAdvancedCompositeOnly(benchmark::State& state) { Run(state, false, false); }
BENCHMARK(BM_ParagraphAdvancedCached)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphAdvancedUncached)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphAdvancedCompositeOnly)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
