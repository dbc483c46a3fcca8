/*
 * Turns picture parameters, motion vectors and quantised levels into bits. Levels are scanned in
 * zigzag order into (last, run, level) events, which are looked up in an index inverting the run
 * and level tables; an event without a code goes out in escape form. Motion vectors are sent as
 * differences from a prediction made of neighbouring vectors, so the records of earlier
 * macroblocks must stay intact while later ones are written. A failing call may already have put
 * bits into the buffer.
 */
#include "media/codec/h263/h263_code_writer.h"

#include <mutex>

#include "media/codec/bit_buffer.h"
#include "media/codec/h263/h263_code_tables.h"
#include "media/codec/h263/vlc_table.h"

namespace vxm {

namespace {

// Indexed by run * 12 + level. Levels start at 1, so run 2 with level 12 (36) does not clash with
// run 3, whose first entry is 37. Entries hold symbol + 1, which lets zero-filled static storage
// mean that there is no code.
uint8_t lastZeroIndex[27 * 12 + 13];
uint8_t lastOneIndex[41 * 3 + 4];
std::once_flag indexOnce;

void FillRunLevelIndex() {
  for (int symbol = 0; symbol < kTcoefEscape; ++symbol) {
    int run = kTcoefRun[symbol], level = kTcoefLevel[symbol];
    if (symbol < kTcoefLastOneFirst)
      lastZeroIndex[run * 12 + level] = static_cast<uint8_t>(symbol + 1);
    else
      lastOneIndex[run * 3 + level] = static_cast<uint8_t>(symbol + 1);
  }
}

int Median(int a, int b, int c) {
  int hi = a > b ? (a > c ? a : c) : (b > c ? b : c);
  int lo = a < b ? (a < c ? a : c) : (b < c ? b : c);
  // Taking the largest and smallest off the sum leaves the middle value, also with equal inputs:
  // 3, -5, 7 gives 5 - 7 + 5 = 3.
  return a + b + c - hi - lo;
}

struct Candidate {
  int x, y;
};

Candidate Vector(const MotionRecord* motion, int index, int block) {
  return {motion[index].v[block][0], motion[index].v[block][1]};
}

void WriteEvent(int level, int run, int last, BitBuffer* buffer) {
  const int magnitude = level < 0 ? -level : level;
  int symbol = TcoefSymbol(last, run, magnitude);
  const VlcEncodeTable* tcoef = EncoderVlcTable(kVlcTcoef);
  if (symbol >= 0) {
    tcoef->WriteSymbol(symbol, buffer);
    buffer->PutBits(level < 0 ? 1 : 0, 1);
    return;
  }
  tcoef->WriteSymbol(kTcoefEscape, buffer);
  // The escape form picks the level width with one bit: 7 bits for -64..63, otherwise 11. The
  // level is cut to two's complement, so -3 becomes 125 in 7 bits, and 11 bits hold only
  // -1024..1023.
  const bool wide = level < -64 || level > 63;
  buffer->PutBits(wide ? 1 : 0, 1);
  buffer->PutBits(static_cast<uint32_t>(last), 1);
  buffer->PutBits(static_cast<uint32_t>(run), 6);
  buffer->PutBits(static_cast<uint32_t>(level) & (wide ? 0x7FFu : 0x7Fu), wide ? 11 : 7);
}

// An event carries a flag saying whether it is the last, which is known only once the rest of the
// scan has been seen, so one event is held back. Scanned levels 5, 0, 0, -1 and then zeros give
// (last 0, run 0, 5) and (last 1, run 2, -1). A block without levels writes nothing, so its
// pattern bit must be 0.
void WriteBlockEvents(const int32_t* levels, int start, BitBuffer* buffer) {
  int run = 0;
  int pendingLevel = 0, pendingRun = 0;
  bool pending = false;
  for (int position = start; position < 64; ++position) {
    int level = levels[kZigzag[position]];
    if (level == 0) {
      ++run;
      continue;
    }
    if (pending) WriteEvent(pendingLevel, pendingRun, 0, buffer);
    pending = true;
    pendingLevel = level;
    pendingRun = run;
    run = 0;
  }
  if (pending) WriteEvent(pendingLevel, pendingRun, 1, buffer);
}

}  // namespace

// Concurrent callers wait until the index is complete. TcoefSymbol makes this call itself, so no
// separate set-up is needed.
void BuildRunLevelIndex() { std::call_once(indexOnce, FillRunLevelIndex); }

int TcoefSymbol(int last, int run, int level) {
  BuildRunLevelIndex();
  if (level < 1 || run < 0) return -1;
  int entry = 0;
  // The limits keep the lookup inside the two arrays. Beyond them the entry stays 0 and the result
  // is -1, which sends WriteEvent to the escape form.
  if (!last && level <= 12 && run <= 26) entry = lastZeroIndex[run * 12 + level];
  if (last && level <= 3 && run <= 40) entry = lastOneIndex[run * 3 + level];
  return entry - 1;
}

void WritePictureHeader(const H263PictureInfo& info, BitBuffer* buffer, int quantiser) {
  buffer->PutBits(1, 17);
  buffer->PutBits(1, 5);
  buffer->PutBits(static_cast<uint32_t>(info.temporalReference) & 0xFF, 8);
  static const int kSizes[5][3] = {
      {352, 288, 2}, {176, 144, 3}, {128, 96, 4}, {320, 240, 5}, {160, 120, 6}};
  // Listed sizes take only the 3-bit code. Others spell out both sides, in 8 bits if both fit:
  // 200x120 uses code 0, but 256x144 needs code 1 with 16 bits each.
  int code = -1;
  for (const auto& s : kSizes)
    if (info.width == s[0] && info.height == s[1]) code = s[2];
  if (code >= 0) {
    buffer->PutBits(static_cast<uint32_t>(code), 3);
  } else if (info.width < 256 && info.height < 256) {
    buffer->PutBits(0, 3);
    buffer->PutBits(static_cast<uint32_t>(info.width), 8);
    buffer->PutBits(static_cast<uint32_t>(info.height), 8);
  } else {
    buffer->PutBits(1, 3);
    buffer->PutBits(static_cast<uint32_t>(info.width), 16);
    buffer->PutBits(static_cast<uint32_t>(info.height), 16);
  }
  buffer->PutBits(static_cast<uint32_t>(info.pictureType), 2);
  buffer->PutBits(info.deblockingFlag ? 1 : 0, 1);
  buffer->PutBits(static_cast<uint32_t>(quantiser), 5);
  // A 0 here says that no extra information byte follows; ParsePictureHeader keeps reading bytes
  // as long as this bit is 1.
  buffer->PutBits(0, 1);
}

int WriteMacroblockHeader(int cod, int pattern, bool interPicture, int type, BitBuffer* buffer,
                          int quantiserChange) {
  if (interPicture) {
    buffer->PutBits(cod ? 1 : 0, 1);
    // A skipped macroblock consists of this single bit, and the remaining arguments are ignored.
    if (cod) return 0;
    EncoderVlcTable(kVlcInterMcbpc)->WriteSymbol(type * 4 + (pattern & 3), buffer);
  } else {
    EncoderVlcTable(kVlcIntraMcbpc)->WriteSymbol((type & 4) | (pattern & 3), buffer);
  }
  int cbpy = pattern >> 2;
  // The table is in intra form, so inter types send the complement. Pattern 45 (101101) splits
  // into chroma bits 01 and luma bits 1011 (11), which an inter macroblock sends as 4.
  if (type != kMbIntra && type != kMbIntraQ) cbpy ^= 15;
  EncoderVlcTable(kVlcCbpy)->WriteSymbol(cbpy, buffer);
  if (type == kMbInterQ || type == kMbIntraQ) {
    static const int kCodes[5] = {1, 0, -1, 2, 3};  // by change + 2
    if (quantiserChange < -2 || quantiserChange > 2 || quantiserChange == 0)
      return kEncodeBadQuantChange;
    buffer->PutBits(static_cast<uint32_t>(kCodes[quantiserChange + 2]), 2);
  }
  return 0;
}

// Codes one vector (element 0) or four (elements 1 to 4). Neighbours are read through their block
// elements in both cases, so elements 1 to 4 must be filled in for one-vector macroblocks as well.
// `firstRow` must be true when index < columns, or the records above would be read from before the
// array.
int WriteMotionVectors(const MotionRecord* motion, bool fourVectors, int index, int columns,
                       bool firstRow, BitBuffer* buffer) {
  const int column = index % columns;
  const bool hasLeft = column > 0, hasRight = column < columns - 1;
  const VlcEncodeTable* mvd = EncoderVlcTable(kVlcMvd);
  const Candidate zero{0, 0};
  for (int k = fourVectors ? 1 : 0; k <= (fourVectors ? 4 : 0); ++k) {
    Candidate a = zero, b = zero, c = zero;
    bool leftOnly = false;
    switch (k) {
      case 0:
      case 1:
        a = hasLeft ? Vector(motion, index - 1, 2) : zero;
        leftOnly = firstRow;
        if (!firstRow) {
          b = Vector(motion, index - columns, 3);
          c = hasRight ? Vector(motion, index - columns + 1, 3) : zero;
        }
        break;
      case 2:
        a = Vector(motion, index, 1);
        leftOnly = firstRow;
        if (!firstRow) {
          b = Vector(motion, index - columns, 4);
          c = hasRight ? Vector(motion, index - columns + 1, 3) : zero;
        }
        break;
      case 3:
        a = hasLeft ? Vector(motion, index - 1, 4) : zero;
        b = Vector(motion, index, 1);
        c = Vector(motion, index, 2);
        break;
      default:
        a = Vector(motion, index, 3);
        b = Vector(motion, index, 1);
        c = Vector(motion, index, 2);
        break;
    }
    // In the first row, blocks 0 to 2 have nothing above and use the left candidate alone.
    // Elsewhere the median is taken per component, so the predictor need not equal any one
    // neighbour.
    Candidate predictor = leftOnly ? a : Candidate{Median(a.x, b.x, c.x), Median(a.y, b.y, c.y)};
    const Candidate v = Vector(motion, index, k);
    const int components[2] = {v.x - predictor.x, v.y - predictor.y};
    for (int d : components) {
      // Differences wrap modulo 64: a component of 20 with predictor -20 gives 40 and is sent as
      // -24. One wrap is enough if vectors lie in -32..31; a difference of 100 only comes down to
      // 36 and is refused.
      if (d < -32) d += 64;
      if (d > 31) d -= 64;
      if (d < -32 || d > 31) return kEncodeBadVector;
      mvd->WriteSymbol(d, buffer);
    }
  }
  return 0;
}

int WriteMacroblockBlocks(int pattern, const int32_t (*levels)[64], int type, BitBuffer* buffer) {
  if (type < 0 || type > 3) return kEncodeBadType;
  for (int block = 0; block < 6; ++block) {
    const bool coded = (pattern >> (5 - block)) & 1;
    if (type == kMbIntra) {
      int dc = levels[block][0];
      // An intra block sends its DC in 8 bits whether or not its pattern bit is set, and its
      // events then start at scan position 1. 128 is sent as 255.
      buffer->PutBits(static_cast<uint32_t>(dc == 128 ? 255 : dc), 8);
      if (coded) WriteBlockEvents(levels[block], 1, buffer);
    } else if (coded) {
      WriteBlockEvents(levels[block], 0, buffer);
    }
  }
  return 0;
}

}  // namespace vxm
