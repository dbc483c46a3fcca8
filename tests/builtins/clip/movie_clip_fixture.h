// A library player whose level 0 holds a small movie of clips for the
// MovieClip and drawing natives: an exported sprite "box" placed as "mc",
// a timeline shape, a three-frame clip "frames" and a ring-shaped clip
// "ring". Natives are called with a clip as their this value, optionally as
// if a script of a given version ran.
#pragma once

#include <cmath>
#include <initializer_list>

#include "builtins/language/native_dispatchers.h"
#include "player/script_clips/target_paths.h"
#include "tests/builtins/language/native_call_helper.h"
#include "tests/builtins/language/natives_fixture.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_object.h"
#include "player/timeline/timeline_thread.h"
#include "player/display/display_list.h"
#include "player/display/render_state.h"
#include "render/display/display_surface.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/raster_context.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/shape_tags.h"

namespace vxm::test {

class MovieClipTest : public NativesTest {
 protected:
  static constexpr uint16_t kRectId = 1, kBoxId = 2, kRingShapeId = 3, kFramesId = 4, kRingId = 5;
  static constexpr int kSurfaceSize = 64;
  static constexpr int kFactor = 4;

  void TearDown() override {
    NativesTest::TearDown();
    delete pixels_;
  }

  // A rectangle of 400 x 200 twips at the origin with a 40-twip outline
  // (bounds grow by half of it; the edge bounds do not).
  static tools::EncodedTag RectShape(uint16_t id, tools::Rgba color) {
    tools::ShapeDef def;
    def.code = 83;
    def.id = id;
    def.bounds = {-20, 420, -20, 220, -1};
    def.edgeBounds = {0, 400, 0, 200, -1};
    def.flags = 1;
    def.styles.fills.push_back(tools::FillStyle::Solid(color));
    tools::LineStyle line;
    line.width = 40;
    line.color = color;
    def.styles.lines.push_back(line);
    tools::ShapeRecords r(tools::ShapeFormat::ForCode(83), def.styles.FillBits(), def.styles.LineBits());
    r.StyleChange(tools::ShapeRecords::Change{{{0, 0}}, 1u, {}, 1u, nullptr, -1});
    r.Line(400, 0).Line(0, 200).Line(-400, 0).Line(0, -200);
    r.EndShape();
    def.records = r.Finish();
    return tools::EncodeShape(def);
  }
  // A 400-twip square with a 200-twip hole in the middle.
  static tools::EncodedTag RingShape(uint16_t id) {
    tools::ShapeDef def;
    def.code = 32;
    def.id = id;
    def.bounds = {0, 400, 0, 400, -1};
    def.styles.fills.push_back(tools::FillStyle::Solid({0, 0, 0, 255}));
    tools::ShapeRecords r(tools::ShapeFormat::ForCode(32), def.styles.FillBits(), def.styles.LineBits());
    r.StyleChange(tools::ShapeRecords::Change{{{0, 0}}, 1u, {}, {}, nullptr, -1});
    r.Line(400, 0).Line(0, 400).Line(-400, 0).Line(0, -400);
    r.StyleChange(tools::ShapeRecords::Change{{{100, 100}}, {}, {}, {}, nullptr, -1});
    r.Line(200, 0).Line(0, 200).Line(-200, 0).Line(0, -200);
    r.EndShape();
    def.records = r.Finish();
    return tools::EncodeShape(def);
  }
  static tools::Placement Place(uint16_t id, uint16_t depth, const char* name, int32_t x, int32_t y) {
    tools::Placement p;
    p.characterId = id;
    p.depth = depth;
    if (name != nullptr) p.name = name;
    p.matrix = tools::MatrixRecord::Translate(x, y);
    return p;
  }

  // A new player whose level 0 is the clip movie of that version.
  void Load(int version) {
    RestartPlayer();
    tools::MovieBuilder movie(version);
    tools::TagStream& t = movie.tags();
    t.Tag(RectShape(kRectId, {255, 0, 0, 255}));
    tools::TagStream box;
    box.Tag(tools::EncodePlacement(Place(kRectId, 1, nullptr, 0, 0))).FrameEnd();
    t.Tag(tools::EncodeSprite(kBoxId, box));
    t.Tag(tools::EncodeExports({{kBoxId, "box"}}));
    t.Tag(RingShape(kRingShapeId));
    tools::TagStream frames;
    frames.Tag(tools::EncodeFrameLabel("one")).FrameEnd();
    frames.FrameEnd();
    frames.Tag(tools::EncodeFrameLabel("end")).FrameEnd();
    t.Tag(tools::EncodeSprite(kFramesId, frames));
    tools::TagStream ring;
    ring.Tag(tools::EncodePlacement(Place(kRingShapeId, 1, nullptr, 0, 0))).FrameEnd();
    t.Tag(tools::EncodeSprite(kRingId, ring));
    t.Tag(tools::EncodePlacement(Place(kBoxId, 1, "mc", 1000, 0)));
    t.Tag(tools::EncodePlacement(Place(kRectId, 3, nullptr, 0, 0)));
    t.Tag(tools::EncodePlacement(Place(kFramesId, 5, "frames", 0, 0)));
    t.Tag(tools::EncodePlacement(Place(kRingId, 7, "ring", 0, 2000)));
    t.FrameEnd().FrameEnd();
    bytes_ = movie.Build();
    ASSERT_TRUE(p().PlayRootMovieBytes(bytes_.data(), bytes_.size()));
    p().currentContext = &root()->security;
    Global();
  }
  // A stage surface of kSurfaceSize pixels drawn with kFactor raster units
  // per pixel, one pixel per stage pixel.
  void AttachSurface() {
    pixels_ = new PixelSurface(kSurfaceSize, kSurfaceSize, kFormat32Alpha);
    DisplayList& list = p().displayList();
    list.stage->raster.BeginFrame(pixels_, nullptr, kFactor);
    list.SetSurface(pixels_);
    SMatrix::SetFromDoubles(&list.stageMatrix, kFactor / 20.0, 0, 0, kFactor / 20.0, 0, 0);
  }
  // Draws the whole tree over white.
  void Draw() {
    DisplayList& list = p().displayList();
    RasterContext& raster = list.stage->raster;
    RenderState stage;
    stage.matrix = list.stageMatrix;
    list.root->UpdateTree(stage, 0);
    list.needsUpdate = false;
    list.stage->ClearDirty();
    for (int y = 0; y < kSurfaceSize; ++y)
      for (int x = 0; x < kSurfaceSize; ++x) Row(y)[x] = 0xFFFFFFFF;
    raster.BeginFrame(pixels_, nullptr, kFactor);
    raster.ResetBuckets();
    raster.backgroundFromTarget = 1;
    list.root->Render(&raster, stage, nullptr, true, nullptr);
    raster.PaintBands();
    raster.ResetBuckets();
  }
  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(pixels_->bits + size_t(y) * pixels_->rowBytes); }
  uint32_t Pixel(int x, int y) const { return Row(y)[x]; }

  TimelineThread* Clip(const char* path) { return FindClipByPath(p(), nullptr, path); }
  DisplayObject* Object(const char* path) {
    TimelineThread* t = Clip(path);
    return t != nullptr ? t->displayObject : nullptr;
  }
  ScriptValue Ref(TimelineThread* clip) {
    ScriptValue v = ScriptValue::Undefined();
    if (clip != nullptr) v.SetObject(p(), clip->scriptObject);
    return Keep(v);
  }
  ScriptValue Ref(const char* path) { return Ref(Clip(path)); }
  // The clip a result refers to, or null.
  TimelineThread* ClipOfResult(ScriptValue v) {
    return static_cast<TimelineThread*>(v.GetDisplayObject(p()));
  }

  NativeResult Mc(int index, std::initializer_list<ScriptValue> args, ScriptValue self) {
    return Held(CallNative(p(), MovieClipNatives, index, args, self));
  }
  NativeResult Draw(int index, std::initializer_list<ScriptValue> args, ScriptValue self) {
    return Held(CallNative(p(), MovieClipDrawingNatives, index, args, self));
  }

  // Runs f while a script of that movie version runs (0: none; below 5 with
  // the old rules).
  template <typename F>
  void AsScript(int version, F f) {
    if (version == 0) {
      f();
      return;
    }
    auto* context = new (p().collector()) ScriptContext(&p());
    ASSERT_NE(context, nullptr);
    context->version = static_cast<uint8_t>(version);
    context->oldRules = version < 5 ? 1 : 0;
    p().displayList().PushScriptContext(context);
    ++p().scriptNesting;
    f();
    --p().scriptNesting;
    p().displayList().PopScriptContext();
  }

  // A number property of an object value (NaN when missing).
  double NumberMember(ScriptValue object, const char* name) {
    ScriptObject* o = object.LookThrough().IsObject() ? object.LookThrough().Object() : nullptr;
    PropEntry* e = o != nullptr ? o->GetPropertyByName(p(), name) : nullptr;
    return e != nullptr ? ValueToNumber(p(), e->value) : NAN;
  }

  tools::Bytes bytes_;
  PixelSurface* pixels_ = nullptr;

 private:
  NativeResult Held(NativeResult r) {
    Keep(r.result);
    return r;
  }
};

}  // namespace vxm::test
