// Reading the filter-list record of a placement tag (or a button record)
// into a FilterList.
#include <cstring>

#include "player/movie/movie_reader.h"
#include "render/filters/filter_list.h"
#include "render/filters/filter_records.h"

namespace vxm {

namespace {

// RGBA bytes as 0xAARRGGBB.
uint32_t ReadArgb(MovieReader& r) {
  // Separate declarators fix the order of the reads, which a single expression would leave open.
  // Bytes 11 22 33 FF give 0xFF112233.
  uint32_t red = r.ReadU8(), green = r.ReadU8(), blue = r.ReadU8(), alpha = r.ReadU8();
  return alpha << 24 | red << 16 | green << 8 | blue;
}

double ReadUnsigned16_16(MovieReader& r) { return r.ReadU32() / 65536.0; }
// The cast comes before the division so the sign survives: 0xFFFF8000 gives -0.5, not a value near
// 65535.5.
double ReadSigned16_16(MovieReader& r) { return static_cast<int32_t>(r.ReadU32()) / 65536.0; }

float FloatFromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof(f));
  return f;
}

// The flag byte of the shadow family: inner, knockout, compositeSource,
// then onTop and 4 pass bits (bevels) or 5 pass bits.
void ReadShadowFlags(MovieReader& r, ShadowParameters* p, bool hasOnTop) {
  // The same byte reads differently by type. 0x93 is inner, onTop and 3 passes with hasOnTop, but
  // inner and 19 passes without it.
  uint8_t bits = r.ReadU8();
  p->inner = (bits & 0x80) != 0;
  p->knockout = (bits & 0x40) != 0;
  p->compositeSource = (bits & 0x20) != 0;
  if (hasOnTop) {
    p->onTop = (bits & 0x10) != 0;
    p->passes = bits & 0x0F;
  } else {
    p->passes = bits & 0x1F;
  }
}

// The fields read depend on the type: only a bevel has a second color, and a glow has no angle or
// distance. Reading one too many or too few would shift everything after it.
BitmapFilter* ReadShadow(MovieReader& r, int32_t type) {
  auto* f = new ShadowFilter(type);
  if (f == nullptr) return nullptr;
  f->color = ReadArgb(r);
  if (type == kFilterBevel) f->shadowColor = ReadArgb(r);
  f->shadow.blurX = ReadUnsigned16_16(r);
  f->shadow.blurY = ReadUnsigned16_16(r);
  if (type != kFilterGlow) {
    f->shadow.angle = ReadSigned16_16(r);
    f->shadow.distance = ReadSigned16_16(r);
  }
  f->shadow.strength = r.ReadU16();
  ReadShadowFlags(r, &f->shadow, type == kFilterBevel);
  return f;
}

BitmapFilter* ReadBlur(MovieReader& r) {
  auto* f = new BlurFilter();
  if (f == nullptr) return nullptr;
  f->blurX = ReadUnsigned16_16(r);
  f->blurY = ReadUnsigned16_16(r);
  // The pass count sits in the upper five bits: 0x18 gives 3.
  f->passes = r.ReadU8() >> 3;
  return f;
}

BitmapFilter* ReadGradient(MovieReader& r, bool bevel) {
  auto* f = new GradientFilter(bevel);
  if (f == nullptr) return nullptr;
  int stops = r.ReadU8();
  // Stops beyond kMaxStops are read and dropped, so the reader still lands on the ratios and then
  // on the blur fields.
  for (int i = 0; i < stops; ++i) {
    uint32_t red = r.ReadU8(), green = r.ReadU8(), blue = r.ReadU8(), alpha = r.ReadU8();
    // Red and blue are swapped compared with ReadArgb: bytes 11 22 33 FF give 0xFF332211 here.
    if (i < GradientFilter::kMaxStops) f->colors[i] = alpha << 24 | blue << 16 | green << 8 | red;
  }
  for (int i = 0; i < stops; ++i) {
    uint8_t ratio = r.ReadU8();
    if (i < GradientFilter::kMaxStops) f->ratios[i] = ratio;
  }
  f->stopCount = stops < GradientFilter::kMaxStops ? stops : GradientFilter::kMaxStops;
  // Needs the colors, the ratios and the clamped stopCount to be in place first.
  f->BuildRamp();
  f->shadow.blurX = ReadUnsigned16_16(r);
  f->shadow.blurY = ReadUnsigned16_16(r);
  f->shadow.angle = ReadSigned16_16(r);
  f->shadow.distance = ReadSigned16_16(r);
  f->shadow.strength = r.ReadU16();
  ReadShadowFlags(r, &f->shadow, true);
  return f;
}

BitmapFilter* ReadConvolution(MovieReader& r) {
  auto* f = new ConvolutionFilter();
  if (f == nullptr) return nullptr;
  int columns = r.ReadU8();
  int rows = r.ReadU8();
  f->divisor = FloatFromBits(r.ReadU32());
  f->bias = FloatFromBits(r.ReadU32());
  // If the size is refused, the values are still read but not stored. The filter is deleted only
  // after its whole record is consumed, so the next filter starts at its own type byte.
  bool stored = f->SetMatrixSize(columns, rows);
  for (int i = 0; i < columns * rows; ++i) {
    float value = FloatFromBits(r.ReadU32Checked());
    if (stored) f->matrix[i] = value;
  }
  f->color = ReadArgb(r);
  uint8_t bits = r.ReadU8();
  f->clamp = (bits & 0x02) != 0;
  f->preserveAlpha = (bits & 0x01) != 0;
  if (!stored) {
    delete f;
    return nullptr;
  }
  return f;
}

BitmapFilter* ReadColorMatrix(MovieReader& r) {
  auto* f = new ColorMatrixFilter();
  if (f == nullptr) {
    // Steps over the 20 four-byte floats, so the following record is still found.
    r.Skip(80);
    return nullptr;
  }
  for (float& value : f->matrix) value = FloatFromBits(r.ReadU32Checked());
  f->Analyze();
  return f;
}

}  // namespace

// Records carry no length, so each reader has to consume exactly its own fields. The count covers
// records, not filters made, so the list can grow by fewer than n.
int32_t FilterList::ReadFromTag(MovieReader& r) {
  int n = r.ReadU8();
  for (int i = 0; i < n; ++i) {
    int type = r.ReadU8();
    BitmapFilter* f = nullptr;
    switch (type) {
      case kFilterDropShadow: case kFilterGlow: case kFilterBevel: f = ReadShadow(r, type); break;
      case kFilterBlur: f = ReadBlur(r); break;
      case kFilterGradientGlow: case kFilterGradientBevel: f = ReadGradient(r, type == kFilterGradientBevel); break;
      case kFilterConvolution: f = ReadConvolution(r); break;
      case kFilterColorMatrix: f = ReadColorMatrix(r); break;
      default: continue;  // counted, nothing more read
    }
    Append(f);  // a filter that could not be made is left out
  }
  return r.position();
}

}  // namespace vxm
