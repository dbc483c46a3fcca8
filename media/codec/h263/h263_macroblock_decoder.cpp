// Macroblock and block layers of the H.263-style decoder: code lookups,
// coefficient events, vector prediction and half-sample motion compensation
// (the pixel work through the decoder's kernel table).
#include <cassert>
#include <cstring>

#include "media/codec/bit_buffer.h"
#include "media/codec/h263/h263_code_tables.h"
#include "media/codec/h263/h263_decoder.h"
#include "media/codec/h263/h263_decoder_kernels.h"
#include "media/codec/h263/quant_tables.h"
#include "media/codec/h263/vlc_table.h"

namespace vxm {

namespace {

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// One coefficient event: skip `run` positions of the scan, place `level` there, and end the block
// if `last` is set.
struct TcoefEvent {
  int last, run, level;
};

// One event; the sign bit of a table event comes from the bits the code was
// looked up in.
inline TcoefEvent DecodeTcoef(BitBuffer* reader, const VlcDecodeTable* table, int version) {
  const uint32_t peeked = reader->PeekBits24();
  const VlcDecodeTable::Entry& entry = table->entries[peeked >> (24 - table->bits)];
  // Errors answer with last = 1, which makes ReadEvents stop instead of reading on from a position
  // that no longer advances.
  if (entry.length == 0) {
    reader->SetError(kBitsNoCode);
    return {1, 0, 0};
  }
  // The peek can reach beyond the data, so a code found there counts only if all its bits are
  // really left.
  if (entry.length > reader->BitsLeft()) {
    reader->SetError(kBitsPastEnd);
    return {1, 0, 0};
  }
  reader->Skip(entry.length);
  const int symbol = entry.symbol;
  if (symbol < kTcoefEscape) {
    int level = kTcoefLevel[symbol];
    if (reader->BitsLeft() == 0) {
      reader->SetError(kBitsPastEnd);
    } else {
      // The code fills the top `length` bits of the 24 peeked, and the sign follows it: after a
      // 4-bit code it is bit 19.
      if ((peeked >> (23 - entry.length)) & 1) level = -level;
      reader->Skip(1);
    }
    return {symbol >= kTcoefLastOneFirst, kTcoefRun[symbol], level};
  }
  // An escape in version 0 has 1 bit last, 6 bits run and 8 bits signed level. The bits 0x03FE
  // mean last 0, run 3, level -2.
  if (version == 0) {
    uint32_t bits = reader->GetBits(15);
    return {int(bits >> 14), int((bits >> 8) & 63), int(static_cast<int8_t>(bits & 0xFF))};
  }
  // Other versions put a flag bit first that selects a 7-bit or an 11-bit level. Both are two's
  // complement, so a 7-bit 127 is 127 - 128 = -1 and an 11-bit 2047 is also -1.
  if (reader->GetBits(1) == 0) {
    uint32_t bits = reader->GetBits(14);
    int level = int(bits & 0x7F);
    return {int(bits >> 13), int((bits >> 7) & 63), level >= 64 ? level - 128 : level};
  }
  uint32_t bits = reader->GetBits(18);
  int level = int(bits & 0x7FF);
  return {int(bits >> 17), int((bits >> 11) & 63), level >= 1024 ? level - 2048 : level};
}

// What the block functions need for one macroblock. The dequantiser row is fixed at construction,
// so a context must be built after the macroblock's quantiser change has been read.
struct BlockContext {
  BitBuffer* reader;
  int version;
  const int32_t* dequant;  // the quantiser's row (DequantRow)
  const H263DecoderKernels* kernels;
  const VlcDecodeTable* tcoef;

  BlockContext(BitBuffer* r, int v, int quantiser, const H263DecoderKernels* k)
      : reader(r), version(v), dequant(DequantRow(quantiser)), kernels(k),
        tcoef(DecoderVlcTable(kVlcTcoef)) {}
};

// The table events by their code and sign bit together: the next 13 bits
// (the longest code and its sign) give the event and the bits it takes.
struct TcoefEventEntry {
  int8_t level;     // signed
  uint8_t run;
  uint8_t last;
  uint8_t length;   // code and sign; 0: an escape, or no code
};

// A lookup by the next 13 bits that replaces code search, sign and level lookup in one step.
// Entries no code reaches keep length 0, which sends ReadEvents to the slower path.
struct TcoefEventTable {
  static constexpr int kBits = 13;
  TcoefEventEntry entries[1 << kBits] = {};
  TcoefEventTable() {
    const int count = kTcoefSource[0];
    for (int symbol = 0; symbol < count && symbol < kTcoefEscape; ++symbol) {
      const int length = kTcoefSource[2 + 2 * symbol];
      // The code is cut to its own length, so no bits above it can disturb the index.
      const uint32_t code = static_cast<uint16_t>(kTcoefSource[3 + 2 * symbol]) & ((1u << length) - 1);
      for (uint32_t sign = 0; sign < 2; ++sign) {
        // Code and sign are moved to the top of the 13 bits, and every value of the bits below
        // gets the same entry. A 2-bit code 10 with sign 1 starts at 5 << 10 = 5120 and fills 1024
        // entries with length 3.
        const uint32_t start = ((code << 1) | sign) << (kBits - length - 1);
        const int level = sign ? -kTcoefLevel[symbol] : kTcoefLevel[symbol];
        for (uint32_t j = 0; j < (1u << (kBits - length - 1)); ++j)
          entries[start + j] = {static_cast<int8_t>(level), kTcoefRun[symbol],
                                static_cast<uint8_t>(symbol >= kTcoefLastOneFirst),
                                static_cast<uint8_t>(length + 1)};
      }
    }
  }
};

const TcoefEventTable& EventTable() {
  // Built on the first call and shared from then on; C++ makes the initialisation of a local
  // static happen once even with several threads.
  static const TcoefEventTable table;
  return table;
}

enum EventsResult { kEventsAbandoned, kEventsDcOnly, kEventsWithAc };

// Reads events from `position` into zeroed coefficients; abandoned when an
// event carried the scan position past 63. Table events whose code and sign
// lie wholly in the data are read from the 13-bit table with the reader's
// position in a register; escapes, unknown codes and the data's last bits
// go through the reader as DecodeTcoef reads them.
EventsResult ReadEvents(const BlockContext& b, int position, int32_t* coefficients) {
  const TcoefEventEntry* table = EventTable().entries;
  // The cursor runs ahead of the reader, so the reader's position has to be written back before
  // DecodeTcoef and at every return.
  BitReadCursor cursor(*b.reader);
  int32_t ac = 0;
  for (;;) {
    TcoefEvent event;
    int32_t value;
    const TcoefEventEntry& entry = table[cursor.Peek24() >> (24 - TcoefEventTable::kBits)];
    // The length includes the sign bit, so an event whose sign is cut off at the end of the data
    // goes through DecodeTcoef, which reports the error.
    if (entry.length != 0 && entry.length <= cursor.Left()) {
      cursor.Skip(entry.length);
      event = {entry.last, entry.run, entry.level};
      // The row is indexed from level -1024, hence the offset: level -3 is at 1021.
      value = b.dequant[entry.level + 1024];  // table levels are small
    } else {
      b.reader->position = cursor.position;
      event = DecodeTcoef(b.reader, b.tcoef, b.version);
      cursor.MoveTo(b.reader->position);
      value = b.dequant[Clamp(event.level, -1024, 1023) + 1024];
    }
    position += event.run;
    // Tested before kZigzag is indexed. An event at position 63 without `last` moves on to 64, so
    // the next one ends here whatever its run; this also bounds the loop for any data.
    if (position > 63) {
      b.reader->position = cursor.position;
      return kEventsAbandoned;
    }
    coefficients[kZigzag[position]] = value;
    // Collects dequantised AC values rather than events, so AC events that all come to 0 still
    // take the cheap DC path.
    if (position > 0) ac |= value;
    ++position;
    if (event.last) {
      b.reader->position = cursor.position;
      return ac != 0 ? kEventsWithAc : kEventsDcOnly;
    }
  }
}

void FillBlock(uint16_t* block, ptrdiff_t stride, uint16_t value) {
  for (int y = 0; y < 8; ++y, block += stride)
    for (int x = 0; x < 8; ++x) block[x] = value;
}

// The transform of coefficients read from `first`: a block with no AC
// coefficient transforms to its DC's row value everywhere, unclamped (as the
// transform's own DC-only rows are).
void TransformEvents(const BlockContext& b, int first, int32_t* coefficients, uint16_t* block,
                     ptrdiff_t stride) {
  switch (ReadEvents(b, first, coefficients)) {
    case kEventsAbandoned: return;
    case kEventsDcOnly:
      // Divides the DC by 8 with rounding and adds the bias. A coefficient of 800 gives (3200 +
      // 16) >> 5 = 100, stored as 356.
      FillBlock(block, stride, static_cast<uint16_t>(((coefficients[0] * 4 + 16) >> 5) + 256));
      return;
    case kEventsWithAc: b.kernels->inverseDctBiased(coefficients, block, stride); return;
  }
}

void DecodeIntraBlock(bool coded, const BlockContext& b, uint16_t* block, ptrdiff_t stride) {
  // The DC of an intra block is in the stream even when the block is not coded; `coded` only tells
  // whether AC events follow.
  int dc = static_cast<int>(b.reader->GetBits(8));
  // The code 255 stands for 128, which as a plain code is not used in H.263.
  if (dc == 255) dc = 128;
  if (!coded) {
    FillBlock(block, stride, static_cast<uint16_t>(dc + 256));
    return;
  }
  alignas(32) int32_t coefficients[64] = {};
  // Scaled by 8, which the transform divides out again, so a block without AC ends at dc + 256,
  // the same as the uncoded case above. The events start at position 1 to keep this value.
  coefficients[0] = 8 * dc;
  TransformEvents(b, 1, coefficients, block, stride);
}

void DecodeInterBlock(bool coded, const BlockContext& b, uint16_t* block, ptrdiff_t stride) {
  if (!coded) {
    // 256 is a residual of 0 with its bias, so the later AddPrediction yields the bare prediction.
    FillBlock(block, stride, 256);
    return;
  }
  alignas(32) int32_t coefficients[64] = {};
  // An inter block has no separate DC, so its events start at position 0.
  TransformEvents(b, 0, coefficients, block, stride);
}

struct MacroblockPlanes {
  uint16_t* y;
  uint16_t* u;
  uint16_t* v;
};

MacroblockPlanes PlanesAt(const H263Frame& frame, int column, int row, ptrdiff_t lumaStride,
                          ptrdiff_t chromaStride) {
  return {frame.planes[0] + 16 * row * lumaStride + 16 * column,
          frame.planes[1] + 8 * row * chromaStride + 8 * column,
          frame.planes[2] + 8 * row * chromaStride + 8 * column};
}

// Six blocks in the order Y0..Y3, U, V; pattern bit 32 is Y0.
template <typename BlockFn>
void DecodeSixBlocks(BlockFn decodeBlock, int pattern, const BlockContext& b,
                     const MacroblockPlanes& mb, ptrdiff_t lumaStride, ptrdiff_t chromaStride) {
  // The calls follow the order of the stream. A block that is not coded still needs its call,
  // since it must be filled and, for intra, has a DC to read.
  decodeBlock(pattern & 32, b, mb.y, lumaStride);
  decodeBlock(pattern & 16, b, mb.y + 8, lumaStride);
  decodeBlock(pattern & 8, b, mb.y + 8 * lumaStride, lumaStride);
  decodeBlock(pattern & 4, b, mb.y + 8 * lumaStride + 8, lumaStride);
  decodeBlock(pattern & 2, b, mb.u, chromaStride);
  decodeBlock(pattern & 1, b, mb.v, chromaStride);
}

// Only for intra macroblocks; in inter ones addPrediction removes the bias, and doing both would
// take off 256 twice.
void ClampMacroblock(const H263DecoderKernels& k, const MacroblockPlanes& mb, ptrdiff_t lumaStride,
                     ptrdiff_t chromaStride) {
  k.clampBlock[1](mb.y, lumaStride);
  k.clampBlock[0](mb.u, chromaStride);
  k.clampBlock[0](mb.v, chromaStride);
}

// Adds the half-sample prediction of a size x size block at (x, y) to the
// biased residual already in `dst`.
void AddPrediction(const H263DecoderKernels& k, int size, uint16_t* dst, ptrdiff_t stride,
                   const uint16_t* reference, int x, int y, int vx, int vy) {
  assert(x + (vx >> 1) >= -kH263Border && y + (vy >> 1) >= -kH263Border);
  // The shift rounds down and the low bit is the half-sample flag, which also works for negative
  // vectors: -3 gives whole position -2 plus a half, that is -1.5.
  const uint16_t* a = reference + (y + (vy >> 1)) * stride + x + (vx >> 1);
  k.addPrediction[size == 16](dst, a, stride, vx & 1, vy & 1);
}

// Halves a luma vector for the half-size chroma planes; results that fall between half-sample
// positions go to the odd value. So 4 gives 2, 5, 6 and 7 all give 3, and the negative side
// mirrors this.
int ChromaFromLuma(int v) {
  if (v == 0) return 0;
  if (v < 0) return -ChromaFromLuma(-v);
  return v % 4 == 0 ? v / 2 : (v / 2) | 1;
}

// The sum of four vectors is a chroma vector in sixteenths of a sample, rounded to half samples by
// the table. A sum of 20 gives kT[4] + 2 = 3, just as ChromaFromLuma(5) does for four equal
// vectors of 5.
int ChromaFromSum(int s) {
  static const int kT[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
  int magnitude = s < 0 ? -s : s;
  int c = kT[magnitude % 16] + 2 * (magnitude / 16);
  return s < 0 ? -c : c;
}

// Each macroblock owns eight values in `vectors`, four x, y pairs in half samples. Type 2 uses all
// four pairs, the one-vector types just the first.
struct VectorContext {
  const int16_t* types;
  int32_t* vectors;
  int columns;
};

struct Vec {
  int x, y;
};

// Vector `block` (1..4) of macroblock `mb`; one-vector macroblocks answer
// with their vector.
Vec BlockVector(const VectorContext& ctx, int mb, int block) {
  int pair = ctx.types[mb] == 2 ? block - 1 : 0;
  return {ctx.vectors[mb * 8 + 2 * pair], ctx.vectors[mb * 8 + 2 * pair + 1]};
}

// Reads a pair of the macroblock being decoded, so it may be asked only for blocks whose vectors
// are already stored.
Vec OwnVector(const VectorContext& ctx, int mb, int block) {
  return {ctx.vectors[mb * 8 + 2 * (block - 1)], ctx.vectors[mb * 8 + 2 * (block - 1) + 1]};
}

int Median(int a, int b, int c) {
  int hi = a > b ? (a > c ? a : c) : (b > c ? b : c);
  int lo = a < b ? (a < c ? a : c) : (b < c ? b : c);
  // The middle value is what remains of the sum: for 3, -2 and 7 it is 8 - 7 + 2 = 3.
  return a + b + c - hi - lo;
}

// Predicts a vector as the median, for x and y separately, of three neighbours: a mostly to the
// left, b and c mostly above. k is 0 for a single vector or 1..4 for a block. Neighbours outside
// the picture count as zero, except as handled at the end.
Vec PredictMotionVector(const VectorContext& ctx, int k, bool firstRow, int mb) {
  const int column = mb % ctx.columns;
  const bool hasLeft = column > 0, hasRight = column < ctx.columns - 1;
  Vec a{0, 0}, b{0, 0}, c{0, 0};
  bool bAvailable = true, cAvailable = true;
  switch (k) {
    case 0:
    case 1:
      if (hasLeft) a = BlockVector(ctx, mb - 1, 2);
      bAvailable = !firstRow;
      cAvailable = !firstRow && hasRight;
      if (bAvailable) b = BlockVector(ctx, mb - ctx.columns, 3);
      if (cAvailable) c = BlockVector(ctx, mb - ctx.columns + 1, 3);
      break;
    case 2:
      a = OwnVector(ctx, mb, 1);
      bAvailable = !firstRow;
      cAvailable = !firstRow && hasRight;
      if (bAvailable) b = BlockVector(ctx, mb - ctx.columns, 4);
      if (cAvailable) c = BlockVector(ctx, mb - ctx.columns + 1, 3);
      break;
    case 3:
      if (hasLeft) a = BlockVector(ctx, mb - 1, 4);
      b = OwnVector(ctx, mb, 1);
      c = OwnVector(ctx, mb, 2);
      break;
    default:
      // Block 4 depends wholly on blocks 1 to 3 of its own macroblock, so the picture's edges do
      // not matter.
      a = OwnVector(ctx, mb, 3);
      b = OwnVector(ctx, mb, 1);
      c = OwnVector(ctx, mb, 2);
      break;
  }
  // In the first row nothing lies above, and the median becomes the left vector itself. In the
  // last column of other rows only c is missing and stays 0: a = 6, b = 4 gives 4.
  if (k <= 2 && !bAvailable && !cAvailable) b = c = a;
  return {Median(a.x, b.x, c.x), Median(a.y, b.y, c.y)};
}

// Keeps vectors in -32..31 half samples by wrapping, as differences are coded modulo 64: 20 + 15 =
// 35 becomes -29. The single step is enough for sums from -96 to 95.
int WrapVector(int v) {
  if (v < -32) v += 64;
  if (v > 31) v -= 64;
  return v;
}

void DecodeMotionVectors(const VectorContext& ctx, int mb, BitBuffer* reader, bool firstRow) {
  const VlcDecodeTable* mvd = DecoderVlcTable(kVlcMvd);
  const bool four = ctx.types[mb] == 2;
  for (int k = four ? 1 : 0; k <= (four ? 4 : 0); ++k) {
    int32_t dx = 0, dy = 0;
    mvd->Decode(reader, &dx);
    mvd->Decode(reader, &dy);
    // Blocks 2 to 4 are predicted from vectors stored in earlier rounds of this loop, so each one
    // must be stored before the next is predicted.
    Vec p = PredictMotionVector(ctx, k, firstRow, mb);
    int pair = k == 0 ? 0 : k - 1;
    ctx.vectors[mb * 8 + 2 * pair] = WrapVector(p.x + dx);
    ctx.vectors[mb * 8 + 2 * pair + 1] = WrapVector(p.y + dy);
  }
}

// Adds the prediction to a macroblock whose six residual blocks are already in `dst`, all read
// from the reference and never from the frame being built.
int MotionCompensateMacroblock(const H263DecoderKernels& k, const VectorContext& ctx, int mb,
                               int x, int y, const MacroblockPlanes& dst,
                               const H263Frame& reference, ptrdiff_t lumaStride,
                               ptrdiff_t chromaStride) {
  const int32_t* v = ctx.vectors + mb * 8;
  int cx, cy;
  switch (ctx.types[mb]) {
    case 0:
    case 1:
      AddPrediction(k, 16, dst.y, lumaStride, reference.planes[0], x, y, v[0], v[1]);
      cx = ChromaFromLuma(v[0]);
      cy = ChromaFromLuma(v[1]);
      break;
    case 2:
      for (int b = 0; b < 4; ++b) {
        int ox = (b & 1) * 8, oy = (b >> 1) * 8;
        AddPrediction(k, 8, dst.y + oy * lumaStride + ox, lumaStride, reference.planes[0], x + ox,
                      y + oy, v[2 * b], v[2 * b + 1]);
      }
      // With four luma vectors the chroma blocks still use one vector, made from their sum.
      cx = ChromaFromSum(v[0] + v[2] + v[4] + v[6]);
      cy = ChromaFromSum(v[1] + v[3] + v[5] + v[7]);
      break;
    default:
      return kH263BadMacroblockType;
  }
  AddPrediction(k, 8, dst.u, chromaStride, reference.planes[1], x / 2, y / 2, cx, cy);
  AddPrediction(k, 8, dst.v, chromaStride, reference.planes[2], x / 2, y / 2, cx, cy);
  return 0;
}

// Source and target are finished samples without bias, so a skipped macroblock needs no clamping.
void CopyBlockSamples(uint16_t* dst, const uint16_t* src, ptrdiff_t stride, int size) {
  for (int y = 0; y < size; ++y, dst += stride, src += stride)
    std::memcpy(dst, src, size * sizeof(uint16_t));
}

}  // namespace

int H263Decoder::DecodeIntraPicture(const H263PictureHeader& header, H263Frame& frame) {
  const VlcDecodeTable* mcbpcTable = DecoderVlcTable(kVlcIntraMcbpc);
  const VlcDecodeTable* cbpyTable = DecoderVlcTable(kVlcCbpy);
  const int columns = alignedWidth / 16, rows = alignedHeight / 16;
  int quantiser = Clamp(header.quantiser, 1, 31);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      // Damaged or short data ends the picture with 0 and the macroblocks after it are not
      // written; the error stays in the reader.
      if (reader->error) return 0;
      int32_t mcbpc = kIntraMcbpcStuffing;
      while (mcbpc == kIntraMcbpcStuffing)
        if (!mcbpcTable->Decode(reader, &mcbpc)) return 0;
      int32_t cbpy = 0;
      if (!cbpyTable->Decode(reader, &cbpy)) return 0;
      // The change is relative and lasts: the quantiser runs on into the following macroblocks,
      // held in 1..31.
      if (mcbpc & 4) quantiser = Clamp(quantiser + kDquantDelta[reader->GetBits(2)], 1, 31);
      MacroblockPlanes mb = PlanesAt(frame, column, row, lumaStride, chromaStride);
      const BlockContext blocks(reader, header.version, quantiser, kernels);
      // The four luma bits go above the two chroma bits: luma 9 with chroma 2 gives 38, so Y0, Y3
      // and U are coded.
      DecodeSixBlocks(DecodeIntraBlock, (cbpy << 2) | (mcbpc & 3), blocks, mb, lumaStride,
                      chromaStride);
      macroblockQuantisers[row * columns + column] = quantiser;
      // Until this point the samples carry the bias, so it must run before the frame is shown or
      // used as a reference.
      ClampMacroblock(*kernels, mb, lumaStride, chromaStride);
    }
  return 0;
}

int H263Decoder::DecodeInterPicture(const H263PictureHeader& header, H263Frame& frame,
                                    const H263Frame& reference) {
  const VlcDecodeTable* mcbpcTable = DecoderVlcTable(kVlcInterMcbpc);
  const VlcDecodeTable* cbpyTable = DecoderVlcTable(kVlcCbpy);
  const int columns = alignedWidth / 16, rows = alignedHeight / 16;
  const VectorContext ctx{macroblockTypes, motionVectors, columns};
  int quantiser = Clamp(header.quantiser, 1, 31);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const int index = row * columns + column;
      MacroblockPlanes mb = PlanesAt(frame, column, row, lumaStride, chromaStride);
      int32_t mcbpc = kInterMcbpcStuffing;
      bool skipped = false;
      while (mcbpc == kInterMcbpcStuffing) {
        if (reader->error) return 0;
        // The skip bit stands before every macroblock code, so it is read again after each
        // stuffing code.
        if (reader->GetBits(1) == 1) {
          skipped = true;
          break;
        }
        if (!mcbpcTable->Decode(reader, &mcbpc)) return 0;
      }
      if (skipped) {
        MacroblockPlanes ref = PlanesAt(reference, column, row, lumaStride, chromaStride);
        CopyBlockSamples(mb.y, ref.y, lumaStride, 16);
        CopyBlockSamples(mb.u, ref.u, chromaStride, 8);
        CopyBlockSamples(mb.v, ref.v, chromaStride, 8);
        macroblockTypes[index] = 0;
        continue;
      }
      // The code packs both: 9 means type 2 with chroma pattern 1.
      const int type = mcbpc / 4, cbpc = mcbpc % 4;
      if (type > 4) return kH263BadMacroblockType;
      // Stored before the vectors are decoded, because DecodeMotionVectors takes the number of
      // vectors from it.
      macroblockTypes[index] = static_cast<int16_t>(type);
      int32_t cbpy = 0;
      if (!cbpyTable->Decode(reader, &cbpy)) return 0;
      if (type == 1 || type == 4)
        quantiser = Clamp(quantiser + kDquantDelta[reader->GetBits(2)], 1, 31);
      const BlockContext blocks(reader, header.version, quantiser, kernels);
      if (type <= 2) {
        DecodeMotionVectors(ctx, index, reader, row == 0);
        // Inter macroblocks code the luma pattern inverted, so a cbpy of 15 means that no luma
        // block has coefficients. The vectors come before the blocks in the stream, and
        // compensation follows because it adds to the decoded residual.
        DecodeSixBlocks(DecodeInterBlock, ((cbpy ^ 15) << 2) | cbpc, blocks, mb, lumaStride,
                        chromaStride);
        int result = MotionCompensateMacroblock(*kernels, ctx, index, 16 * column, 16 * row, mb,
                                                reference, lumaStride, chromaStride);
        if (result != 0) return result;
      } else {
        // Intra macroblocks in an inter picture use the luma pattern as it is and need the clamp,
        // as no prediction is added.
        DecodeSixBlocks(DecodeIntraBlock, (cbpy << 2) | cbpc, blocks, mb, lumaStride, chromaStride);
        ClampMacroblock(*kernels, mb, lumaStride, chromaStride);
      }
      macroblockQuantisers[index] = quantiser;
    }
  return 0;
}

}  // namespace vxm
