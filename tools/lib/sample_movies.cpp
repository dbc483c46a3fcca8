/*
 * Builds seven small movies in memory with six functions, each of which fills a MovieBuilder with
 * encoded tags and returns the finished bytes. The functions share only a constant stop script and
 * a few helpers, so one can change without the others. Within a movie, ids tie the tags together,
 * so changing one means changing the tags that refer to it. Shape records come from one helper,
 * and the script movie is assembled through two others that keep to the stack order of the
 * opcodes.
 */
#include "tools/lib/sample_movies.h"

#include <functional>
#include <string>
#include <vector>

#include "tools/lib/action_assembler.h"
#include "tools/lib/button_tags.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"
#include "tools/lib/text_tags.h"

namespace vxm::tools {
namespace {

const Bytes kStop = {0x07, 0x00};  // stop, end of actions

Bytes SquareRecords(const ShapeFormat& format, int fillBits, int lineBits, bool withWidths) {
  ShapeRecords r(format, fillBits, lineBits);
  ShapeRecords::Change start;
  start.moveTo = {{0, 0}};
  start.fill1 = 1u;
  if (lineBits > 0) start.line = 1u;
  r.StyleChange(start).Line(400, 0).Curve(100, 100, -100, 100).Line(-400, 0).Line(0, -200).EndShape();
  return r.Finish(withWidths);
}

// Shapes of every code and both morph generations.
Bytes Shapes() {
  MovieBuilder m(8);
  // Shared by both loops: the six shapes get ids 1 to 6 and the four morphs 7 to 10. The scale
  // grid and the placement at the end use id 1, the first shape.
  uint16_t id = 1;
  for (uint16_t code : {2, 22, 32, 67, 80, 83}) {
    ShapeDef s;
    s.code = code;
    s.id = id++;
    s.bounds = {-10, 410, -10, 210, -1};
    s.edgeBounds = {0, 400, 0, 200, -1};
    s.flags = 1;
    ShapeFormat format = ShapeFormat::ForCode(code);
    // 0x4000 is 0.25 in 16.16, and (200, 100) is the middle of the 400 x 200 edge box.
    MatrixRecord gradient = MatrixRecord::ScaleTranslate(0x4000, 0x4000, 200, 100);
    // Three kinds of fill, though the records select only the first. The bitmap scale 20 << 16 is
    // 20.0 in 16.16, or 20 twips to a bitmap pixel.
    s.styles.fills = {FillStyle::Solid({10, 20, 30, 128}),
                      FillStyle::Gradient(0x10, gradient, {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}}),
                      FillStyle::Bitmap(100, MatrixRecord::ScaleTranslate(20 << 16, 20 << 16, 0, 0))};
    LineStyle line;
    line.width = 40;
    line.color = {0, 0, 0, 255};
    // Flags, miter limit and a fill of its own are set only for formats with a line version above
    // 0; the others get width and colour alone.
    if (format.lineVersion > 0) {
      line.flags = 0x20 | 0x08;  // miter join, fill
      line.miterLimit = 0x200;
      line.fill = FillStyle::Gradient(0x13, {}, {{0, {1, 2, 3, 4}}});
      line.fill.focal = -0x80;
    }
    s.styles.lines = {line};
    // The records need the index widths of the finished style lists, so fills and lines have to be
    // set before this call.
    s.records = SquareRecords(format, s.styles.FillBits(), s.styles.LineBits(), false);
    m.tags().Tag(EncodeShape(s));
  }
  for (uint16_t code : {46, 68, 81, 84}) {
    MorphDef d;
    d.code = code;
    d.id = id++;
    d.startBounds = {0, 400, 0, 200, -1};
    d.endBounds = {0, 800, 0, 400, -1};
    MorphFillStyle solid;
    solid.startColor = {255, 0, 0, 255};
    solid.endColor = {0, 255, 0, 128};
    MorphFillStyle grad;
    grad.type = 0x12;
    // A single stop that moves: position 0 with its start colour, position 10 with its end colour.
    grad.stops = {{0, {1, 1, 1, 255}, 10, {2, 2, 2, 255}}};
    d.fills = {solid, grad};
    MorphLineStyle line;
    // The comma puts both assignments under the if: code 46 keeps the default line style, the
    // other codes get the fill flag and the fill together.
    if (code != 46) line.flags = 0x08, line.fill = solid;
    d.lines = {line};
    ShapeFormat format = ShapeFormat::ForCode(code);
    // Two fills need indices 0 to 2, hence two bits, and one line needs 0 to 1, hence one bit. The
    // end edges pass zero widths, so no line style is selected there.
    d.startEdges = SquareRecords(format, 2, 1, true);
    d.endEdges = SquareRecords(format, 0, 0, true);
    m.tags().Tag(EncodeMorph(d));
  }
  m.tags().Tag(EncodeScaleGrid(1, {50, 350, 50, 150, -1}));
  m.tags().Tag(EncodePlace(1, 1, MatrixRecord::Translate(100, 100)));
  m.tags().FrameEnd();
  return m.Build();
}

// Buttons of both forms with sounds and colours, placements of every form.
Bytes ButtonsAndPlacements() {
  MovieBuilder m(6);
  ShapeDef shape;
  shape.id = 1;
  shape.bounds = {0, 400, 0, 200, -1};
  shape.styles.fills = {FillStyle::Solid({200, 0, 0, 255})};
  // The shape keeps its default code, so the format of code 2 used here has to agree with that
  // default.
  shape.records = SquareRecords(ShapeFormat::ForCode(2), 1, 0, false);
  m.tags().Tag(EncodeShape(shape));
  m.tags().Tag(EncodeSound({9, 0x3E, 4, 0, {1, 2, 3, 4, 5, 6, 7, 8}}));

  ButtonDef first;
  first.id = 2;
  first.secondForm = false;
  first.records = {{0x0F, 1, 1, MatrixRecord::Translate(5, 5), {}, {}, {}}};
  first.actions = kStop;
  m.tags().Tag(EncodeButton(first));
  ColorTransformRecord tint;
  tint.hasMultipliers = true;
  // 128 in 8.8 is 0.5: red is halved, while the other channels stay at 256, or 1.0.
  tint.multipliers[0] = 128;
  // One transform, for the one record of button 2.
  m.tags().Tag(EncodeButtonColor(2, {tint}));

  ButtonDef second;
  second.id = 3;
  second.menuFlags = 1;
  // The flags 0x01 and 0x0E do not overlap and together make the 0x0F that the first button gives
  // to a single record.
  second.records = {{0x01, 1, 1, {}, tint, {}, {}}, {0x0E, 1, 2, MatrixRecord::Translate(-5, 0), {}, Bytes{0}, 3}};
  // 13 << 9 is 0x1A00, so the second condition word is 0x1A01: the 13 sits above the nine low
  // bits.
  second.condActions = {{0x0008, kStop}, {(13 << 9) | 0x0001, kStop}};
  m.tags().Tag(EncodeButton(second));
  SoundInfoRecord info;
  info.loops = 2;
  // Between positions 0 and 44100 the left level drops from 0x8000 to 0 while the right one stays,
  // so swapped channels would show.
  info.envelope = std::vector<EnvelopePoint>{{0, 0x8000, 0x8000}, {44100, 0, 0x8000}};
  m.tags().Tag(EncodeButtonSound(3, {{{9, {}}, {0, {}}, {9, info}, {0, {}}}}));

  m.tags().Tag(EncodePlace(2, 1, {}, tint));
  Placement p;
  p.depth = 2;
  p.characterId = 3;
  p.matrix = MatrixRecord::ScaleTranslate(0x20000, 0x20000, 300, 300);
  ColorTransformRecord both;
  both.hasMultipliers = both.hasAdditions = true;
  // The multipliers stay at 1.0, so the sole change is -20 on alpha, a negative value that needs
  // room for a sign bit in its field.
  both.additions[3] = -20;
  p.colorTransform = both;
  p.ratio = 7;
  p.name = "button";
  p.clipDepth = 5;
  m.tags().Tag(EncodePlacement(p));
  m.tags().FrameEnd();

  // The sprite has a timeline of its own: its first frame shows shape 1 at depth 1, its second has
  // removed it. The stream must be complete before EncodeSprite takes it.
  TagStream inner;
  inner.Tag(EncodePlace(1, 1, {})).FrameEnd().Tag(EncodeRemove2(1)).FrameEnd();
  m.tags().Tag(EncodeSprite(4, inner));
  Placement clip;
  clip.code = 70;
  clip.depth = 3;
  clip.characterId = 4;
  clip.name = "clip";
  // Bytes{0} is a list holding one zero byte, not an empty list.
  clip.filterList = Bytes{0};
  clip.blendMode = 2;
  clip.bitmapCache = 1;
  clip.extraFlags = 0x0800;
  ClipActionData actions;
  actions.records = {{0x1 | 0x2, 0, kStop}, {0x20000 | 0x400, 13, kStop}};
  clip.clipActions = actions;
  m.tags().Tag(EncodePlacement(clip));
  Placement move;
  // No character id is given: this gives a new matrix to what already stands at depth 3, the clip
  // placed just before.
  move.move = true;
  move.depth = 3;
  move.matrix = MatrixRecord::Translate(1, 1);
  m.tags().Tag(EncodePlacement(move));
  m.tags().Tag(EncodeTabIndex(3, 1)).Tag(EncodeRemove(1, 1)).FrameEnd();
  return m.Build();
}

// Fonts of the three kinds, font information, zones, static text and fields.
Bytes Text() {
  MovieBuilder m(8);
  // One outline serves the glyphs of all three fonts, finished once with its bit widths in front.
  ShapeRecords glyph(ShapeFormat::ForCode(2), 1, 0);
  glyph.StyleChange({{{0, 0}}, 1u, std::nullopt, std::nullopt, nullptr, -1}).Line(500, 0).Line(0, 500).EndShape();
  Bytes shape = glyph.Finish(true);
  m.tags().Tag(EncodeFont(1, {{shape, 'a', 0, {}}, {shape, 'b', 0, {}}}));
  // Codes in glyph order, matching font 1: glyph 0 is 'a' and glyph 1 is 'b'.
  m.tags().Tag(EncodeFontInfo({13, 1, "Sans", 0x06, 0, {'a', 'b'}}));
  FontWithLayout f2;
  f2.code = 48;
  f2.id = 2;
  f2.flags = 0x80 | 0x04 | 0x01;
  f2.language = 1;
  f2.name = "Serif";
  // 0x263A does not fit in one byte, so this glyph can be stored only with two-byte character
  // codes.
  f2.glyphs = {{shape, 'x', 600, {0, 500, -500, 0, -1}}, {shape, 0x263A, 700, {0, 500, -500, 0, -1}}};
  f2.ascent = 800;
  f2.descent = 200;
  f2.kerning = {{'x', 0x263A, -30}};
  m.tags().Tag(EncodeFontWithLayout(f2));
  // The copy keeps the glyphs, metrics and kerning of font 2, so the two tags differ only in code,
  // id and flags.
  FontWithLayout f3 = f2;
  f3.code = 75;
  f3.id = 3;
  f3.flags = 0x80 | 0x08 | 0x04 | 0x20;
  m.tags().Tag(EncodeFontWithLayout(f3));
  m.tags().Tag(EncodeFontInfo({62, 2, "Serif", 0x01, 2, {'x', 0x263A}}));
  // Two entries, one for each glyph of font 3: the first with two zones, the second with one.
  m.tags().Tag(EncodeFontZones(3, 1, {{{0x3C003C00, 0x00003C00}, 3}, {{0x12341234}, 1}}));
  m.tags().Tag(EncodeTextRenderSettings(3, {0x48, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  for (uint16_t code : {11, 33}) {
    StaticText t;
    t.code = code;
    t.id = code == 11 ? 4 : 5;
    t.bounds = {0, 2000, -240, 60, -1};
    TextRecord first;
    first.fontId = 1;
    first.color = Rgba{0, 0, 0, 200};
    first.xOffset = 20;
    first.yOffset = -5;
    first.glyphs = {{0, 240}, {1, 260}};
    TextRecord second;
    // This record sets glyphs only, leaving font, colour and offsets unset, and its advance of -10
    // moves backwards.
    second.glyphs = {{1, -10}};
    t.records = {first, second};
    m.tags().Tag(EncodeStaticText(t));
  }
  TextField field;
  field.id = 6;
  field.bounds = {0, 2000, 0, 400, -1};
  field.flags = 0x0100 | 0x0008;
  field.fontId = 2;
  field.color = Rgba{1, 2, 3, 255};
  field.maxLength = 20;
  field.layout = TextField::Layout{2, 40, 40, -20, 10};
  field.variableName = "name";
  field.initialText = "hello";
  m.tags().Tag(EncodeTextField(field));
  TextField device;
  device.id = 7;
  device.variableName = "";
  m.tags().Tag(EncodeTextField(device));
  m.tags().Tag(EncodePlace(6, 1, {})).FrameEnd();
  return m.Build();
}

// Bitmaps, sounds, stream sound and video.
Bytes Media(bool compressed) {
  MovieBuilder m(8);
  // The start and end markers of a JPEG with nothing between them: bytes for the tag writers to
  // carry, not a picture that can be decoded.
  const Bytes jpegish = {0xFF, 0xD8, 0xFF, 0xD9};
  m.tags().Tag(EncodeJpegTables({0xFF, 0xD8, 0xFF, 0xD9}));
  m.tags().Tag(EncodeJpegBitmap(6, 1, jpegish));
  m.tags().Tag(EncodeJpegBitmap(21, 2, jpegish));
  m.tags().Tag(EncodeJpegBitmapWithAlpha(3, jpegish, {0, 128, 255, 64}));
  LosslessBitmap palette;
  palette.id = 4;
  palette.format = 3;
  palette.width = 3;
  palette.height = 2;
  palette.palette = {{255, 0, 0, 255}, {0, 255, 0, 255}};
  // Rows are padded to four bytes: the indices 0, 1, 0 and a pad byte, then 1, 0, 1 and a pad
  // byte.
  palette.rows = {0, 1, 0, 0, 1, 0, 1, 0};
  m.tags().Tag(EncodeLosslessBitmap(palette));
  LosslessBitmap argb;
  argb.code = 36;
  argb.id = 5;
  argb.width = 2;
  // Eight bytes for two pixels, alpha first: 255 with 1, 2, 3 and then 128 with 4, 5, 6.
  argb.rows = {255, 1, 2, 3, 128, 4, 5, 6};
  m.tags().Tag(EncodeLosslessBitmap(argb));
  m.tags().Tag(EncodeSound({6, 0x2F, 1152, 576, {0xFF, 0xFB, 0x90, 0x00}}));
  SoundInfoRecord start;
  start.inPoint = 10;
  start.outPoint = 1000;
  m.tags().Tag(EncodeSoundStart(6, start));
  m.tags().Tag(EncodeStreamSoundHead(18, 0x0A, 0x3A, 100));
  m.tags().Tag(EncodeStreamSoundHead(45, 0x2E, 0x2E, 1152, 336));
  m.tags().Tag(EncodeVideoStream({7, 2, 160, 120, 0, 2}));
  m.tags().Tag(EncodeVideoFrame(7, 0, {0, 0, 0x84, 0}));
  m.tags().Tag(EncodeMp3StreamSoundBlock(1152, 0, {0xFF, 0xFB}));
  m.tags().FrameEnd();
  m.tags().Tag(EncodeStreamSoundBlock({1, 2, 3, 4}));
  m.tags().Tag(EncodeVideoFrame(7, 301, {1}));
  m.tags().Tag(EncodeCharacterFree(1));
  m.tags().FrameEnd();
  MovieFileOptions options;
  // The argument is used nowhere else, so both variants hold the same tags.
  options.compressed = compressed;
  return m.Build(options);
}

// Labels, exports and imports, init actions, limits, attributes, unknown codes.
Bytes MovieControl() {
  MovieBuilder m(7);
  m.tags().Tag(EncodeMovieAttributes(0x01));
  m.tags().Tag(EncodeScriptLimits(1000, 90));
  m.tags().Tag(EncodeBackgroundColor({10, 20, 30}));
  TagStream inner;
  // This label belongs to the sprite's own frame; the main timeline gets its labels further down.
  inner.Tag(EncodeFrameLabel("inside")).FrameEnd();
  m.tags().Tag(EncodeSprite(1, inner));
  // Id 1 is the sprite above. Id 99 is defined nowhere in this movie, so a reader meets an export
  // that leads to no character.
  m.tags().Tag(EncodeExports({{1, "Symbol"}, {99, "Missing"}}));
  m.tags().Tag(EncodeImports("library.vxm", {{2, "Shared"}}));
  m.tags().Tag(EncodeImports2("library2.vxm", {{3, "Other"}, {4, "More"}}));
  m.tags().Tag(EncodeInitActions(1, kStop));
  m.tags().Tag(EncodeFrameLabel("Start"));
  m.tags().Tag(EncodeFrameActions(kStop));
  m.tags().Tag(200, {1, 2, 3});                             // an unknown code
  m.tags().Tag(12, kStop, {HeaderForm::kLong, std::nullopt});  // long form of a short tag
  m.tags().FrameEnd();
  m.tags().Tag(EncodeFrameLabel("end")).FrameEnd();
  return m.Build();
}

// target.method(args), the arguments given first to last; the result stays.
void CallMethod(ActionAssembler& a, const std::string& target, const std::string& method,
                const std::vector<PushItem>& args) {
  // Last argument first, so that the first one lies on top, just under the count: for (10, 20) the
  // stack gets 20, 10, 2, then the object and the method name. An empty list pushes only the count
  // 0.
  for (size_t i = args.size(); i-- > 0;) a.Push(args[i]);
  a.Push(PushItem::Integer(int32_t(args.size()))).Push(PushItem::String(target)).Op("OpReadVariable");
  a.Push(PushItem::String(method)).Op("OpCallMember");
}

// target.name = function () { trace(text); <body> }
void SetHandler(ActionAssembler& a, const std::string& target, const std::string& name, const std::string& text,
                const std::function<void(ActionAssembler&)>& body) {
  // The member write needs object, name and value in this order from the bottom up, so the first
  // two go on the stack before the function that becomes the value.
  a.Push(PushItem::String(target)).Op("OpReadVariable").Push(PushItem::String(name));
  a.BeginFunction("", {});
  a.Push(PushItem::String(text)).Op("OpTrace");
  // An empty body gives a handler that only traces its text.
  if (body) body(a);
  a.EndFunction();
  a.Op("OpWriteMember");
}

// Frame scripts on the built-in classes: a clip drawn through the drawing
// API with press, key and enter-frame handlers, an input field made by
// script and given the focus, string and array methods, a key listener.
Bytes Scripts() {
  MovieBuilder m(8);
  m.FrameRect({0, 4000, 0, 3000, -1});
  ActionAssembler a;
  // The variable name waits under the call's result, since the write needs the name below the
  // value: c = this.createEmptyMovieClip("c", 1).
  a.Push(PushItem::String("c"));
  CallMethod(a, "this", "createEmptyMovieClip", {PushItem::String("c"), PushItem::Integer(1)});
  a.Op("OpWriteVariable");
  CallMethod(a, "c", "beginFill", {PushItem::Integer(0x3366CC), PushItem::Integer(80)});
  // CallMethod leaves a result, so a call whose value is not needed is followed by a drop; without
  // it the stack would grow with each call.
  a.Op("OpDrop");
  CallMethod(a, "c", "moveTo", {PushItem::Integer(10), PushItem::Integer(10)});
  a.Op("OpDrop");
  CallMethod(a, "c", "lineTo", {PushItem::Integer(100), PushItem::Integer(10)});
  a.Op("OpDrop");
  CallMethod(a, "c", "curveTo", {PushItem::Integer(120), PushItem::Integer(50), PushItem::Integer(100),
                                 PushItem::Integer(90)});
  a.Op("OpDrop");
  CallMethod(a, "c", "lineTo", {PushItem::Integer(10), PushItem::Integer(90)});
  a.Op("OpDrop");
  CallMethod(a, "c", "endFill", {});
  a.Op("OpDrop");
  SetHandler(a, "c", "onPress", "press", [](ActionAssembler& f) {
    // this._x = this._x + 5: the first object and name are the target of the write, the second
    // pair is read for the sum.
    f.Push(PushItem::String("this")).Op("OpReadVariable").Push(PushItem::String("_x"));
    f.Push(PushItem::String("this")).Op("OpReadVariable").Push(PushItem::String("_x")).Op("OpReadMember");
    f.Push(PushItem::Integer(5)).Op("OpAdd").Op("OpWriteMember");
  });
  SetHandler(a, "c", "onEnterFrame", "frame", [](ActionAssembler& f) {
    f.Push(PushItem::String("this")).Op("OpReadVariable").Push(PushItem::String("_rotation"));
    f.Push(PushItem::Integer(10)).Op("OpWriteMember");
  });
  SetHandler(a, "c", "onKeyDown", "key", [](ActionAssembler& f) {
    CallMethod(f, "Key", "getCode", {});
    // The trace takes the returned key code off the stack, so no drop is needed.
    f.Op("OpTrace");
  });
  CallMethod(a, "Key", "addListener", {PushItem::String("c")});
  a.Op("OpDrop");
  CallMethod(a, "this", "createTextField", {PushItem::String("t"), PushItem::Integer(2), PushItem::Integer(0),
                                            PushItem::Integer(100), PushItem::Integer(200), PushItem::Integer(30)});
  a.Op("OpDrop");
  a.Push(PushItem::String("t")).Op("OpReadVariable").Push(PushItem::String("type"));
  a.Push(PushItem::String("input")).Op("OpWriteMember");
  a.Push(PushItem::String("t")).Op("OpReadVariable").Push(PushItem::String("text"));
  // The left side of the sum: a count of 0, the object "abc" and the method name, which gives
  // "ABC".
  a.Push(PushItem::Integer(0)).Push(PushItem::String("abc")).Push(PushItem::String("toUpperCase")).Op("OpCallMember");
  a.Push(PushItem::String("-")).Push(PushItem::Integer(1));
  // The separator and count for join already lie below. The elements go last first, so 3, 2, 1 and
  // the count 3 make [1, 2, 3]; join gives "1-2-3" and the text becomes "ABC1-2-3".
  a.Push({PushItem::Integer(3), PushItem::Integer(2), PushItem::Integer(1), PushItem::Integer(3)}).Op("OpMakeArray");
  a.Push(PushItem::String("join")).Op("OpCallMember").Op("OpAdd").Op("OpWriteMember");
  CallMethod(a, "Selection", "setFocus", {PushItem::String("t")});
  a.Op("OpTrace");
  m.tags().Tag(EncodeFrameActions(a.End().Finish()));
  m.tags().FrameEnd();
  // The second frame gets a fresh assembler, as the first one has already been finished.
  m.tags().Tag(EncodeFrameActions(ActionAssembler().Push(PushItem::String("two")).Op("OpTrace").End().Finish()));
  m.tags().FrameEnd();
  return m.Build();
}

}  // namespace

// Builds everything anew at each call. Media runs twice, so the same tags exist both compressed
// and plain.
std::vector<SampleMovie> SampleMovies() {
  return {{"shapes.vxm", Shapes()},
          {"buttons_and_placements.vxm", ButtonsAndPlacements()},
          {"text.vxm", Text()},
          {"media.vxm", Media(false)},
          {"media_compressed.vxm", Media(true)},
          {"movie_control.vxm", MovieControl()},
          {"scripts.vxm", Scripts()}};
}

}  // namespace vxm::tools
