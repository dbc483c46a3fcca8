/*
 * Encodes one planar picture at a time into an H.263-style bitstream and keeps two frames, the one
 * being written and the reference for inter pictures. EncodePicture sets the rate target, chooses
 * the picture type, runs the intra or inter coder and swaps the frames unless the picture was
 * disposable. Both coders walk the macroblocks row by row: rate control opens the macroblock, its
 * six blocks are coded, header and levels are written, and rate control closes it. Create must
 * have succeeded before anything is encoded, and one encoder's calls share its writer, rate state
 * and frames.
 */
#include "media/codec/h263/h263_encoder.h"

#include <cstring>

#include "media/codec/bit_buffer.h"
#include "media/codec/codec_memory.h"
#include "media/codec/h263/encoder_prediction.h"
#include "media/codec/h263/h263_code_writer.h"
#include "media/codec/h263/h263_decoder.h"
#include "media/codec/h263/motion_search.h"
#include "media/codec/pixel_kernels.h"
#include "media/codec/h263/quant_tables.h"
#include "media/codec/h263/rate_control.h"
#include "media/codec/h263/vlc_table.h"

namespace vxm {

namespace {

// Block addresses of one macroblock in the input and in a frame.
struct BlockSet {
  // Indexes 0..3 are the luma blocks in reading order, 4 is U and 5 is V, the order in which
  // CodeSixBlocks numbers its pattern bits.
  const uint8_t* source[6];
  ptrdiff_t sourceStride[6];
  uint8_t* target[6];
  ptrdiff_t targetStride[6];
};

// x and y are the luma position of the macroblock. The input planes are packed at the aligned
// width, while the frame has the strides of its layout, so the two sides need separate strides.
BlockSet BlocksAt(const uint8_t* const planes[3], const H263PictureInfo& info,
                  const EncoderFrameLayout& layout, const EncoderFrame& frame, int x, int y) {
  BlockSet s;
  const ptrdiff_t in = info.alignedWidth, inc = info.alignedWidth / 2;
  const ptrdiff_t ls = layout.lumaStride, cs = layout.chromaStride;
  for (int b = 0; b < 4; ++b) {
    // Bit 0 of b picks the column and bit 1 the row: block 3 lies at x + 8, y + 8.
    const int bx = x + (b & 1) * 8, by = y + (b >> 1) * 8;
    s.source[b] = planes[0] + by * in + bx;
    s.sourceStride[b] = in;
    s.target[b] = frame.planes[0] + by * ls + bx;
    s.targetStride[b] = ls;
  }
  for (int p = 1; p < 3; ++p) {
    s.source[3 + p] = planes[p] + (y / 2) * inc + x / 2;
    s.sourceStride[3 + p] = inc;
    s.target[3 + p] = frame.planes[p] + (y / 2) * cs + x / 2;
    s.targetStride[3 + p] = cs;
  }
  return s;
}

// Runs `code` on all six blocks and sets a bit for each that returns nonzero, 32 for block 0 down
// to 1 for block 5. If only blocks 0 and 5 have something to send, the pattern is 33.
template <typename CodeFn>
int CodeSixBlocks(CodeFn code, const BlockSet& s, int quantiser, int32_t (*levels)[64]) {
  int pattern = 0;
  for (int b = 0; b < 6; ++b)
    if (code(s.source[b], s.sourceStride[b], s.target[b], s.targetStride[b], quantiser, levels[b]))
      pattern |= 32 >> b;
  return pattern;
}

int CheckEncoder(H263Encoder* e) { return e && e->info ? 0 : kEncodeNoEncoder; }

}  // namespace

// Returns 0 and sets *out only when every step has succeeded; on 1, *out is not written and what
// was built has been released.
int H263Encoder::Create(H263Encoder** out, int width, int height) {
  if (width <= 0 || height <= 0 || width > kH263MaxSide || height > kH263MaxSide) return 1;
  // The zero fill matters for Destroy, which may meet a half-built encoder: pointers not yet set
  // are null and tablesAcquired is 0. It also leaves zeroMotion, disposableRun and skipEnabled
  // off.
  auto* e = static_cast<H263Encoder*>(CodecAllocFilled(sizeof(H263Encoder), 0));
  if (!e) return 1;
  e->picturesEncoded = 0;
  e->separateKeyQuantiser = 1;
  e->info = static_cast<H263PictureInfo*>(CodecAllocFilled(sizeof(H263PictureInfo), 0));
  e->rate = RateControl::Create();
  e->writer = BitBuffer::Create();
  e->layout = static_cast<EncoderFrameLayout*>(CodecAllocFilled(sizeof(EncoderFrameLayout), 0));
  if (!e->info || !e->rate || !e->writer || !e->layout) {
    Destroy(e);
    return 1;
  }
  // The order is fixed: Init yields the aligned size, the layout is built from that, and the
  // frames are allocated from the layout. The macroblock count for the later arrays comes from
  // info too.
  e->info->Init(width, height);
  e->layout->Init(e->info->alignedWidth, e->info->alignedHeight);
  if (!e->frames[0].Allocate(*e->layout) || !e->frames[1].Allocate(*e->layout)) {
    Destroy(e);
    return 1;
  }
  e->current = 0;
  const size_t count = static_cast<size_t>(e->info->macroblockCount);
  e->refreshCounters = static_cast<int32_t*>(CodecAllocFilled(count * sizeof(int32_t), 0));
  BuildQuantTable();
  BuildDequantTable();
  BuildRunLevelIndex();
  e->tablesAcquired = AcquireEncoderVlcTables();
  SelectEncoderKernels();
  e->motion = static_cast<MotionRecord*>(CodecAllocFilled(count * sizeof(MotionRecord), 0));
  e->modes = static_cast<int16_t*>(CodecAllocFilled(count * sizeof(int16_t), 0));
  if (!e->refreshCounters || !e->tablesAcquired || !e->motion || !e->modes) {
    Destroy(e);
    return 1;
  }
  *out = e;
  return 0;
}

void H263Encoder::Destroy(H263Encoder* e) {
  if (!e) return;
  // Released only if this encoder acquired the tables, so that acquire and release stay paired
  // when Create fails early.
  if (e->tablesAcquired) ReleaseEncoderVlcTables();
  BitBuffer::Destroy(e->writer);
  CodecFree(e->motion);
  CodecFree(e->modes);
  e->frames[0].Free();
  e->frames[1].Free();
  CodecFree(e->layout);
  CodecFree(e->refreshCounters);
  RateControl::Destroy(e->rate);
  CodecFree(e->info);
  CodecFree(e);
}

int H263Encoder::EncodePicture(const uint8_t* const planes[3], int isKey, int bytesPerPicture,
                               int quality, float frameRate, uint8_t* output, uint32_t* size,
                               uint8_t* reconstructed[3], int* lumaStride, int* chromaStride,
                               int32_t* similarity, int* pictureType) {
  // A null output is attached with capacity 0. The error taken next is dropped on purpose: a
  // picture that ended early may have left one behind, and it must not be blamed on this picture.
  writer->Attach(output, output ? *size : 0, 0, 0);
  writer->TakeError();
  // The product is formed in 64 bits because 300,000,000 bytes are 2,400,000,000 bits, more than
  // an int32_t holds; such targets are capped at INT32_MAX and negative ones count as 0.
  const int64_t targetBits = int64_t{8} * (bytesPerPicture < 0 ? 0 : bytesPerPicture);
  rate->SetTarget(static_cast<int32_t>(targetBits > INT32_MAX ? INT32_MAX : targetBits),
                  info->macroblockCount, quality, separateKeyQuantiser);
  // A skipped picture is a success with size 0. The temporal reference, the frames and the other
  // outputs stay as they were, so callers must look at the size.
  if (skipEnabled && rate->ShouldSkip()) {
    *size = 0;
    return 0;
  }
  info->temporalReference = (info->temporalReference + 1) % 256;
  int result;
  if (isKey) {
    info->pictureType = 0;
    disposableCount = 0;
    if (similarity && picturesEncoded > 0)
      MeasureKeySimilarity(planes[0], frames[current].planes[0], *layout, *info, frameRate,
                           similarity);
    result = EncodeIntraPicture(planes);
  } else {
    // disposableRun pictures of type 2 go between pictures of type 1. With a run of 2, the
    // pictures after a key picture have the types 2, 2, 1, 2, 2, 1.
    if (disposableCount < disposableRun) {
      ++disposableCount;
      info->pictureType = 2;
    } else {
      info->pictureType = 1;
      disposableCount = 0;
    }
    if (!zeroMotion) PrepareReference(*layout, frames[1 - current]);
    result = EncodeInterPicture(planes, frameRate, similarity);
  }
  // On failure *size still holds the capacity and current is not swapped, so the next picture is
  // written over the same frame.
  if (result != 0) return result;
  int error = writer->TakeError();
  if (error != 0) return error;
  if (pictureType) *pictureType = info->pictureType;
  // The caller gets pointers into the encoder's own frame, not copies; they must be read before a
  // later picture reuses it or Destroy frees it. This has to come before the swap below.
  if (reconstructed)
    for (int p = 0; p < 3; ++p) reconstructed[p] = frames[current].planes[p];
  if (lumaStride) *lumaStride = layout->lumaStride;
  if (chromaStride) *chromaStride = layout->chromaStride;
  ++picturesEncoded;
  // A disposable picture never becomes a reference: the next picture overwrites its frame and
  // predicts from the same reference as before.
  if (info->pictureType != 2) current = 1 - current;
  *size = (writer->totalBits + 7) / 8;
  return 0;
}

int H263Encoder::EncodeIntraPicture(const uint8_t* const planes[3]) {
  info->pictureType = 0;
  // StartPicture comes before the header, which writes the quantiser that rate control holds at
  // that point.
  rate->StartPicture(writer, false);
  WritePictureHeader(*info, writer, rate->quantiser);
  const EncoderFrame& frame = frames[current];
  alignas(16) int32_t levels[6][64];
  for (int row = 0; row < info->macroblockRows; ++row) {
    for (int column = 0; column < info->macroblockColumns; ++column) {
      int type = kMbIntra;
      // The type goes by address so that rate control can replace it when it changes the
      // quantiser; the header then writes that type together with rate->change.
      rate->StartMacroblock(&type);
      BlockSet s = BlocksAt(planes, *info, *layout, frame, 16 * column, 16 * row);
      int pattern = CodeSixBlocks(CodeIntraBlock, s, rate->quantiser, levels);
      int result = WriteMacroblockHeader(0, pattern, false, type, writer, rate->change);
      if (result != 0) return result;
      result = WriteMacroblockBlocks(pattern, levels, kMbIntra, writer);
      if (result != 0) return result;
      rate->EndMacroblock();
    }
    rate->EndRow();
  }
  writer->PadToByte();
  rate->EndPicture();
  // Every macroblock has just been coded intra, so the refresh counters start afresh.
  SeedRefreshCounters(info->macroblockCount, refreshCounters);
  return 0;
}

int H263Encoder::EncodeInterPicture(const uint8_t* const planes[3], float frameRate,
                                    int32_t* similarity) {
  const EncoderFrame& reference = frames[1 - current];
  const EncoderFrame& frame = frames[current];
  int32_t measured = 0;
  // Motion and modes are settled for the whole picture before any macroblock is coded, and the
  // loop below only reads them.
  EstimateMotion(planes[0], reference, *layout, *info, zeroMotion != 0, motion, modes,
                 refreshCounters, frameRate, similarity ? &measured : nullptr);
  if (similarity) *similarity = measured;
  rate->StartPicture(writer, true);
  WritePictureHeader(*info, writer, rate->quantiser);
  alignas(16) int32_t levels[6][64];
  int intraCount = 0;
  for (int row = 0; row < info->macroblockRows; ++row) {
    for (int column = 0; column < info->macroblockColumns; ++column) {
      const int index = row * info->macroblockColumns + column;
      const int x = 16 * column, y = 16 * row;
      int type = modes[index];
      rate->StartMacroblock(&type);
      // Checked after StartMacroblock, which may have altered the type.
      if (type < 0 || type > 4) return kEncodeBadType;
      BlockSet s = BlocksAt(planes, *info, *layout, frame, x, y);
      int result = 0;
      if (type <= kMbInterQ) {
        // The prediction must be in place before CodeInterBlock runs, as its target blocks lie in
        // the same frame.
        PredictMacroblock16(reference, *layout, motion, index, x, y, frame);
        int pattern = CodeSixBlocks(CodeInterBlock, s, rate->quantiser, levels);
        if (pattern == 0 && motion[index].v[0][0] == 0 && motion[index].v[0][1] == 0) {
          // A macroblock with no levels and a zero vector is sent as not coded. Such a header has
          // no room for a quantiser change, so the pending change is withdrawn; otherwise encoder
          // and decoder would go on with different quantisers.
          rate->CancelMacroblockChange();
          result = WriteMacroblockHeader(1, 0, true, type, writer, 0);
        } else {
          result = WriteMacroblockHeader(0, pattern, true, type, writer, rate->change);
          if (result == 0)
            result =
                WriteMotionVectors(motion, false, index, info->macroblockColumns, row == 0, writer);
          if (result == 0) result = WriteMacroblockBlocks(pattern, levels, kMbInter, writer);
        }
      } else if (type == kMbInter4V) {
        PredictMacroblock4V(reference, *layout, motion, index, x, y, frame);
        int pattern = CodeSixBlocks(CodeInterBlock, s, rate->quantiser, levels);
        // The change is given as 0 because the four-vector type carries no quantiser difference.
        result = WriteMacroblockHeader(0, pattern, true, type, writer, 0);
        if (result == 0)
          result =
              WriteMotionVectors(motion, true, index, info->macroblockColumns, row == 0, writer);
        if (result == 0) result = WriteMacroblockBlocks(pattern, levels, kMbInter, writer);
      } else {
        ++intraCount;
        int pattern = CodeSixBlocks(CodeIntraBlock, s, rate->quantiser, levels);
        result = WriteMacroblockHeader(0, pattern, true, type, writer, rate->change);
        if (result == 0) result = WriteMacroblockBlocks(pattern, levels, kMbIntra, writer);
      }
      if (result != 0) return result;
      rate->EndMacroblock();
    }
    rate->EndRow();
  }
  writer->PadToByte();
  rate->EndPicture();
  // A picture that is largely intra counts as a refresh. With 99 macroblocks the limit is 29.7, so
  // 30 intra macroblocks are enough.
  if (intraCount > 0.3 * info->macroblockCount)
    SeedRefreshCounters(info->macroblockCount, refreshCounters);
  return 0;
}

// The setters and getters are static so that a null encoder yields kEncodeNoEncoder instead of a
// member call on null.
int H263Encoder::SetDeblockingFlag(H263Encoder* e, int value) {
  if (int r = CheckEncoder(e)) return r;
  e->info->deblockingFlag = value;
  return 0;
}
int H263Encoder::GetDeblockingFlag(H263Encoder* e, int* value) {
  if (int r = CheckEncoder(e)) return r;
  *value = e->info->deblockingFlag;
  return 0;
}
int H263Encoder::SetZeroMotion(H263Encoder* e, int value) {
  if (int r = CheckEncoder(e)) return r;
  e->zeroMotion = value;
  return 0;
}
int H263Encoder::GetZeroMotion(H263Encoder* e, int* value) {
  if (int r = CheckEncoder(e)) return r;
  *value = e->zeroMotion;
  return 0;
}
int H263Encoder::SetDisposableRun(H263Encoder* e, int value) {
  if (int r = CheckEncoder(e)) return r;
  // disposableCount is kept. If the new run is not above it, the next inter picture is of type 1;
  // a run of 0 or less gives no disposable pictures.
  e->disposableRun = value;
  return 0;
}
int H263Encoder::GetDisposableRun(H263Encoder* e, int* value) {
  if (int r = CheckEncoder(e)) return r;
  *value = e->disposableRun;
  return 0;
}
int H263Encoder::SetFrameSkipping(H263Encoder* e, int enable, int minQuality) {
  if (int r = CheckEncoder(e)) return r;
  e->skipEnabled = enable;
  e->minQuality = minQuality;
  // The quality floor becomes an upper limit for the quantiser, and it is passed on only when
  // skipping is switched on.
  if (enable) e->rate->SetMaxQuantiser(QuantiserForQuality(minQuality));
  return 0;
}
int H263Encoder::GetFrameSkipping(H263Encoder* e, int* enable, int* minQuality) {
  if (int r = CheckEncoder(e)) return r;
  *enable = e->skipEnabled;
  *minQuality = e->minQuality;
  return 0;
}
int H263Encoder::SetKeyQuantiserMode(H263Encoder* e, int value) {
  if (int r = CheckEncoder(e)) return r;
  // Takes effect with the next EncodePicture, which hands the value to SetTarget; Create starts
  // with 1.
  e->separateKeyQuantiser = value;
  return 0;
}
int H263Encoder::GetKeyQuantiserMode(H263Encoder* e, int* value) {
  if (int r = CheckEncoder(e)) return r;
  *value = e->separateKeyQuantiser;
  return 0;
}

}  // namespace vxm
