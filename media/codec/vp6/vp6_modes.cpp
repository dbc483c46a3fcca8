// Macroblock modes and motion vectors of inter frames.
#include <algorithm>
#include <cstring>

#include "media/codec/vp6/vp6_decoder.h"
#include "media/codec/vp6/vp6_tables.h"

namespace vxm {

// Restores the weights and vector probabilities but not sameModeProbs_ or modeTreeProbs_, which
// stay stale until DeriveModeProbs runs.
void Vp6Decoder::ResetModeModels() {
  for (int c = 0; c < 3; ++c)
    for (int m = 0; m < 10; ++m) {
      modeStats_[c].sameWeight[m] = kVp6DefaultModeStats[c][m][0];
      modeStats_[c].newWeight[m] = kVp6DefaultModeStats[c][m][1];
    }
  std::memcpy(vectorSignProbs_, kVp6DefaultVectorSign, sizeof vectorSignProbs_);
  std::memcpy(vectorLongProbs_, kVp6DefaultVectorLong, sizeof vectorLongProbs_);
  std::memcpy(vectorShortProbs_, kVp6DefaultVectorShort, sizeof vectorShortProbs_);
  std::memcpy(vectorLongBitProbs_, kVp6DefaultVectorLongBits, sizeof vectorLongBitProbs_);
}

// Returns a signed step that is a multiple of 4. The sign is read before the size, so a zero step
// costs a single flag and has no sign.
int Vp6Decoder::ReadStatDelta() {
  BoolDecoder& bd = bool1_;
  if (!bd.ReadBool(205)) return 0;
  const int s = bd.ReadBit() ? -1 : 1;
  if (!bd.ReadBool(171)) return bd.ReadBool(83) ? 4 * s : 8 * s;
  // The escape form: seven bits times 4 reach 508, enough to cross the whole 0..255 weight range
  // in one step.
  if (bd.ReadBool(199)) return s * 4 * int(bd.ReadBits(7));
  if (bd.ReadBool(140)) return 12 * s;
  if (bd.ReadBool(125)) return 16 * s;
  return bd.ReadBool(104) ? 20 * s : 24 * s;
}

void Vp6Decoder::ReadModeModel() {
  BoolDecoder& bd = bool1_;
  for (int c = 0; c < 3; ++c) {
    // A preset replaces the context's weights first; the deltas below then add to the preset, or
    // to the weights carried over when none is sent.
    if (bd.ReadBool(174)) {
      const int preset = int(bd.ReadBits(4));
      for (int m = 0; m < 10; ++m) {
        modeStats_[c].sameWeight[m] = kVp6ModePresets[c][preset][m][0];
        modeStats_[c].newWeight[m] = kVp6ModePresets[c][preset][m][1];
      }
    }
    if (bd.ReadBool(254)) {
      for (int m = 0; m < 10; ++m) {
        const int same = modeStats_[c].sameWeight[m] + ReadStatDelta();
        // Weights are bytes, so 250 plus 24 is held at 255 instead of wrapping to 18.
        modeStats_[c].sameWeight[m] = uint8_t(std::clamp(same, 0, 255));
        const int fresh = modeStats_[c].newWeight[m] + ReadStatDelta();
        modeStats_[c].newWeight[m] = uint8_t(std::clamp(fresh, 0, 255));
      }
    }
  }
  // Runs even when no weight was sent, so the probabilities match the weights after every call.
  DeriveModeProbs();
}

void Vp6Decoder::DeriveModeProbs() {
  for (int c = 0; c < 3; ++c)
    for (int m = 0; m < 10; ++m) {
      const int a = modeStats_[c].sameWeight[m], b = modeStats_[c].newWeight[m];
      // A heavier same weight gives a smaller value: 10 against 5 gives 255 - 2550 / 16 = 96. The
      // added 1 avoids dividing by zero, and the result stays within 1..255.
      sameModeProbs_[c][m] = uint8_t(255 - (255 * a) / (a + b + 1));
      int w[10], all = 0;
      for (int k = 0; k < 10; ++k) {
        // The mode itself gets no weight because ReadMacroblockMode has already handled a repeat
        // before it walks the tree.
        w[k] = k == m ? 0 : 100 * modeStats_[c].newWeight[k];
        all += w[k];
      }
      // With num no greater than den the result lies in 1..255, never 0: 300 of 1000 gives 76500 /
      // 1001 + 1 = 77.
      auto p = [](int num, int den) { return uint8_t(255 * num / (den + 1) + 1); };
      uint8_t* t = modeTreeProbs_[c][m];
      // Each entry weighs the modes on the false side of one branch in ReadMacroblockMode, with
      // the same index. Entry 0 sets modes 0, 2, 3 and 4 against the rest, so the tree and these
      // sums must change together.
      t[0] = p(w[0] + w[2] + w[3] + w[4], all);
      t[1] = p(w[0] + w[2], w[0] + w[2] + w[3] + w[4]);
      t[2] = p(w[1] + w[7], w[1] + w[5] + w[6] + w[7] + w[8] + w[9]);
      t[3] = p(w[0], w[0] + w[2]);
      t[4] = p(w[3], w[3] + w[4]);
      t[5] = p(w[1], w[1] + w[7]);
      t[6] = p(w[5] + w[6], w[5] + w[6] + w[8] + w[9]);
      t[7] = p(w[5], w[5] + w[6]);
      t[8] = p(w[8], w[8] + w[9]);
    }
}

void Vp6Decoder::ReadVectorModel() {
  BoolDecoder& bd = bool1_;
  // Each table row holds the long flag at 0, the sign at 1, the short tree at 2 to 8 and the long
  // bits at 9 to 16. The loops stay separate because the stream sends each group for both
  // components before the next group.
  for (int i = 0; i < 2; ++i) {
    const uint8_t* u = kVp6VectorUpdateProbs[i];
    if (bd.ReadBool(u[0])) vectorLongProbs_[i] = bd.ReadProbability();
    if (bd.ReadBool(u[1])) vectorSignProbs_[i] = bd.ReadProbability();
  }
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 7; ++k)
      if (bd.ReadBool(kVp6VectorUpdateProbs[i][2 + k])) vectorShortProbs_[i][k] = bd.ReadProbability();
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 8; ++k)
      if (bd.ReadBool(kVp6VectorUpdateProbs[i][9 + k]))
        vectorLongBitProbs_[i][k] = bd.ReadProbability();
}

int Vp6Decoder::ReadMacroblockMode(int previous, int context) {
  BoolDecoder& bd = bool1_;
  if (bd.ReadBool(sameModeProbs_[context][previous])) return previous;
  const uint8_t* p = modeTreeProbs_[context][previous];
  if (!bd.ReadBool(p[0])) {
    if (!bd.ReadBool(p[1])) return bd.ReadBool(p[3]) ? 2 : 0;
    return bd.ReadBool(p[4]) ? 4 : 3;
  }
  if (!bd.ReadBool(p[2])) return bd.ReadBool(p[5]) ? 7 : 1;
  if (!bd.ReadBool(p[6])) return bd.ReadBool(p[7]) ? 6 : 5;
  return bd.ReadBool(p[8]) ? 9 : 8;
}

// Collects up to two different nonzero vectors from neighbours that use the given reference, in
// the order of neighbourOffsets_. The result doubles as the mode context: 0 for two vectors, 2 for
// one, 1 for none.
int Vp6Decoder::FindNearVectors(int mbIndex, int reference) {
  Vp6Candidates& found = reference == 1 ? nearPrevious_ : nearGolden_;
  found = Vp6Candidates{};
  bool haveFirst = false, haveSecond = false;
  for (int i = 0; i < 12 && !haveSecond; ++i) {
    const int at = mbIndex + neighbourOffsets_[i];
    const int mode = mbModes_[at];
    // The range test comes first because the mode indexes a table, and a negative entry would read
    // before its start.
    if (mode < 0 || mode > 9 || kVp6ModeReference[mode] != reference) continue;
    const Vp6Vector v = mbVectors_[at];
    if (v.x == 0 && v.y == 0) continue;
    if (!haveFirst) {
      found.first = v;
      found.firstIndex = i;
      haveFirst = true;
    } else if (!(v == found.first)) {
      found.second = v;
      haveSecond = true;
    }
  }
  return haveSecond ? 0 : haveFirst ? 2 : 1;
}

Vp6Vector Vp6Decoder::ReadVector(int mode) {
  BoolDecoder& bd = bool1_;
  const Vp6Candidates& near = mode == 2 ? nearPrevious_ : nearGolden_;
  // The nearest vector serves as the base only if it came from one of the first two neighbours;
  // otherwise the coded value adds to an empty vector.
  const Vp6Vector base = near.firstIndex <= 1 ? near.first : Vp6Vector{};
  int16_t out[2] = {base.x, base.y};
  for (int i = 0; i < 2; ++i) {
    int v;
    if (bd.ReadBool(vectorLongProbs_[i])) {
      const uint8_t* l = vectorLongBitProbs_[i];
      const int b0 = bd.ReadBool(l[0]), b1 = bd.ReadBool(l[1]), b2 = bd.ReadBool(l[2]);
      // The stream order is bits 0, 1, 2, then 7 down to 4, and bit 3 last. These reads must not
      // be reordered.
      const int b7 = bd.ReadBool(l[7]), b6 = bd.ReadBool(l[6]), b5 = bd.ReadBool(l[5]),
                b4 = bd.ReadBool(l[4]);
      v = b0 + 2 * b1 + 4 * b2 + 16 * b4 + 32 * b5 + 64 * b6 + 128 * b7;
      // The short form already covers 0 to 7, so with bits 4 to 7 clear bit 3 must be set and is
      // not sent: b0 alone gives 1 + 8 = 9.
      v += (b4 | b5 | b6 | b7) ? 8 * bd.ReadBool(l[3]) : 8;
    } else {
      const uint8_t* s = vectorShortProbs_[i];
      if (!bd.ReadBool(s[0])) v = !bd.ReadBool(s[1]) ? bd.ReadBool(s[2]) : 2 + bd.ReadBool(s[3]);
      else v = !bd.ReadBool(s[4]) ? 4 + bd.ReadBool(s[5]) : 6 + bd.ReadBool(s[6]);
    }
    // Zero has no sign, so no flag is read for it.
    if (v != 0 && bd.ReadBool(vectorSignProbs_[i])) v = -v;
    out[i] = int16_t(out[i] + v);
  }
  return Vp6Vector{out[0], out[1]};
}

void Vp6Decoder::DecodeModeAndVectors(int mbIndex) {
  // Must come first: it yields the context for reading the mode and fills nearPrevious_, which
  // modes 2, 3 and 4 use below.
  const int context = FindNearVectors(mbIndex, 1);
  const int mode = ReadMacroblockMode(previousMode_, context);
  previousMode_ = mode;
  mbModes_[mbIndex] = int8_t(mode);
  mbMode_ = mode;
  if (mode == 7) {
    static const int kSubModes[4] = {0, 2, 3, 4};
    // All four block modes precede the first vector in the stream, so this loop cannot be merged
    // with the next.
    for (int b = 0; b < 4; ++b) blocks_[b].mode = kSubModes[bool1_.ReadBits(2)];
    int sx = 0, sy = 0;
    for (int b = 0; b < 4; ++b) {
      Vp6Vector v;
      switch (blocks_[b].mode) {
        case 2: v = ReadVector(2); break;
        case 3: v = nearPrevious_.first; break;
        case 4: v = nearPrevious_.second; break;
        default: break;
      }
      blocks_[b].vector = v;
      sx += v.x;
      sy += v.y;
    }
    // Divides by 4, rounding halves away from zero: 6 gives 2 and -6 gives -2. A plain (s + 2) >>
    // 2 would turn -6 into -1.
    auto mean = [](int s) { return int16_t(s >= 0 ? (s + 2) >> 2 : (s + 1) >> 2); };
    for (int b = 4; b < 6; ++b) {
      blocks_[b].mode = 7;
      blocks_[b].vector = Vp6Vector{mean(sx), mean(sy)};
    }
    // Later neighbour searches see one vector per macroblock, and here the fourth block's stands
    // for all.
    mbVectors_[mbIndex] = blocks_[3].vector;
    return;
  }
  Vp6Vector v;
  switch (mode) {
    case 2: v = ReadVector(2); break;
    case 3: v = nearPrevious_.first; break;
    case 4: v = nearPrevious_.second; break;
    case 6:
      // Fills nearGolden_, which ReadVector(6) takes its base from. The returned context is not
      // needed, as the mode is already known.
      FindNearVectors(mbIndex, 2);
      v = ReadVector(6);
      break;
    case 8:
      FindNearVectors(mbIndex, 2);
      v = nearGolden_.first;
      break;
    case 9:
      FindNearVectors(mbIndex, 2);
      v = nearGolden_.second;
      break;
    default: break;
  }
  for (Vp6BlockState& block : blocks_) {
    block.mode = mode;
    block.vector = v;
  }
  mbVectors_[mbIndex] = v;
}

}  // namespace vxm
