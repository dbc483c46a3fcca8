#include "tools/lib/movie_records.h"

#include <algorithm>

namespace vxm::tools {
namespace {

// Automatic size of a field whose size is stored in 5 bits.
int FieldSize(int forced, std::initializer_list<int32_t> values) {
  return forced >= 0 ? forced : std::min(SignedBitsFor(values), 31);
}

}  // namespace

MatrixRecord MatrixRecord::Translate(int32_t tx, int32_t ty) {
  MatrixRecord m;
  m.translateX = tx;
  m.translateY = ty;
  return m;
}

MatrixRecord MatrixRecord::ScaleTranslate(int32_t sx, int32_t sy, int32_t tx, int32_t ty) {
  MatrixRecord m = Translate(tx, ty);
  m.hasScale = true;
  m.scaleX = sx;
  m.scaleY = sy;
  return m;
}

void WriteRect(ByteWriter& w, const RectRecord& r) {
  int n = FieldSize(r.bits, {r.xmin, r.xmax, r.ymin, r.ymax});
  w.Bits(static_cast<uint32_t>(n), 5);
  w.SignedBits(r.xmin, n);
  w.SignedBits(r.xmax, n);
  w.SignedBits(r.ymin, n);
  w.SignedBits(r.ymax, n);
  w.Align();
}

void WriteMatrix(ByteWriter& w, const MatrixRecord& m) {
  w.Bit(m.hasScale);
  if (m.hasScale) {
    int n = FieldSize(m.scaleBits, {m.scaleX, m.scaleY});
    w.Bits(static_cast<uint32_t>(n), 5);
    w.SignedBits(m.scaleX, n);
    w.SignedBits(m.scaleY, n);
  }
  w.Bit(m.hasRotate);
  if (m.hasRotate) {
    int n = FieldSize(m.rotateBits, {m.rotateSkew0, m.rotateSkew1});
    w.Bits(static_cast<uint32_t>(n), 5);
    w.SignedBits(m.rotateSkew0, n);
    w.SignedBits(m.rotateSkew1, n);
  }
  int n = FieldSize(m.translateBits, {m.translateX, m.translateY});
  w.Bits(static_cast<uint32_t>(n), 5);
  w.SignedBits(m.translateX, n);
  w.SignedBits(m.translateY, n);
  w.Align();
}

void WriteColorTransform(ByteWriter& w, const ColorTransformRecord& ct, bool withAlpha) {
  int channels = withAlpha ? 4 : 3;
  int n = ct.bits;
  if (n < 0) {
    n = 0;
    for (int i = 0; i < channels; ++i) {
      if (ct.hasMultipliers) n = std::max(n, SignedBitsFor(ct.multipliers[i]));
      if (ct.hasAdditions) n = std::max(n, SignedBitsFor(ct.additions[i]));
    }
    n = std::min(n, 15);
  }
  w.Bit(ct.hasAdditions);
  w.Bit(ct.hasMultipliers);
  w.Bits(static_cast<uint32_t>(n), 4);
  if (ct.hasMultipliers)
    for (int i = 0; i < channels; ++i) w.SignedBits(ct.multipliers[i], n);
  if (ct.hasAdditions)
    for (int i = 0; i < channels; ++i) w.SignedBits(ct.additions[i], n);
  w.Align();
}

void WriteRgb(ByteWriter& w, Rgba c) {
  w.U8(c.r);
  w.U8(c.g);
  w.U8(c.b);
}

void WriteRgba(ByteWriter& w, Rgba c) {
  WriteRgb(w, c);
  w.U8(c.a);
}

void WriteColor(ByteWriter& w, Rgba c, bool withAlpha) {
  if (withAlpha)
    WriteRgba(w, c);
  else
    WriteRgb(w, c);
}

void WriteSoundInfo(ByteWriter& w, const SoundInfoRecord& info) {
  uint32_t flags = static_cast<uint32_t>(info.syncFlags & 15) << 4;
  if (info.envelope) flags |= 8;
  if (info.loops) flags |= 4;
  if (info.outPoint) flags |= 2;
  if (info.inPoint) flags |= 1;
  w.U8(flags);
  if (info.inPoint) w.U32(*info.inPoint);
  if (info.outPoint) w.U32(*info.outPoint);
  if (info.loops) w.U16(*info.loops);
  if (info.envelope) {
    w.U8(static_cast<uint32_t>(info.envelope->size()));
    for (const EnvelopePoint& p : *info.envelope) {
      w.U32(p.position);
      w.U16(p.left);
      w.U16(p.right);
    }
  }
}

}  // namespace vxm::tools
