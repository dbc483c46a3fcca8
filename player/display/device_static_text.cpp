// Static text of tag 11 drawn with device fonts: decided once per character
// (every font must be a device font that an installed family serves), then
// each text record's glyph codes are drawn in runs by the device-font text
// output, straight into the raster context's target.
#include <algorithm>
#include <cmath>

#include "core/base/code_pages.h"
#include "core/base/fixed_math.h"
#include "core/base/float_to_int.h"
#include "core/base/matrix.h"
#include "platform/fonts/device_font.h"
#include "platform/fonts/device_text_dc.h"
#include "platform/fonts/device_text_run.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/movie/font_glyphs.h"
#include "player/display/render_state.h"
#include "player/movie/sprite.h"
#include "player/movie/static_text_records.h"
#include "player/movie/tag_codes.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

constexpr int kRunCodeBytes = 126;
constexpr int32_t kTestSize = 24;
constexpr int32_t kDrawSize = 1024;

bool TargetOf(const PixelSurface& surface, DeviceTextTarget* out) {
  switch (surface.format) {
    case kFormat555: out->format = DeviceTextFormat::k555; break;
    case kFormat565: out->format = DeviceTextFormat::k565; break;
    case kFormat24: out->format = DeviceTextFormat::k24; break;
    case kFormat32: out->format = DeviceTextFormat::k32; break;
    case kFormat32Alpha: out->format = DeviceTextFormat::k32Premultiplied; break;
    default: return false;  // palette targets take the glyph outlines
  }
  out->bits = surface.bits;
  out->rowBytes = surface.rowBytes;
  out->width = surface.width;
  out->height = surface.height;
  out->bottomUp = surface.bottomUp;
  return out->bits != nullptr;
}

// The font's own decision: a device font when its font information names a
// face an installed family serves and its flags mark it as one.
uint8_t DecideFont(Character* font) {
  if (font->deviceState != kDeviceUndecided) return font->deviceState;
  FontGlyphs glyphs(font);
  char name[256];
  uint8_t flags = 0;
  DeviceFontDesc desc;
  const bool usable = glyphs.InfoName(name, &flags) && desc.Init(kTestSize, name, flags, true) &&
                      (flags & 0xF0) == 0x10;
  font->deviceState = usable ? kDeviceDrawn : kDeviceRefused;
  return font->deviceState;
}

uint8_t DecideText(Character* text) {
  StaticTextReader records(text);
  TextRecordFields record;
  while (records.NextRecord(&record)) {
    if (record.flags & TextRecordFields::kFont) {
      Character* font = text->movie->FindCharacter(record.fontId);
      if (font == nullptr || font->kind != kCharFont || font->fontInfo == nullptr || DecideFont(font) != kDeviceDrawn)
        return text->deviceState = kDeviceRefused;
    }
    for (uint32_t i = 0; i < record.glyphCount; ++i) {
      uint32_t index = 0;
      int32_t advance = 0;
      if (!records.NextGlyph(&index, &advance)) break;
    }
  }
  return text->deviceState = kDeviceDrawn;
}

// Collects one record's glyph codes with their device advances and hands
// them to the device text output in runs of at most 126 code bytes.
class RunWriter {
 public:
  RunWriter(DeviceTextDc* dc, const SMatrix& device, bool fixedMode) : dc_(dc), device_(device), fixed_(fixedMode) {}

  // Device x of an accumulated advance (twips from the record's origin).
  int32_t Position(uint32_t accumulated) const {
    const auto twips = static_cast<int32_t>(accumulated);
    return fixed_ ? FixedMul(twips, device_.a) : TruncateInt32(double(twips) * device_.GetA());
  }
  int32_t PositionY(int32_t twips) const {
    return fixed_ ? FixedMul(twips, device_.d) : TruncateInt32(double(twips) * device_.GetD());
  }

  // codePage: the code page of 8-bit codes (movies below version 6), 0 when
  // each code is already a character.
  void SetFont(DeviceFontDesc* desc, bool wide, uint32_t codePage) {
    Flush();
    desc_ = desc;
    limit_ = wide ? kRunCodeBytes / 2 : kRunCodeBytes;
    codePage_ = wide ? 0 : codePage;
  }
  void SetStyle(int32_t size, int32_t widthFactor, uint32_t rgb) {
    Flush();
    size_ = size, widthFactor_ = widthFactor, rgb_ = rgb;
  }
  // A glyph at accumulated x `at` whose successor starts at `next`.
  void Add(uint16_t code, uint32_t at, uint32_t next, int32_t baselineTwips) {
    if (count_ == 0) {
      startX_ = Position(at);
      startY_ = PositionY(baselineTwips);
    }
    codes_[count_] = code;
    advances_[count_] = static_cast<int32_t>(uint32_t(Position(next)) - uint32_t(Position(at)));
    if (++count_ >= limit_) Flush();
  }
  void Flush() {
    if (count_ > 0 && desc_ != nullptr && size_ > 0) {
      const int32_t x = static_cast<int32_t>(uint32_t(startX_) + uint32_t(device_.tx));
      const int32_t y = static_cast<int32_t>(uint32_t(startY_) + uint32_t(device_.ty));
      const int n = codePage_ != 0 ? DecodeCodePage() : count_;
      DrawTextWithLogFont(desc_, dc_, size_, widthFactor_, x, y, rgb_, codes_, n, advances_);
    }
    count_ = 0;
  }

 private:
  DeviceTextDc* dc_;
  SMatrix device_;
  bool fixed_;
  DeviceFontDesc* desc_ = nullptr;
  int limit_ = kRunCodeBytes;
  int32_t size_ = 0, widthFactor_ = 65536;
  uint32_t rgb_ = 0;
  int32_t startX_ = 0, startY_ = 0;
  // Turns the run's code bytes into characters of the code page in place: a
  // lead byte and its trail make one character whose advance is both of
  // theirs. Returns the number of characters.
  int DecodeCodePage() {
    int n = 0;
    for (int i = 0; i < count_;) {
      char bytes[2] = {static_cast<char>(codes_[i] & 0xFF), 0};
      int32_t advance = advances_[i];
      size_t length = 1;
      if (i + 1 < count_ && IsCodePageLeadByte(codePage_, static_cast<uint8_t>(bytes[0]))) {
        bytes[1] = static_cast<char>(codes_[i + 1] & 0xFF);
        advance = static_cast<int32_t>(uint32_t(advance) + uint32_t(advances_[i + 1]));
        length = 2;
      }
      uint16_t unit[2] = {0, 0};
      const long got = CodePageToUtf16(codePage_, bytes, length, unit, 2);
      codes_[n] = got > 0 ? unit[0] : static_cast<uint8_t>(bytes[0]);
      advances_[n++] = advance;
      i += static_cast<int>(length);
    }
    return n;
  }

  uint32_t codePage_ = 0;
  uint16_t codes_[kRunCodeBytes];
  int32_t advances_[kRunCodeBytes];
  int count_ = 0;
};

}  // namespace

bool DisplayObject::DrawStaticTextWithDeviceFonts(const RenderState& state) {
  Character* text = character;
  if (text == nullptr || text->kind != kCharStaticText || text->tagCode != kTagTextDef ||
      text->deviceState == kDeviceRefused || text->movie == nullptr)
    return false;
  RasterContext* raster = GetRasterContext();
  DeviceTextTarget target;
  if (raster == nullptr || raster->surface == nullptr || !TargetOf(*raster->surface, &target)) return false;
  StaticTextReader records(text);
  if (!records.valid()) return false;
  SMatrix device;
  {
    SMatrix local = records.matrix, outer = state.matrix;
    SMatrix::Concat(&local, &outer, &device);
  }
  raster->UnscaleMatrixInPlace(&device);
  if (!device.IsSimpleScale()) return false;
  if (text->deviceState == kDeviceUndecided && DecideText(text) != kDeviceDrawn) return false;

  raster->Finish();
  const SRect& c = raster->deviceClip;
  DeviceTextRect clip{c.xmin, c.ymin, c.xmax, c.ymax};
  DeviceTextDc dc(target, c.IsEmpty() ? nullptr : &clip);
  const bool rules8 = Version8Rules();
  const bool below8 = text->movie->CachedVersion() < 8;
  // Below version 6 the 8-bit codes are text in the system code page.
  const uint32_t codePage = text->movie->CachedVersion() < 6 ? GetSystemCodePage() : 0;
  RunWriter runs(&dc, device, !device.IsFloat());

  DeviceFontDesc desc;
  FontGlyphs glyphs(nullptr);
  uint32_t rgb = 0;
  uint32_t x = 0;
  int32_t y = 0;
  int32_t size = 0, widthFactor = 65536;
  TextRecordFields record;
  while (records.NextRecord(&record)) {
    if (record.flags & TextRecordFields::kFont) {
      glyphs = FontGlyphs(text->movie->FindCharacter(record.fontId));
      char name[256];
      uint8_t flags = 0;
      if (glyphs.valid() && glyphs.InfoName(name, &flags)) {
        desc.Init(kDrawSize, name, flags, false);
        runs.SetFont(&desc, glyphs.WideCodes(), codePage);
      } else {
        runs.SetFont(nullptr, false, 0);
      }
    }
    if (record.flags & TextRecordFields::kColour) rgb = uint32_t(record.red) << 16 | uint32_t(record.green) << 8 | record.blue;
    if (record.flags & TextRecordFields::kXOffset) x = static_cast<uint32_t>(int32_t{record.x});
    if (record.flags & TextRecordFields::kYOffset) y = record.y;
    if (record.flags & TextRecordFields::kFont) {
      SMatrix scale, glyph;
      if (rules8) {
        SMatrix::SetFloatScale(float(record.height / 1024.0), float(record.height / 1024.0), &scale);
      } else {
        SMatrix::SetScale(int32_t{record.height} * 64, int32_t{record.height} * 64, &scale);
      }
      SMatrix outer = device;
      SMatrix::Concat(&scale, &outer, &glyph);
      const double d = glyph.GetD(), a = glyph.GetA();
      size = below8 ? SaturateInt32(int64_t(std::floor(d * 1024 + 0.5))) : TruncateInt32(d * 1024);
      if (d == 0) {
        widthFactor = 65536;
      } else {
        widthFactor = !glyph.IsFloat() ? FixedDiv(glyph.a, glyph.d) : TruncateInt32(a / d * 65536);
      }
    }
    runs.SetStyle(size, widthFactor, rgb);
    for (uint32_t i = 0; i < record.glyphCount; ++i) {
      uint32_t index = 0;
      int32_t advance = 0;
      if (!records.NextGlyph(&index, &advance)) break;
      const uint32_t next = x + static_cast<uint32_t>(advance);
      uint16_t code = 0;
      if (glyphs.CodeAt(index, &code)) {
        runs.Add(code, x, next, y);
      } else {
        runs.Flush();  // a glyph without a code: the next run starts past it
      }
      x = next;
    }
    runs.Flush();
  }
  return true;
}

}  // namespace vxm
