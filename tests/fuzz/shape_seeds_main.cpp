// Writes the seed corpus of the shape parser fuzz target from the test-movie
// builder. Not part of the build; run it by hand after changing the format:
//   g++ -std=c++20 -I. tests/fuzz/shape_seeds_main.cpp build/release/tools/libvxm_tools.a -o /tmp/seeds
//   /tmp/seeds tests/fuzz/corpus/shape_parser_fuzz
#include <cstdio>
#include <string>

#include "tests/fuzz/seed_files.h"
#include "tools/lib/shape_tags.h"

namespace {

using namespace vxm::tools;

// Tag-code index, ratio, factor byte, then the body without its id and
// bounds (empty bounds rectangles are one byte each).
void Write(const std::string& dir, const std::string& name, int codeIndex, uint8_t factorByte,
           const EncodedTag& tag, size_t skip) {
  Bytes out = {uint8_t(codeIndex), 0x00, 0x80, factorByte};
  out.insert(out.end(), tag.body.begin() + long(skip), tag.body.end());
  vxm::fuzz::WriteSeed(dir, name, out);
}

Bytes Square(const ShapeFormat& format, int fillBits, int lineBits, bool curve) {
  ShapeRecords r(format, fillBits, lineBits);
  r.StyleChange({{{20, 20}}, 1u, {}, lineBits ? std::optional<uint32_t>(1u) : std::nullopt, nullptr, -1});
  r.Line(400, 0).Line(0, 300);
  if (curve) r.Curve(-200, 100, -200, -100);
  else r.Line(-400, 0);
  r.Line(0, -300).EndShape();
  return r.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string dir = argv[1];
  const int codes[6] = {2, 22, 32, 67, 80, 83};
  for (int i = 0; i < 6; ++i) {
    ShapeDef s;
    s.code = uint16_t(codes[i]);
    s.styles.fills.push_back(FillStyle::Solid({255, 0, 0, 128}));
    MatrixRecord m;
    m.hasScale = true;
    m.scaleX = m.scaleY = 1 << 13;
    s.styles.fills.push_back(FillStyle::Gradient(i % 2 ? 0x12 : 0x13, m, {{0, {0, 0, 0, 255}}, {255, {0, 0, 255, 200}}}));
    LineStyle l;
    l.width = 60;
    l.flags = i >= 3 ? 0x28 : 0;
    l.fill = FillStyle::Solid({0, 255, 0, 255});
    s.styles.lines.push_back(l);
    s.records = Square(ShapeFormat::ForCode(s.code), s.styles.FillBits(), s.styles.LineBits(), i % 2);
    const size_t skip = 2 + (i >= 3 ? 2 : 1) + (i == 5 ? 1 : 0);
    Write(dir, "shape" + std::to_string(codes[i]) + ".bin", i, uint8_t(0x1F | (i % 2) << 6), EncodeShape(s),
          skip);
  }
  const int morphs[4] = {46, 68, 81, 84};
  for (int i = 0; i < 4; ++i) {
    MorphDef m;
    m.code = uint16_t(morphs[i]);
    MorphFillStyle f;
    f.startColor = {255, 0, 0, 255};
    f.endColor = {0, 0, 255, 100};
    m.fills.push_back(f);
    MorphLineStyle l;
    l.startWidth = 20;
    l.endWidth = 80;
    m.lines.push_back(l);
    const ShapeFormat format = ShapeFormat::ForCode(m.code);
    m.startEdges = Square(format, 1, 1, false);
    ShapeRecords end(format, 0, 0);
    end.MoveTo(100, 100).Line(200, 0).Line(0, 200).Curve(-100, 50, -100, -50).Line(0, -200).EndShape();
    m.endEdges = end.Finish(true);
    // Morph edge streams carry their own index widths.
    ShapeRecords start(format, 1, 1);
    start.StyleChange({{{20, 20}}, 1u, {}, 1u, nullptr, -1});
    start.Line(400, 0).Line(0, 300).Line(-400, 0).Line(0, -300).EndShape();
    m.startEdges = start.Finish(true);
    const size_t skip = 2 + (i ? 4 : 2) + (i == 3 ? 1 : 0);
    Write(dir, "morph" + std::to_string(morphs[i]) + ".bin", 6 + i, 0x0F, EncodeMorph(m), skip);
  }
  return 0;
}
