/*
 * Decodes VP6 frames into a set of three buffers and optionally post-processes the picture handed
 * out. DecodeFrame parses the header, which may reallocate everything for a new size, then reads
 * the models and, macroblock by macroblock, modes, tokens, DC prediction and reconstruction.
 * Blocks are drawn into frames_[0] from the previous picture in frames_[1] and the golden one in
 * frames_[2]; a swap then makes the new picture the previous one. GetFrame picks a post-processing
 * level from measured times and writes to a separate buffer, so it belongs after a successful
 * DecodeFrame.
 */
#include "media/codec/vp6/vp6_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "media/codec/codec_memory.h"
#include "media/codec/vp6/vp6_kernels.h"
#include "media/codec/vp6/vp6_tables.h"
#include "platform/system/clock.h"

namespace vxm {

namespace {

// Border in luma samples on each side, equal to the three macroblocks that the row and column
// loops skip.
constexpr int kBorder = 48;

uint64_t NowMicroseconds() {
  const uint64_t frequency = PerformanceFrequency();
  if (frequency == 0) return 0;
  const uint64_t ticks = ReadPerformanceCounter();
  // Whole seconds and the remainder are converted separately, so that a large counter does not
  // overflow when multiplied. At 10000000 ticks per second, 25000000 ticks give 2000000 + 500000.
  return ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
}

// The first time a mean is measured it takes the value, then (7 mean + t) / 8.
uint32_t RunningMean(uint32_t mean, uint32_t t) { return mean == 0 ? t : (7 * mean + t) / 8; }

}  // namespace

// Refills the tables only when q differs from the last one built. Entry 0 is the DC factor, the
// other 63 share the AC factor.
void Vp6Quantizer::Rebuild() {
  if (q == lastQ) return;
  const int16_t dc = int16_t(4 * kVp6DcQuant[q & 63]), ac = int16_t(4 * kVp6AcQuant[q & 63]);
  luma[0] = chroma[0] = dc;
  for (int i = 1; i < 64; ++i) luma[i] = chroma[i] = ac;
  lastQ = q;
}

// Returns null if memory runs out. A width or height of 0 or less is accepted and leaves the
// allocation to the first key frame. The caller owns the result.
Vp6Decoder* Vp6Decoder::Create(int width, int height, uint32_t processorMhz) {
  auto* d = new (std::nothrow) Vp6Decoder();
  if (d == nullptr) return nullptr;
  d->kernels_ = &Vp6SelectedKernels();
  d->processorMhz_ = processorMhz == 0 ? 500 : processorMhz;
  d->initialWidth_ = width;
  d->initialHeight_ = height;
  // No coded q is -1, so the first Rebuild always fills the tables.
  d->quant_.lastQ = -1;
  if (width > 0 && height > 0 && !d->AllocateForSize(width, height)) {
    delete d;
    return nullptr;
  }
  if (width <= 0 || height <= 0) d->ppLevel_ = d->InitialAutoLevel();
  return d;
}

Vp6Decoder::~Vp6Decoder() { FreeSizeMemory(); }

// The pointers are cleared because this runs again before each allocation, after a failed one and
// in the destructor.
void Vp6Decoder::FreeSizeMemory() {
  for (Vp6FrameBuffer& f : frames_) f.Free();
  postOutput_.Free();
  post_.Free();
  CodecAlignedFree(mbModes_);
  CodecAlignedFree(mbVectors_);
  CodecAlignedFree(aboveY_);
  CodecAlignedFree(aboveU_);
  CodecAlignedFree(aboveV_);
  CodecAlignedFree(coeffBlocks_);
  mbModes_ = nullptr;
  mbVectors_ = nullptr;
  aboveY_ = aboveU_ = aboveV_ = nullptr;
  coeffBlocks_ = nullptr;
  sizeReady_ = false;
}

// Drops all memory of the old size, then allocates for the new one. On failure everything is freed
// and sizeReady_ stays false, so the next key frame tries again.
bool Vp6Decoder::AllocateForSize(int width, int height) {
  FreeSizeMemory();
  ++allocations_;
  width_ = width;
  height_ = height;
  if (ppBudget_ != 0) ppLevel_ = InitialAutoLevel();
  lumaStride_ = width + 2 * kBorder;
  // Rounded up to a multiple of 16: width 176 gives 272 / 2 = 136, then 144.
  chromaStride_ = ((width + 2 * kBorder) / 2 + 15) & ~15;
  hFragments_ = width / 8;
  vFragments_ = height / 8;
  // Partial macroblocks count as whole ones, and three are added on each side. A 176x144 picture
  // has 15 rows and 17 columns.
  mbRows_ = height / 16 + (height % 16 != 0 ? 1 : 0) + 6;
  mbCols_ = width / 16 + (width % 16 != 0 ? 1 : 0) + 6;
  mbCount_ = mbRows_ * mbCols_;
  // The planes are addressed from one base pointer. For 176x144, U starts at 240 * 272 = 65280 and
  // V at 65280 + 120 * 144 = 82560.
  uOffset_ = size_t(height + 2 * kBorder) * size_t(lumaStride_);
  vOffset_ = uOffset_ + size_t((height + 2 * kBorder) / 2) * size_t(chromaStride_);
  static const int kNeighbours[12][2] = {{-1, 0},  {0, -1},  {-1, -1}, {-1, 1},
                                         {-2, 0},  {0, -2},  {-1, -2}, {-2, -1},
                                         {-2, 1},  {-1, 2},  {-2, -2}, {-2, 2}};
  // Turns row and column steps into distances within the per-macroblock arrays: with 17 columns,
  // one row up is -17. Steps of two stay inside the arrays thanks to the three border macroblocks.
  for (int i = 0; i < 12; ++i) neighbourOffsets_[i] = kNeighbours[i][0] * mbCols_ + kNeighbours[i][1];

  coeffBlocks_ = static_cast<int16_t*>(CodecAlignedAlloc(6 * 64 * sizeof(int16_t), 32));
  // The extra entries make room for indices that include the border: at width 176 the last column,
  // 13, uses entries 26 and 27 of 30.
  aboveY_ = static_cast<Vp6Context*>(CodecAlignedAlloc(size_t(hFragments_ + 8) * sizeof(Vp6Context), 32));
  aboveU_ = static_cast<Vp6Context*>(CodecAlignedAlloc(size_t(hFragments_ / 2 + 8) * sizeof(Vp6Context), 32));
  aboveV_ = static_cast<Vp6Context*>(CodecAlignedAlloc(size_t(hFragments_ / 2 + 8) * sizeof(Vp6Context), 32));
  mbModes_ = static_cast<int8_t*>(CodecAlignedAlloc(size_t(mbCount_), 32));
  mbVectors_ = static_cast<Vp6Vector*>(CodecAlignedAlloc(size_t(mbCount_) * sizeof(Vp6Vector), 32));
  bool ok = coeffBlocks_ != nullptr && aboveY_ != nullptr && aboveU_ != nullptr &&
            aboveV_ != nullptr && mbModes_ != nullptr && mbVectors_ != nullptr;
  for (int i = 0; ok && i < 3; ++i) ok = frames_[i].Create(width, height, kBorder, alphaOnly_) == 0;
  ok = ok && postOutput_.Create(width, height, kBorder, alphaOnly_) == 0;
  ok = ok && post_.Allocate(width, height);
  if (!ok) {
    FreeSizeMemory();
    return false;
  }
  std::memset(coeffBlocks_, 0, 6 * 64 * sizeof(int16_t));
  // Mode 1 is intra, so border macroblocks read as intra with a zero vector.
  std::memset(mbModes_, 1, size_t(mbCount_));
  std::fill(mbVectors_, mbVectors_ + mbCount_, Vp6Vector{});
  // Must follow the allocation, since the block states keep pointers into coeffBlocks_ and copies
  // of the strides.
  InitBlockStates();
  sizeReady_ = true;
  return true;
}

void Vp6Decoder::InitBlockStates() {
  for (int b = 0; b < 6; ++b) {
    Vp6BlockState& block = blocks_[b];
    const bool luma = b < 4;
    block.dequant = luma ? quant_.luma : quant_.chroma;
    block.coeffs = coeffBlocks_ + 64 * b;
    // The same vector counts quarter samples in luma and eighths in the half-size chroma planes.
    block.vectorShift = luma ? 2 : 3;
    block.fractionMask = luma ? 3 : 7;
    block.stride = luma ? lumaStride_ : chromaStride_;
    // Blocks 0 and 1 share a left context, as do 2 and 3, so what block 0 leaves there is what
    // block 1 sees as its left neighbour.
    block.left = luma ? &left_[b >> 1] : &left_[b - 2];
    block.lastDc = lastDc_[luma ? 0 : b - 3];
    block.mode = 1;
    block.vector = Vp6Vector{};
  }
}

// Reads the fixed bits first, then the rest through bool1_, which is left positioned at the
// models. Key frames set version and profile; later frames rely on them. A false return may come
// after some members have changed.
bool Vp6Decoder::ParseHeader(const uint8_t* data, size_t length) {
  if (data == nullptr || length == 0) return false;
  RawBitReader raw;
  raw.Init(data, length);
  frameType_ = int(raw.ReadBits(1));
  const int q = int(raw.ReadBits(6));
  multiStream_ = int(raw.ReadBits(1));
  if (frameType_ == 0) {
    version_ = int(raw.ReadBits(5));
    if (version_ > 8) return false;
    profile_ = int(raw.ReadBits(2));
    if (raw.ReadBits(1) != 0) return false;  // interlaced
    if (multiStream_ == 0 && profile_ != 0) {
      // The bits read so far fill 2 bytes (1 + 6 + 1 + 5 + 2 + 1); the 16-bit partition offset
      // makes it 4. On inter frames the counts are 1 and 3.
      boolStart_ = 2;
    } else {
      partitionOffset_ = raw.ReadBits(16);
      boolStart_ = 4;
    }
    if (length <= boolStart_) return false;
    bool1_.Init(data + boolStart_, length - boolStart_);
    const int rows = int(bool1_.ReadBits(8));
    const int cols = int(bool1_.ReadBits(8));
    // These values are not used but have to be read to keep the decoder in step with the stream.
    bool1_.ReadBits(8);
    bool1_.ReadBits(8);
    bool1_.ReadBits(2);
    if (rows == 0 || cols == 0) return false;
    // Rows and columns are coded in macroblocks, while the members count 8-sample fragments: 9
    // rows match 18 fragments, or 144 lines.
    if (!sizeReady_ || 2 * rows != vFragments_ || 2 * cols != hFragments_) {
      if (!AllocateForSize(16 * cols, 16 * rows)) return false;
    }
    if (profile_ != 0) {
      if (bool1_.ReadBool(128)) {
        filterMode_ = 2;
        // Up to version 7 the coded threshold is in units of 32, so 5 means 160.
        varianceThreshold_ = bool1_.ReadBits(5) << (version_ <= 7 ? 5 : 0);
        maxVectorExp_ = int(bool1_.ReadBits(3));
      } else {
        filterMode_ = bool1_.ReadBool(128);
      }
      filterSet_ = version_ > 7 ? int(bool1_.ReadBits(4)) : 16;
    }
  } else {
    // Inter frames carry no dimensions, so they are refused until a size has been set up.
    if (!sized()) return false;
    if (multiStream_ == 0 && profile_ != 0) {
      boolStart_ = 1;
    } else {
      partitionOffset_ = raw.ReadBits(16);
      boolStart_ = 3;
    }
    if (length <= boolStart_) return false;
    bool1_.Init(data + boolStart_, length - boolStart_);
    goldenRefresh_ = bool1_.ReadBool(128) != 0;
    if (profile_ != 0) {
      deblockFlag_ = bool1_.ReadBool(128);
      // The flag ends up as 0, 2 or 3; BuildPrediction only tests it against 0.
      if (deblockFlag_ != 0) deblockFlag_ = 2 + bool1_.ReadBool(128);
      if (version_ <= 7) {
        filterSet_ = 16;
      } else if (bool1_.ReadBool(128)) {
        // Without an update bit the filter settings of earlier frames stay in force.
        if (bool1_.ReadBool(128)) {
          filterMode_ = 2;
          varianceThreshold_ = bool1_.ReadBits(5);
          maxVectorExp_ = int(bool1_.ReadBits(3));
        } else {
          filterMode_ = bool1_.ReadBool(128);
        }
        filterSet_ = int(bool1_.ReadBits(4));
      }
    }
  }
  useHuffman_ = bool1_.ReadBool(128) != 0;
  quant_.q = q;
  quant_.Rebuild();
  return sized();
}

// Returns false before any macroblock is decoded and before the buffers are swapped.
bool Vp6Decoder::DecodeFrame(const uint8_t* data, size_t length) {
  const uint64_t start = NowMicroseconds();
  if (!ParseHeader(data, length)) return false;
  BoolDecoder* tokenBool = nullptr;
  Vp6HuffmanBitReader* tokenHuffman = nullptr;
  // With a single partition the tokens follow in the same bool decoder as the header and models;
  // otherwise they have a partition of their own.
  if (multiStream_ == 0 && profile_ != 0) {
    tokenBool = &bool1_;
  } else {
    // The second partition must lie inside the frame, after the header.
    if (partitionOffset_ >= length || partitionOffset_ < boolStart_) return false;
    const uint8_t* partition = data + partitionOffset_;
    const size_t size = length - partitionOffset_;
    if (useHuffman_) {
      huffman_.Init(partition, size);
      tokenHuffman = &huffman_;
    } else {
      bool2_.Init(partition, size);
      tokenBool = &bool2_;
    }
  }
  DecodeFrameData(tokenBool, tokenHuffman);

  // The new picture becomes frames_[1], and the old previous picture will be overwritten by the
  // next frame.
  std::swap(frames_[0], frames_[1]);
  // Vectors may point outside the picture, so the border is filled before the frame serves as a
  // reference. The golden copy comes afterwards and thus includes the border.
  frames_[1].ExtendBorders(alphaOnly_);
  if (frameType_ == 0 || goldenRefresh_) frames_[2].CopyFrom(frames_[1], alphaOnly_);
  kernels_->clearSimdState();
  // Inter frames move the mean by about a quarter: mean 40 and q 20 give (20 + 120 + 2) / 4 = 35.
  // Post-processing uses it as its quantizer.
  meanQ_ = frameType_ == 0 ? quant_.q : (quant_.q + 3 * meanQ_ + 2) / 4;
  const uint64_t elapsed = NowMicroseconds() - start;
  lastDecodeTime = uint32_t(std::min<uint64_t>(elapsed, 0xFFFFFFFFu));
  meanDecodeTime = RunningMean(meanDecodeTime, lastDecodeTime);
  return true;
}

// Reads the models in stream order, then decodes the macroblocks row by row. A key frame first
// resets every model, so that nothing depends on earlier frames.
void Vp6Decoder::DecodeFrameData(BoolDecoder* tokenBool, Vp6HuffmanBitReader* tokenHuffman) {
  const bool key = frameType_ == 0;
  if (key) {
    ResetModeModels();
    std::memset(mbModes_, 1, size_t(mbCount_));
    std::fill(mbVectors_, mbVectors_ + mbCount_, Vp6Vector{});
    ResetCoefficientModel();
  } else {
    ReadModeModel();
    ReadVectorModel();
    previousMode_ = 0;
  }
  ReadCoefficientModel(key);
  if (tokenHuffman != nullptr) {
    BuildHuffmanTrees();
    bandTable_ = kVp6HuffmanBands;
    dcZeroRun_[0] = dcZeroRun_[1] = 0;
    eobRun_[0] = eobRun_[1] = 0;
  } else {
    bandTable_ = kVp6BoolBands;
  }
  const Vp6Context empty{0, 4, 0};
  // The above contexts restart with each frame and the left ones with each row, so no flag or DC
  // carries over from the last picture or from the end of the row before.
  std::fill(aboveY_, aboveY_ + hFragments_ + 8, empty);
  std::fill(aboveU_, aboveU_ + hFragments_ / 2 + 8, empty);
  std::fill(aboveV_, aboveV_ + hFragments_ / 2 + 8, empty);
  for (int16_t* triple : lastDc_) triple[0] = triple[1] = triple[2] = 0;
  // These are the starting values PredictDc uses when no neighbour matches: 128 for both chroma
  // planes under reference 0, otherwise 0.
  lastDc_[1][0] = lastDc_[2][0] = 128;
  // Visits only macroblocks inside the border: 15 rows run from 3 to 11, which is 9 rows.
  for (int r = 3; r <= mbRows_ - 4; ++r) {
    std::fill(left_, left_ + 4, empty);
    for (int c = 3; c <= mbCols_ - 4; ++c) DecodeMacroblock(r, c, tokenBool, tokenHuffman);
  }
}

// Sets up the positions and contexts of the six blocks, then reads the modes, then the tokens.
// Every block is parsed before any is reconstructed.
void Vp6Decoder::DecodeMacroblock(int row, int column, BoolDecoder* tokenBool,
                                  Vp6HuffmanBitReader* tokenHuffman) {
  // Row and column include the three border macroblocks, so the products already skip the
  // 48-sample border.
  const size_t luma = size_t(16 * row) * size_t(lumaStride_) + size_t(16 * column);
  const size_t chroma = size_t(8 * row) * size_t(chromaStride_) + size_t(8 * column);
  for (int b = 0; b < 4; ++b) {
    Vp6BlockState& block = blocks_[b];
    block.offset = luma + size_t(b & 1) * 8 + size_t(b >> 1) * 8 * size_t(lumaStride_);
    block.above = &aboveY_[2 * column + (b & 1)];
    // Position without the border, which BuildPrediction needs to limit vectors.
    block.planeX = 16 * (column - 3) + (b & 1) * 8;
    block.planeY = 16 * (row - 3) + (b >> 1) * 8;
  }
  blocks_[4].offset = uOffset_ + chroma;
  blocks_[5].offset = vOffset_ + chroma;
  blocks_[4].above = &aboveU_[column];
  blocks_[5].above = &aboveV_[column];
  for (int b = 4; b < 6; ++b) {
    blocks_[b].planeX = 8 * (column - 3);
    blocks_[b].planeY = 8 * (row - 3);
  }

  if (frameType_ != 0) {
    DecodeModeAndVectors(row * mbCols_ + column);
  } else {
    mbMode_ = 1;
    for (Vp6BlockState& block : blocks_) {
      block.mode = 1;
      block.vector = Vp6Vector{};
    }
  }
  if (tokenHuffman != nullptr) DecodeTokensHuffman(*tokenHuffman);
  else DecodeTokensBool(*tokenBool);
  PredictDc();
  // With alphaOnly_ the chroma tokens still have to be parsed to stay in step, but their
  // coefficients are only cleared for the next macroblock.
  const int reconstructed = alphaOnly_ ? 4 : 6;
  for (int b = 0; b < 6; ++b) {
    if (b < reconstructed) ReconstructBlock(b, frames_[0]);
    else std::memset(blocks_[b].coeffs, 0, 64 * sizeof(int16_t));
  }
}

// Adds a predicted DC to each block's coded difference. A neighbour counts only if it used the
// same reference; with two the mean is taken, truncated towards zero (10 and 15 give 12), and with
// none the last DC of that plane and reference. The blocks must go in order, because each one
// updates the contexts the next one reads.
void Vp6Decoder::PredictDc() {
  const int ref = kVp6ModeReference[mbMode_];
  for (Vp6BlockState& block : blocks_) {
    int pred = block.lastDc[ref];
    const bool left = block.left->refFrame == ref, above = block.above->refFrame == ref;
    if (left) pred = block.left->dc;
    if (above) pred = block.above->dc;
    if (left && above) pred = (block.left->dc + block.above->dc) / 2;
    const int16_t dc = int16_t(block.coeffs[0] + pred);
    block.coeffs[0] = dc;
    block.lastDc[ref] = dc;
    block.left->dc = block.above->dc = dc;
    block.left->refFrame = block.above->refFrame = int16_t(ref);
  }
}

void Vp6Decoder::ReconstructBlock(int b, Vp6FrameBuffer& target) {
  Vp6BlockState& block = blocks_[b];
  const Vp6Kernels& k = *kernels_;
  // The end position selects a transform by how far the coefficients reach. The table needs
  // entries 0 to 64, since 63 + 1 occurs for versions above 6.
  k.inverseTransform[std::clamp(block.endPosition, 0, 64)](block.coeffs, block.dequant, residual_);
  // The token readers write only non-zero values and rely on finding zeros here.
  std::memset(block.coeffs, 0, 64 * sizeof(int16_t));
  uint8_t* dst = target.base + block.offset;
  // Modes 0 and 5 use the block at the same position in the previous or golden frame, without
  // looking at the vector. The default case is motion compensated.
  switch (block.mode) {
    case 0: k.reconstructInter(scratch16_, dst, frames_[1].base + block.offset, residual_, block.stride); break;
    case 5: k.reconstructInter(scratch16_, dst, frames_[2].base + block.offset, residual_, block.stride); break;
    case 1: k.reconstructIntra(scratch16_, dst, residual_, block.stride); break;
    default:
      BuildPrediction(block, b < 4 ? 0 : 1, prediction_);
      k.reconstructPredicted(prediction_, residual_, dst, block.stride);
      break;
  }
}

// Fetches the block a vector points to and writes it as 16-bit samples, interpolated if the vector
// has a fraction.
void Vp6Decoder::BuildPrediction(const Vp6BlockState& block, int plane, int16_t* out) {
  const Vp6Kernels& k = *kernels_;
  const bool golden = block.mode == 5 || block.mode == 6 || block.mode == 8 || block.mode == 9;
  const Vp6FrameBuffer& ref = frames_[golden ? 2 : 1];
  const int vx = block.vector.x, vy = block.vector.y;
  const int divisor = 1 << block.vectorShift;
  // The division truncates towards zero while the mask keeps the two's complement fraction. A luma
  // vx of -5 gives ix = -1 and fx = 3, as -1.25 is -2 + 3/4; that is why src1 below lies one
  // sample back for negative vectors.
  int ix = vx / divisor, iy = vy / divisor;
  const int fx = vx & block.fractionMask, fy = vy & block.fractionMask;
  // Vectors that reach past the border are held at its edge: the area read
  // (two samples before to nine after the position) stays in the plane.
  const int border = plane == 0 ? kBorder : kBorder / 2;
  const int planeWidth = plane == 0 ? width_ : width_ / 2;
  const int planeHeight = plane == 0 ? height_ : height_ / 2;
  // At luma width 176 the position is held to -46..214, so the samples read span -48..223, exactly
  // the bordered row.
  ix = std::clamp(block.planeX + ix, 2 - border, planeWidth + border - 10) - block.planeX;
  iy = std::clamp(block.planeY + iy, 2 - border, planeHeight + border - 10) - block.planeY;
  const ptrdiff_t st = block.stride;
  const uint8_t* src = ref.base + block.offset;
  const uint8_t* src0;
  ptrdiff_t stride;
  if (profile_ != 0 && deblockFlag_ != 0) {
    // The filters work on a copy with two samples of margin, so the reference frame itself stays
    // unchanged.
    k.copyBlock12x12(src + (iy - 2) * st + ix - 2, fetch_, st, 16);
    // Distance from the block start to the next 8-sample edge of the reference: ix = 3 gives 5. At
    // 0 the block is aligned and no edge runs through it.
    const int ox = (-ix) & 7, oy = (-iy) & 7;
    if (ox != 0) k.loopFilterVerticalEdge(quant_.q, fetch_ + 2 + ox, 16);
    if (oy != 0) k.loopFilterHorizontalEdge(quant_.q, fetch_ + (2 + oy) * 16, 16);
    src0 = fetch_ + 2 * 16 + 2;
    stride = 16;
  } else {
    src0 = src + iy * st + ix;
    stride = st;
  }
  const uint8_t* src1 = src0;
  if (fx != 0) src1 += vx > 0 ? 1 : -1;
  if (fy != 0) src1 += vy > 0 ? stride : -stride;
  // Without a fraction the samples are only widened to 16 bits.
  if (src1 == src0) {
    k.expandBlock8x8(src0, out, stride);
    return;
  }
  int fourTap = 0, set = filterSet_;
  // Only luma can switch to four taps; chroma keeps fourTap at 0.
  if (plane == 0) {
    if (profile_ == 0) {
      set = 14;
    } else if (filterMode_ == 1) {
      fourTap = 1;
    } else if (filterMode_ == 2) {
      // Exponent 3 gives a limit of 16 quarter samples, or four whole ones; longer vectors do
      // without the four-tap filter. Exponent 0 turns the limit off.
      const int limit = 1 << (maxVectorExp_ + 1);
      if (maxVectorExp_ != 0 && (std::abs(vx) > limit || std::abs(vy) > limit)) {
        fourTap = 0;
      } else if (varianceThreshold_ == 0) {
        fourTap = 1;
      } else {
        uint32_t sum = 0, squares = 0;
        for (int r = 0; r < 8; r += 2)
          for (int c = 0; c < 8; c += 2) {
            const uint32_t s = src0[r * stride + c];
            sum += s;
            squares += s * s;
          }
        // Variance of 16 samples, taken from every second row and column. Eight samples of 0 and
        // eight of 16 give (16 * 2048 - 128 * 128) / 256 = 64.
        const uint32_t variance = (16 * squares - sum * sum) / 256;
        fourTap = variance >= varianceThreshold_ ? 1 : 0;
      }
    }
  }
  // Luma quarters are doubled, so both planes pass their fraction in eighths.
  const int fxEighths = plane == 0 ? 2 * fx : fx, fyEighths = plane == 0 ? 2 * fy : fy;
  k.predictBlock(src0, src1, out, stride, fxEighths, fyEighths, fourTap, set);
}

// Returns a reference to an internal buffer, which later decoding or a change of size overwrites.
// At level 0 this is the reference frame itself.
const Vp6FrameBuffer& Vp6Decoder::GetFrame() {
  const uint64_t start = NowMicroseconds();
  ppLevel_ = ppBudget_ != 0 ? ChooseAutoLevel() : ppFixedLevel_;
  if (ppLevel_ == 0 || !sized()) {
    postTimes[0] = RunningMean(postTimes[0], 0);
    return frames_[1];
  }
  post_.level = ppLevel_;
  post_.quantizer = std::clamp(meanQ_, 0, 63);
  Vp6PostProcess(&post_, frames_[1], postOutput_, alphaOnly_);
  kernels_->clearSimdState();
  const uint64_t elapsed = NowMicroseconds() - start;
  // The time is kept per level, so ChooseAutoLevel can weigh each level by its own cost.
  postTimes[ppLevel_] = RunningMean(postTimes[ppLevel_], uint32_t(std::min<uint64_t>(elapsed, 0xFFFFFFFFu)));
  return postOutput_;
}

void Vp6Decoder::SetFixedLevel(int level) {
  // A budget of 0 is what marks the fixed mode for GetFrame and AllocateForSize.
  ppBudget_ = 0;
  ppFixedLevel_ = std::clamp(level, 0, 4);
  ppLevel_ = ppFixedLevel_;
}

void Vp6Decoder::SetAutomatic(int budgetPercent) {
  ppBudget_ = budgetPercent <= 0 ? 70 : budgetPercent;
  ppLevel_ = InitialAutoLevel();
}

// Settings 1 to 5 mean levels 0 to 4; other values select automatic mode.
void Vp6Decoder::SetPostProcessingSetting(int setting) {
  if (setting >= 1 && setting <= 5) SetFixedLevel(setting - 1);
  else SetAutomatic(70);
}

// A first estimate before any times exist, from picture size against the budgeted clock rate. With
// 500 MHz and 70 percent, 640x480 gives about 158 and level 0, while 320x240 gives about 79 and
// level 4.
int Vp6Decoder::InitialAutoLevel() const {
  kernels_->clearSimdState();
  const double x = double(processorMhz_) * double(ppBudget_) / 100.0;
  const double y = x == 0 ? 100000.0 : std::sqrt(double(width_) * double(height_)) / x * 100.0;
  if (y > 150) return 0;
  if (y > 100) return 1;
  if (y > 90) return 2;
  if (y > 80) return 3;
  return 4;
}

int Vp6Decoder::ChooseAutoLevel() {
  const uint32_t t = lastDecodeTime;
  uint32_t& mean = meanDecodeTime;
  uint32_t* p = postTimes;
  const uint32_t total = p[ppLevel_] + t;
  // Levels not yet timed get a guess from the mean decode time, stored as if measured, so later
  // measurements blend into it.
  if (p[4] == 0) p[4] = mean / 2;
  if (p[3] == 0) p[3] = mean / 2;
  if (p[2] == 0) p[2] = mean / 4;
  if (p[1] == 0) p[1] = mean / 8;
  const uint32_t budget = uint32_t(ppBudget_);
  // Limits in microseconds: a budget of 70 gives 21700, 21000 and 19600.
  const uint32_t upper = 310 * budget, middle = 300 * budget, lower = 280 * budget;
  // Tries the levels from the top and returns the first whose cost fits, or 0 if none does.
  auto highest = [&](uint32_t base, uint32_t limit) {
    for (int level = 4; level >= 1; --level)
      if (p[level] + base < limit) return level;
    return 0;
  };
  if (total > upper) {
    // The mean is replaced by the latest time, so that a sudden rise in load counts in full at
    // once.
    mean = t;
    return highest(t, upper);
  }
  // Inside this band the level is kept, which prevents constant switching. Outside it the choice
  // is made anew against the lower limit.
  if (total > lower && total < middle) return ppLevel_;
  return highest(mean, lower);
}

}  // namespace vxm
