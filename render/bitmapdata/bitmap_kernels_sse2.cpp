// SSE2 forms of the bitmap kernels: four words a step, the rest of a row
// by the plain loop's arithmetic.
#include "render/bitmapdata/bitmap_kernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <initializer_list>

#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

// Single stores run until the address is a multiple of 16, at most three for aligned words. From
// an address ending in 4, a count of 23 becomes 3 single words, one block of 16 and one group of
// 4.
void FillSse2(uint32_t* words, uint32_t value, int count) {
  const __m128i v = _mm_set1_epi32(int32_t(value));
  int i = 0;
  // Aligned stores: none of them splits a cache line.
  while (i < count && (reinterpret_cast<uintptr_t>(words + i) & 15) != 0) words[i++] = value;
  for (; i + 16 <= count; i += 16) {
    auto* at = reinterpret_cast<__m128i*>(words + i);
    _mm_store_si128(at, v);
    _mm_store_si128(at + 1, v);
    _mm_store_si128(at + 2, v);
    _mm_store_si128(at + 3, v);
  }
  for (; i + 4 <= count; i += 4) _mm_store_si128(reinterpret_cast<__m128i*>(words + i), v);
  for (; i < count; ++i) words[i] = value;
}

void ScaleSse2(uint32_t* words, uint32_t m, int count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set1_epi16(int16_t(m));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
    // Bytes times m (at most 255 x 256) fit 16 bits unsigned: the low half of the product.
    __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(w, zero), factor), 8);
    __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(w, zero), factor), 8);
    // After the shift each lane is at most 65280 >> 8 = 255, so the saturating pack changes
    // nothing.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i), _mm_packus_epi16(lo, hi));
  }
  // The plain kernel finishes the last one to three words. One row can thus mix both forms, so a
  // change to the arithmetic of either has to be made in both.
  const BitmapKernels& plain = PlainBitmapKernels();
  if (i < count) plain.scale(words + i, m, count - i);
}

// Unsigned 32-bit comparisons through the sign flip.
inline __m128i Flip(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi32(int32_t(0x80000000u))); }

// SSE2 compares 32-bit lanes as signed numbers, so 0xFF000000 would rank below 0x10. Flipping the
// top bit of both turns them into 0x7F000000 and 0x80000010, which compare in the unsigned order.
// Equality needs no flip, and the operations !=, <= and >= are the inverses of ==, > and <.
template <int Op>
inline __m128i Passes(__m128i v, __m128i t) {
  const __m128i fv = Flip(v), ft = Flip(t);
  const __m128i ones = _mm_set1_epi32(-1);
  if constexpr (Op == 0) return _mm_cmplt_epi32(fv, ft);
  else if constexpr (Op == 1) return _mm_cmpgt_epi32(fv, ft);
  else if constexpr (Op == 2) return _mm_cmpeq_epi32(v, t);
  else if constexpr (Op == 3) return _mm_xor_si128(_mm_cmpeq_epi32(v, t), ones);
  else if constexpr (Op == 4) return _mm_xor_si128(_mm_cmpgt_epi32(fv, ft), ones);
  else return _mm_xor_si128(_mm_cmplt_epi32(fv, ft), ones);
}

template <int Op>
int ThresholdRowSse2(uint32_t* out, const uint32_t* in, int count, const ThresholdArgs& a) {
  const __m128i mask = _mm_set1_epi32(int32_t(a.mask));
  const __m128i threshold = _mm_set1_epi32(int32_t(a.threshold));
  const __m128i colour = _mm_set1_epi32(int32_t(a.colour));
  int passed = 0;
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i pass = Passes<Op>(_mm_and_si128(s, mask), threshold);
    // Passing lanes are all ones, so their top bits form a 4-bit number: lanes 0 and 2 passing
    // give 5, which has two bits set and adds 2 to the count.
    const int bits = _mm_movemask_ps(_mm_castsi128_ps(pass));
    passed += __builtin_popcount(unsigned(bits));
    // A vector store writes all four words, so without copySource the old target words are loaded
    // here and written back where the test fails.
    __m128i keep = a.copySource ? s : _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    keep = _mm_or_si128(_mm_and_si128(pass, colour), _mm_andnot_si128(pass, keep));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), keep);
  }
  // The plain kernel chooses its comparison from a.operation again, so Op has to match that field
  // or the tail would be tested differently from the rest of the row.
  if (i < count) passed += PlainBitmapKernels().threshold(out + i, in + i, count - i, a);
  return passed;
}

// Values outside 1..5 fall to operation 0, as in ThresholdPlain; the tail of a row relies on the
// two switches agreeing.
int ThresholdSse2(uint32_t* out, const uint32_t* in, int count, const ThresholdArgs& a) {
  switch (a.operation) {
    case 1: return ThresholdRowSse2<1>(out, in, count, a);
    case 2: return ThresholdRowSse2<2>(out, in, count, a);
    case 3: return ThresholdRowSse2<3>(out, in, count, a);
    case 4: return ThresholdRowSse2<4>(out, in, count, a);
    case 5: return ThresholdRowSse2<5>(out, in, count, a);
    default: return ThresholdRowSse2<0>(out, in, count, a);
  }
}

// Four premultiplied words over four: per byte d x (256 - alpha) >> 8 plus
// s, in 16-bit lanes (the product is at most 255 x 256); saturated to a
// byte or wrapped.
template <bool Saturate>
inline __m128i BlendFour(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  // The factor runs from 256 for alpha 0 to 1 for alpha 255. It is then copied into all four
  // 16-bit lanes of its pixel, so alpha is blended like the colours. With alpha 128, a target byte
  // of 200 contributes 200 x 128 >> 8 = 100.
  const __m128i inverse = _mm_sub_epi32(_mm_set1_epi32(256), _mm_srli_epi32(s, 24));
  const __m128i both = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));  // in each half of a word
  const __m128i inverseLo = _mm_unpacklo_epi32(both, both), inverseHi = _mm_unpackhi_epi32(both, both);
  // (d << 8) x inverse >> 16 is d x inverse >> 8.
  __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, d), inverseLo), _mm_unpacklo_epi8(s, zero));
  __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(zero, d), inverseHi), _mm_unpackhi_epi8(s, zero));
  // A lane can reach 255 + 255 = 510, and the pack below saturates. Masking first gives the
  // wrapping form: a sum of 300 becomes 44 here, but 255 in the saturated form.
  if constexpr (!Saturate) {
    const __m128i byte = _mm_set1_epi16(0xFF);
    lo = _mm_and_si128(lo, byte);
    hi = _mm_and_si128(hi, byte);
  }
  return _mm_packus_epi16(lo, hi);
}

template <bool Saturate>
void BlendOverSse2(uint32_t* out, const uint32_t* in, int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    // Where the target stays: alpha 0, or (saturated) words below 0x00FFFFFF.
    const __m128i keep = Saturate ? _mm_cmplt_epi32(Flip(s), Flip(_mm_set1_epi32(0x00FFFFFF)))
                                  : _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_setzero_si128());
    // Alpha 255 needs no case of its own: the factor is 1, and a byte times 1 >> 8 is 0, so the
    // source word comes out unchanged.
    const __m128i blended = BlendFour<Saturate>(s, d);
    // Without the keep mask, a word with alpha 0 but some colour would still add its bytes:
    // 0x00000010 would raise blue by 16.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, blended)));
  }
  const BitmapKernels& plain = PlainBitmapKernels();
  if (i < count) (Saturate ? plain.blendOverSaturated : plain.blendOver)(out + i, in + i, count - i);
}

// Straight colours of four premultiplied words: each colour byte
// (c x 65280 / alpha + 127) >> 8, at most 255; alpha 255 as it is.
inline __m128i Unpremultiply4(__m128i w) {
  // The words go through memory because SSE2 has no table lookup by lane. The set call below takes
  // the highest lane first, hence the order 3, 2, 1, 0.
  alignas(16) uint32_t words[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(words), w);
  const __m128i alpha = _mm_srli_epi32(w, 24);
  const __m128i f = _mm_set_epi32(int32_t(gUnpremultiplyReciprocals[words[3] >> 24]),
                                  int32_t(gUnpremultiplyReciprocals[words[2] >> 24]),
                                  int32_t(gUnpremultiplyReciprocals[words[1] >> 24]),
                                  int32_t(gUnpremultiplyReciprocals[words[0] >> 24]));
  const __m128i byte = _mm_set1_epi32(255), round = _mm_set1_epi32(127);
  __m128i out = _mm_slli_epi32(alpha, 24);
  for (int shift : {0, 8, 16}) {
    const __m128i c = _mm_and_si128(_mm_srli_epi32(w, shift), byte);
    // c and f fit 16 bits: the 32-bit product from its two halves.
    const __m128i product = _mm_or_si128(_mm_mullo_epi16(c, f), _mm_slli_epi32(_mm_mulhi_epu16(c, f), 16));
    // With alpha 128 the factor is 65280 / 128 = 510, so a byte of 64 becomes (32640 + 127) >> 8 =
    // 127.
    __m128i v = _mm_srli_epi32(_mm_add_epi32(product, round), 8);
    // A colour byte above its alpha, such as 200 under 100, comes out at about twice 255. Uncut,
    // its upper bits would spill into the next channel when the word is put together.
    const __m128i over = _mm_cmpgt_epi32(v, byte);
    v = _mm_or_si128(_mm_and_si128(over, byte), _mm_andnot_si128(over, v));
    out = _mm_or_si128(out, _mm_slli_epi32(v, shift));
  }
  const __m128i opaque = _mm_cmpeq_epi32(alpha, byte);
  return _mm_or_si128(_mm_and_si128(opaque, w), _mm_andnot_si128(opaque, out));
}

// Every byte of four words times the alpha of its word, rounded as
// PremultiplyArgb: t = c x a + 127, ((t >> 8) + t + 1) >> 8.
inline __m128i Premultiply4(__m128i w, __m128i alpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i both = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
  const __m128i aLo = _mm_unpacklo_epi32(both, both), aHi = _mm_unpackhi_epi32(both, both);
  const __m128i round = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
  // The largest t is 255 x 255 + 127 = 65152, and the further additions bring it to 65407, so the
  // 16-bit lanes do not wrap. For c = 100 and a = 128, t is 12927 and the result is (50 + 12927 +
  // 1) >> 8 = 50.
  auto half = [&](__m128i c, __m128i a) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, a), round);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(t, 8), t), one), 8);
  };
  return _mm_packus_epi16(half(_mm_unpacklo_epi8(w, zero), aLo), half(_mm_unpackhi_epi8(w, zero), aHi));
}

inline __m128i Stored4(__m128i v, bool premultiplied) {
  // Premultiply4 scales the alpha byte too, so it is set to 255 first and comes out as the alpha
  // of v. That alpha is therefore read from v, not from opaque.
  const __m128i opaque = _mm_or_si128(v, _mm_set1_epi32(int32_t(0xFF000000u)));
  return premultiplied ? Premultiply4(opaque, _mm_srli_epi32(v, 24)) : opaque;
}

// The multipliers arrive as red, green, blue, alpha, while the set call takes lanes from the
// highest down. That is why the indices run 3, 0, 1, 2, once for each of the two pixels in a
// register.
void MergeSse2(uint32_t* out, const uint32_t* in, int count, const MergeArgs& a) {
  SharedRasterTables();  // the reciprocals
  const __m128i zero = _mm_setzero_si128();
  // Lanes in byte order: blue, green, red, alpha.
  const __m128i m = _mm_set_epi16(int16_t(a.multipliers[3]), int16_t(a.multipliers[0]), int16_t(a.multipliers[1]),
                                  int16_t(a.multipliers[2]), int16_t(a.multipliers[3]), int16_t(a.multipliers[0]),
                                  int16_t(a.multipliers[1]), int16_t(a.multipliers[2]));
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(256), m);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    if (a.sourceAlpha) s = Unpremultiply4(s);
    if (a.destAlpha) d = Unpremultiply4(d);
    // d x (256 - m) + s x m is at most 255 x 256: 16 bits.
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), inverse),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), m)), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), inverse),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), m)), 8);
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    const __m128i opaque = _mm_or_si128(mixed, _mm_set1_epi32(int32_t(0xFF000000u)));
    // The mixed alpha is read before it is overwritten with 255. A target without alpha ignores it
    // and stays opaque.
    const __m128i result = a.destAlpha ? Premultiply4(opaque, _mm_srli_epi32(mixed, 24)) : opaque;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), result);
  }
  if (i < count) PlainBitmapKernels().merge(out + i, in + i, count - i, a);
}

// A channel that is none of the four gives -1, where the plain form uses 32. Both mean that a
// source reads as 0 and a target channel is not written.
int ShiftOf(int32_t channel) { return channel == 1 ? 16 : channel == 2 ? 8 : channel == 4 ? 0 : channel == 8 ? 24 : -1; }

void CopyChannelSse2(uint32_t* out, const uint32_t* in, int count, const ChannelArgs& a) {
  SharedRasterTables();  // the reciprocals
  const int from = ShiftOf(a.from), to = ShiftOf(a.to);
  const __m128i byte = _mm_set1_epi32(255);
  // The mask clears the byte about to be replaced: for green, to is 8 and keep is 0xFFFF00FF. With
  // no target channel it is all ones.
  const __m128i keep = to >= 0 ? _mm_set1_epi32(int32_t(~(0xFFu << to))) : _mm_set1_epi32(-1);
  const __m128i fromShift = _mm_cvtsi32_si128(from >= 0 ? from : 0), toShift = _mm_cvtsi32_si128(to >= 0 ? to : 0);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    if (a.sourceAlpha && from >= 0) s = Unpremultiply4(s);
    // Converted even when no channel is written, because Stored4 multiplies by alpha again at the
    // end. Skipping this step would darken translucent pixels on each call.
    if (a.destAlpha) d = Unpremultiply4(d);
    const __m128i value = from >= 0 ? _mm_and_si128(_mm_srl_epi32(s, fromShift), byte) : _mm_setzero_si128();
    if (to >= 0) d = _mm_or_si128(_mm_and_si128(d, keep), _mm_sll_epi32(value, toShift));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Stored4(d, a.destAlpha));
  }
  if (i < count) PlainBitmapKernels().copyChannel(out + i, in + i, count - i, a);
}

// The colours are converted four at a time; the table lookups stay scalar.
void PaletteMapSse2(uint32_t* out, const uint32_t* in, int count, const PaletteArgs& a) {
  SharedRasterTables();  // the reciprocals
  alignas(16) uint32_t words[4];
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (a.sourceAlpha) s = Unpremultiply4(s);
    _mm_store_si128(reinterpret_cast<__m128i*>(words), s);
    // PaletteSum is the same function the plain form calls, so carries between channels agree.
    // Entries are whole words: two that hold 0x80 and 0x90 in blue add up to 0x110 and pass 1 into
    // green.
    for (uint32_t& w : words) w = PaletteSum(w, a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     Stored4(_mm_load_si128(reinterpret_cast<const __m128i*>(words)), a.destAlpha));
  }
  if (i < count) PlainBitmapKernels().paletteMap(out + i, in + i, count - i, a);
}

}  // namespace

const BitmapKernels& Sse2BitmapKernels() {
  // Positions follow the fields of BitmapKernels. The wrapping blend comes before the saturated
  // one, and as both have the same type the compiler would not notice them exchanged.
  static const BitmapKernels kSse2 = {FillSse2,  ScaleSse2,       ThresholdSse2, BlendOverSse2<false>,
                                      BlendOverSse2<true>, MergeSse2, CopyChannelSse2, PaletteMapSse2};
  return kSse2;
}

}  // namespace vxm

#else

namespace vxm {

// ActiveBitmapKernels takes the null fill as the sign to use the plain table. Other callers have
// to make the same test before they call through this one.
const BitmapKernels& Sse2BitmapKernels() {
  static const BitmapKernels kNone = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return kNone;
}

}  // namespace vxm

#endif
