// A large stage of text fields drawn with advanced anti-aliasing (a wrapped
// paragraph under a translucent box, large and small lines, a rotated field,
// colour-transformed ones) and a device-font field, whose frame scripts
// scroll the paragraph, move two fields and recolour a line: the
// headless runner's picture is the same in bands on several threads as in
// one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "player/display/display_list.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/raster_context.h"
#include "tests/player/timeline/timeline_fixture.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/text/stage_grey_levels.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

namespace vxm::tools {
namespace {

// Two checks that splitting a raster pass into bands leaves the pixels of drawn text unchanged.
// The first builds a three-frame movie in memory, runs it through the headless runner with
// VXM_RASTER_THREADS set to 1, 3 and 8, and compares whole pictures after one, two and three
// frames. The second loads a stage into a display list, sets the thread count on its raster state
// directly, and also reads back how many bands the last pass used. Both need DejaVu Sans to be
// found, since the embedded glyphs come from its outlines.
constexpr int kWidth = 640, kHeight = 480;

const char kParagraph[] =
    "Banded rendering splits the stage into rows of pixels drawn on several threads at once. "
    "Every glyph keeps its place, its colour and its coverage, whichever band draws it, and the "
    "lines of this paragraph wrap inside the field, scroll by script and pass under a box. "
    "More lines follow than the field shows at once, so that scrolling by two lines brings new "
    "words into view at the bottom while the first ones leave at the top of the field.";

// One row of the table in BandedTextMovie. Position and size are multiplied by 20 when the tags
// are written, while textHeight goes into its tag unchanged, so 260 gives 13-pixel text. The font
// has a default so that only the device-font row has to name one.
struct FieldSpec {
  uint16_t id;
  const char* name;
  int x, y, width, height;  // pixels
  uint16_t textHeight;      // twips
  Rgba colour;
  uint16_t flags;
  const char* text;
  uint16_t fontId = 1;
};

Placement At(uint16_t id, uint16_t depth, int x, int y, const char* name = nullptr, double degrees = 0) {
  Placement p;
  p.characterId = id;
  p.depth = depth;
  MatrixRecord m = MatrixRecord::Translate(x * 20, y * 20);
  if (degrees != 0) {
    const double a = degrees * M_PI / 180;
    m.hasScale = m.hasRotate = true;
    m.scaleX = m.scaleY = int32_t(std::cos(a) * 65536);
    m.rotateSkew0 = int32_t(std::sin(a) * 65536);
    m.rotateSkew1 = -m.rotateSkew0;
  }
  p.matrix = m;
  if (name) p.name = std::string(name);
  return p;
}

struct Assignment {
  const char* object;
  const char* property;
  int32_t value;
};

// A frame script: object.property = value for each.
Bytes Script(const std::vector<Assignment>& assignments) {
  // The object's name is replaced on the stack by the object, then the property name and the value
  // are pushed above it, and the write consumes all three. The member write relies on that order,
  // with the value on top.
  ActionAssembler a;
  for (const Assignment& s : assignments) {
    a.Push(PushItem::String(s.object)).Op("OpReadVariable");
    a.Push({PushItem::String(s.property), PushItem::Integer(s.value)}).Op("OpWriteMember");
  }
  return a.End().Finish();
}

Bytes BandedTextMovie(OutlineFont& outlines) {
  constexpr uint16_t kEmbedded = 0x0100, kReadOnly = 0x0008, kMultiline = 0x0020, kWordWrap = 0x0040;
  const std::vector<FieldSpec> fields = {
      {2, "para", 20, 12, 600, 66, 260, {20, 20, 40, 255}, kEmbedded | kReadOnly | kMultiline | kWordWrap, kParagraph},
      {3, "big", 24, 180, 600, 60, 720, {200, 30, 30, 200}, kEmbedded | kReadOnly, "Bands 1234 Wavy"},
      {4, "small", 30, 250, 300, 20, 180, {0, 0, 0, 255}, kEmbedded | kReadOnly, "small print at nine pixels, as in a footnote"},
      {5, "spin", 380, 260, 260, 40, 400, {0, 90, 0, 255}, kEmbedded | kReadOnly, "Turned text 42"},
      {6, "tinted", 30, 300, 560, 40, 480, {0, 0, 0, 255}, kEmbedded | kReadOnly, "Colour transformed line"},
      {7, "device", 30, 400, 560, 40, 400, {10, 10, 120, 255}, kReadOnly, "A device font line", 20},
  };
  std::string all;
  for (const FieldSpec& f : fields) all += f.text;
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, kWidth * 20, 0, kHeight * 20, -1});
  b.tags().Tag(EncodeBackgroundColor(Rgba{250, 248, 240, 255}));
  b.tags().Tag(EncodeFontWithLayout(EmbeddedFont(all, outlines)));
  FontWithLayout device;
  device.id = 20;
  device.name = "_sans";
  b.tags().Tag(EncodeFontWithLayout(device));
  // A translucent box over the paragraph's middle.
  ShapeDef box;
  box.code = 32;
  box.id = 10;
  box.bounds = {0, 4000, 0, 1400, -1};
  box.styles.fills.push_back(FillStyle::Solid(Rgba{60, 140, 220, 110}));
  ShapeRecords r(ShapeFormat::ForCode(32), box.styles.FillBits(), box.styles.LineBits());
  r.StyleChange(ShapeRecords::Change{{{0, 0}}, 1u, {}, {}, nullptr, -1});
  // The outline returns to its starting point, 200 by 70 pixels in twips, so the fill is closed.
  // Placed at (200, 40) it covers y 40 to 110 and overlaps the paragraph, which spans y 12 to 78.
  r.Line(4000, 0).Line(0, 1400).Line(-4000, 0).Line(0, -1400);
  r.EndShape();
  box.records = r.Finish();
  b.tags().Tag(EncodeShape(box));
  uint16_t depth = 1;
  for (const FieldSpec& f : fields) {
    TextField field;
    field.id = f.id;
    field.bounds = {0, f.width * 20, 0, f.height * 20, -1};
    field.flags = f.flags;
    field.fontId = f.fontId;
    field.height = f.textHeight;
    field.color = f.colour;
    field.initialText = std::string(f.text);
    b.tags().Tag(EncodeTextField(field));
    if (f.flags & kEmbedded) b.tags().Tag(EncodeTextRenderSettings(f.id, Bytes{0x40, 0, 0, 0, 0, 0, 0, 0, 0}));
    Placement p = At(f.id, depth++, f.x, f.y, f.name, f.id == 5 ? 20 : 0);
    if (f.id == 6 || f.id == 3) {
      ColorTransformRecord c;
      c.hasMultipliers = c.hasAdditions = true;
      // Multipliers count 256 as one. The tinted line starts as black, which no multiplier
      // changes, so it shows the additions (60, 0, 20) at 180/256 of its opacity; the big line's
      // red of 200 becomes 200 x 200 / 256 + 60 = 216.
      c.multipliers[0] = 200, c.multipliers[1] = 120, c.multipliers[2] = 256, c.multipliers[3] = f.id == 6 ? 180 : 256;
      c.additions[0] = 60, c.additions[1] = 0, c.additions[2] = 20, c.additions[3] = 0;
      p.colorTransform = c;
    }
    b.tags().Tag(EncodePlacement(p));
  }
  // The loop used depths 1 to 6, so the box gets 7 and lies in front of the paragraph, where its
  // translucent fill has to blend with the glyphs already drawn.
  b.tags().Tag(EncodePlacement(At(10, depth++, 200, 40)));
  b.tags().FrameEnd();
  // Frame 2 starts the paragraph at its third line, drops the big line from y 180 to 200 and
  // shifts the turned one left from x 380 to 360. Frame 3 changes only a text colour, so the
  // earlier changes still show in it.
  b.tags().Tag(EncodeFrameActions(Script({{"para", "scroll", 3}, {"big", "_y", 200}, {"spin", "_x", 360}})));
  b.tags().FrameEnd();
  b.tags().Tag(EncodeFrameActions(Script({{"tinted", "textColor", 0xCC3399}})));
  b.tags().FrameEnd();
  return b.Build();
}

TEST(BandedTextMovie, BandsShowThePictureOfOnePass) {
  std::unique_ptr<OutlineFont> outlines = OutlineFont::Open(FontFile("DejaVu Sans"));
  ASSERT_NE(outlines, nullptr);
  const Bytes movie = BandedTextMovie(*outlines);
  // Each frame's picture, on one thread and on several.
  for (int frames = 1; frames <= 3; ++frames) {
    std::vector<uint32_t> one;
    {
      test::EnvironmentScope scope("VXM_RASTER_THREADS", "1");
      ASSERT_TRUE(RunToPixels(movie, "banded_text_1", kWidth, kHeight, frames, &one));
    }
    // Ink in the paragraph, the small line, the tinted line and the device line.
    for (int row : {20, 256, 315, 415}) {
      int dark = 0;
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t p = one[size_t(row) * kWidth + x];
        dark += std::min({p & 255, p >> 8 & 255, p >> 16 & 255}) < 160;
      }
      EXPECT_GT(dark, 0) << "row " << row << " frame " << frames;
    }
    for (const char* threads : {"3", "8"}) {
      std::vector<uint32_t> banded;
      test::EnvironmentScope scope("VXM_RASTER_THREADS", threads);
      ASSERT_TRUE(RunToPixels(movie, std::string("banded_text_") + threads, kWidth, kHeight, frames, &banded));
      for (int y = 0; y < kHeight; ++y)
        ASSERT_EQ(0, std::memcmp(&one[size_t(y) * kWidth], &banded[size_t(y) * kWidth], 4 * size_t(kWidth)))
            << "row " << y << " frame " << frames << " threads " << threads;
    }
  }
}

}  // namespace
}  // namespace vxm::tools

namespace vxm::test {
namespace {

// A stage of embedded text drawn through the display list on one thread and
// on eight: the same pixels, and bands only where they can start between
// rows of glyphs often enough.
class BandedTextStage : public TimelineTest {
 protected:
  static constexpr int kWidth = 560, kHeight = 400;

  // Lines of text in fields of their own, gap pixels apart, or (gap 0) one
  // wrapped paragraph set at its font's own line spacing.
  tools::Bytes Movie(tools::OutlineFont& outlines, int gap) {
    const std::string line = "Rows of glyphs in bands: 0123456789 quick brown foxes";
    tools::MovieBuilder b(8);
    b.FrameRect(tools::RectRecord{0, kWidth * 20, 0, kHeight * 20, -1});
    b.tags().Tag(tools::EncodeBackgroundColor(tools::Rgba{255, 255, 255, 255}));
    b.tags().Tag(tools::EncodeFontWithLayout(tools::EmbeddedFont(line, outlines)));
    // Gap 12 gives 400 / 26 = 15 fields and gap 30 gives 400 / 44 = 9, each in a slot of 14 + gap
    // pixels for 12-pixel text.
    const int fields = gap == 0 ? 1 : kHeight / (14 + gap);
    for (int i = 0; i < fields; ++i) {
      tools::TextField field;
      field.id = uint16_t(2 + i);
      field.bounds = {0, (kWidth - 20) * 20, 0, (gap == 0 ? kHeight - 20 : 14 + gap) * 20, -1};
      field.flags = 0x0100 | 0x0008 | (gap == 0 ? 0x0020 | 0x0040 : 0);  // embedded, read-only, wrapped
      field.fontId = 1;
      field.height = 240;  // 12 pixels
      std::string text = line;
      for (int k = 0; gap == 0 && k < 40; ++k) text += " " + line;
      field.initialText = text;
      b.tags().Tag(tools::EncodeTextField(field));
      b.tags().Tag(tools::EncodeTextRenderSettings(field.id, tools::Bytes{0x40, 0, 0, 0, 0, 0, 0, 0, 0}));
      tools::Placement p;
      p.characterId = field.id;
      p.depth = uint16_t(1 + i);
      p.matrix = tools::MatrixRecord::Translate(200, 200 + i * (14 + gap) * 20);
      b.tags().Tag(tools::EncodePlacement(p));
    }
    b.tags().FrameEnd();
    return b.Build();
  }
  // The stage drawn whole on the threads; the bands of the pass.
  int Draw(int threads, std::vector<uint8_t>* pixels) {
    PixelSurface surface(kWidth, kHeight, kFormat32);
    DisplayList& stage = list();
    stage.SetSurface(&surface);
    stage.SetStageView({0, kWidth * 20, 0, kHeight * 20}, {0, kWidth, 0, kHeight}, 2, 0);
    stage.stage->raster.bandThreads = threads;
    // Each call brings a new surface, so everything is marked dirty; the render then covers the
    // whole stage instead of only what changed since the previous call.
    stage.InvalidateWholeSurface();
    stage.RenderDirtyRegions();
    stage.ClearScreenRects();
    pixels->assign(surface.bits, surface.bits + size_t(surface.rowBytes) * kHeight);
    const int bands = stage.stage->raster.lastPassBands;
    // The surface is a local of this call, so the stage lets go of it before it is destroyed; its
    // bytes have been copied out above.
    stage.SetSurface(nullptr);
    return bands;
  }
};

struct StageCase {
  int gap;  // pixels between the lines' fields; 0: one paragraph
  bool banded;
};

class BandedTextStages : public BandedTextStage, public ::testing::WithParamInterface<StageCase> {};

TEST_P(BandedTextStages, BandsStartBetweenRowsOfGlyphsOrNotAtAll) {
  std::unique_ptr<tools::OutlineFont> outlines = tools::OutlineFont::Open(tools::FontFile("DejaVu Sans"));
  ASSERT_NE(outlines, nullptr);
  Start(Movie(*outlines, GetParam().gap));
  std::vector<uint8_t> one, eight;
  // One loaded stage is drawn twice, so a difference can only come from the thread count. At eight
  // threads the paragraph must still report no more than one band, while the spaced lines must
  // report more.
  EXPECT_EQ(Draw(1, &one), 1);
  const int bands = Draw(8, &eight);
  EXPECT_EQ(bands > 1, GetParam().banded) << bands << " bands";
  EXPECT_EQ(one, eight);
  EXPECT_NE(std::count(one.begin(), one.end(), 0xFF), std::ptrdiff_t(one.size()));  // text was drawn
}

INSTANTIATE_TEST_SUITE_P(Gaps, BandedTextStages,
                         ::testing::Values(StageCase{0, false}, StageCase{12, true}, StageCase{30, true}));

}  // namespace
}  // namespace vxm::test
