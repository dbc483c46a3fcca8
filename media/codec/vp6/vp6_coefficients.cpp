// The coefficient model, the scan order and the coefficient tokens of a
// macroblock, bool coded or Huffman coded.
#include <algorithm>
#include <cstring>

#include "media/codec/vp6/vp6_decoder.h"
#include "media/codec/vp6/vp6_kernels.h"
#include "media/codec/vp6/vp6_tables.h"

namespace vxm {

namespace {

// Tokens 1 to 4 are the values themselves; 5 to 10 are categories that carry extra bits.
enum Token : int { kZero = 0, kOne = 1, kCat1 = 5, kCat6 = 10, kEob = 11 };

// The token loop's helpers are inlined into it, so that the bool decoder's
// state stays in registers.

// A token from node 2 of the token tree.
[[gnu::always_inline]] inline int ReadTokenFromNode2(BoolDecoder& bd, const uint8_t* p) {
  // The caller has already settled nodes 0 and 1 (zero, end of block), so only non-zero tokens
  // 1..10 come out. For example, node 2 = 1, node 3 = 1, node 6 = 0 and node 7 = 1 give token 6.
  if (!bd.ReadBool(p[2])) return kOne;
  if (!bd.ReadBool(p[3])) {
    if (!bd.ReadBool(p[4])) return 2;
    return bd.ReadBool(p[5]) ? 4 : 3;
  }
  if (!bd.ReadBool(p[6])) return bd.ReadBool(p[7]) ? 6 : 5;
  if (!bd.ReadBool(p[8])) return bd.ReadBool(p[9]) ? 8 : 7;
  return bd.ReadBool(p[10]) ? 10 : 9;
}

// The signed value of a non-zero token: extra bits, then the sign.
[[gnu::always_inline]] inline int BoolTokenValue(BoolDecoder& bd, int token) {
  int v = token;
  if (token >= kCat1) {
    const int cat = token - kCat1;
    int extra = 0;
    for (int i = 0; i < kVp6CategoryBits[cat]; ++i)
      extra = extra << 1 | bd.ReadBool(kVp6CategoryProbs[cat][i]);
    v = kVp6CategoryBase[cat] + extra;
  }
  // The sign follows the extra bits in the stream and uses the equiprobable bit, not
  // ReadBool(128), which would leave a different decoder state.
  return bd.ReadBit() ? -v : v;
}

// The counterpart of BoolTokenValue with plain extra bits. Callers must handle kZero and kEob
// first, as neither has a value or a sign bit.
int HuffmanTokenValue(Vp6HuffmanBitReader& br, int token) {
  int v = token;
  if (token >= kCat1) {
    const int cat = token - kCat1;
    v = kVp6CategoryBase[cat] + int(br.ReadBits(kVp6CategoryBits[cat]));
  }
  return br.ReadBit() ? -v : v;
}

// Returns a run of 1..72. The short runs 1 to 8 sit on tree branches; longer ones are 9 plus a
// six-bit number.
[[gnu::always_inline]] inline int ReadBoolRun(BoolDecoder& bd, const uint8_t* r) {
  if (!bd.ReadBool(r[0])) {
    if (!bd.ReadBool(r[1])) return 1 + bd.ReadBool(r[2]);
    return 3 + bd.ReadBool(r[3]);
  }
  if (!bd.ReadBool(r[4])) {
    if (!bd.ReadBool(r[5])) return 5 + bd.ReadBool(r[6]);
    return 7 + bd.ReadBool(r[7]);
  }
  int run = 9;
  // These bits arrive lowest first, unlike the extra bits of a token: 1, 0, 1, 0, 0, 0 gives 9 + 1
  // + 4 = 14.
  for (int i = 0; i < 6; ++i) run += bd.ReadBool(r[8 + i]) << i;
  return run;
}

// Walks the pairs laid out by BuildHuffmanTree from the root at index 0. An odd entry is a leaf,
// so 23 means symbol 11; an even entry is the index of the next pair.
int ReadHuffmanSymbol(Vp6HuffmanBitReader& br, const uint16_t* tree) {
  int index = 0;
  for (;;) {
    const uint16_t entry = tree[index + br.ReadBit()];
    if (entry & 1) return entry >> 1;
    index = entry;
  }
}

// Runs of zero DCs and of empty blocks: 1..74.
int ReadHuffmanRunLength(Vp6HuffmanBitReader& br) {
  // The first two bits select a group: 1, 2, 3..6, or the longer runs. Bits 11, then 1, then
  // 000101 give 11 + 5 = 16.
  const int v = int(br.ReadBits(2)) + 1;
  if (v <= 2) return v;
  if (v == 3) return 3 + int(br.ReadBits(2));
  if (br.ReadBit() == 0) return 7 + int(br.ReadBits(2));
  return 11 + int(br.ReadBits(6));
}

}  // namespace

// The scan tables are derived from coeffReorder_, so they have to be rebuilt whenever it changes.
void Vp6Decoder::ResetCoefficientModel() {
  std::memcpy(coeffReorder_, kVp6DefaultReorder, sizeof coeffReorder_);
  BuildScanOrder();
}

// Sorts coefficients 1..63 by their band number, keeping index order within a band; the DC stays
// first. Each band number must lie in 0..15 or its coefficient would get no place, which the 4-bit
// read in ReadCoefficientModel ensures for updates.
void Vp6Decoder::BuildScanOrder() {
  scanOrder_[0] = 0;
  int position = 1;
  for (int band = 0; band < 16; ++band)
    for (int index = 1; index < 64; ++index)
      if (coeffReorder_[index] == band) scanOrder_[position++] = uint8_t(index);
  // Composes the scan with the kernels' own coefficient layout, so the token loops can store
  // values directly where the inverse transform expects them.
  for (int i = 0; i < 64; ++i) scanToBuffer_[i] = kernels_->coefficientOrder[scanOrder_[i]];
  // Entry i is the largest coefficient index among scan positions 0..i, plus 1 for versions above
  // 6. A scan starting 0, 8, 1 gives 0, 8, 8 before that addition. ParseHeader must therefore have
  // set version_ already.
  const int extra = version_ > 6 ? 1 : 0;
  int largest = 0;
  for (int i = 0; i < 64; ++i) {
    largest = std::max<int>(largest, scanOrder_[i]);
    endPositionTable_[i] = uint8_t(largest + extra);
  }
}

// Reads the updates in stream order, so no step may move. On a key frame a node without an update
// takes the last value sent for that node number, or 128 if there was none: when plane 0 sends 90
// for node 3 and plane 1 sends nothing, both get 90. The same array carries on into the AC tables.
// On other frames such a node keeps its old probability.
void Vp6Decoder::ReadCoefficientModel(bool key) {
  BoolDecoder& bd = bool1_;
  uint8_t def[11];
  std::memset(def, 128, sizeof def);
  for (int plane = 0; plane < 2; ++plane)
    for (int node = 0; node < 11; ++node) {
      if (bd.ReadBool(kVp6DcUpdateProbs[plane][node])) {
        def[node] = bd.ReadProbability();
        dcProbs_[plane][node] = def[node];
      } else if (key) {
        dcProbs_[plane][node] = def[node];
      }
    }
  if (key) std::memcpy(runProbs_, kVp6DefaultRunProbs, sizeof runProbs_);
  if (bd.ReadBool(128)) {
    for (int index = 1; index < 64; ++index)
      if (bd.ReadBool(kVp6ReorderUpdateProbs[index])) coeffReorder_[index] = uint8_t(bd.ReadBits(4));
    BuildScanOrder();
  }
  for (int set = 0; set < 2; ++set)
    for (int i = 0; i < 14; ++i)
      if (bd.ReadBool(kVp6RunUpdateProbs[set][i])) runProbs_[set][i] = bd.ReadProbability();
  for (int type = 0; type < 3; ++type)
    for (int plane = 0; plane < 2; ++plane)
      for (int band = 0; band < 6; ++band)
        for (int node = 0; node < 11; ++node) {
          uint8_t& p = acProbs_[plane][type][band][node];
          if (bd.ReadBool(kVp6AcUpdateProbs[type][plane][band][node])) {
            def[node] = bd.ReadProbability();
            p = def[node];
          } else if (key) {
            p = def[node];
          }
        }
  // Must come after the DC updates, from which the context probabilities are computed.
  DeriveDcContextProbs();
}

void Vp6Decoder::DeriveDcContextProbs() {
  kernels_->clearSimdState();
  for (int plane = 0; plane < 2; ++plane)
    for (int context = 0; context < 3; ++context)
      for (int node = 0; node < 5; ++node) {
        const int a = kVp6DcContextWeights[node][context][0];
        const int b = kVp6DcContextWeights[node][context][1];
        // A rounded linear function of the DC probability for each context. The clamp to 1..255
        // keeps the result within a byte and above 0.
        const int p = ((dcProbs_[plane][node] * a + 128) >> 8) + b;
        dcContextProbs_[plane][context][node] = uint8_t(std::clamp(p, 1, 255));
      }
}

// Reads the six blocks of a macroblock. Only non-zero values are stored, so the coefficient
// buffers must be all zero on entry; ReconstructBlock and DecodeMacroblock clear them after use.
void Vp6Decoder::DecodeTokensBool(BoolDecoder& source) {
  // The decoder's state in locals: the context flags the loop writes are
  // bytes, which could otherwise alias it.
  BoolDecoder bd = source;
  for (int b = 0; b < 6; ++b) {
    Vp6BlockState& block = blocks_[b];
    const int plane = b < 4 ? 0 : 1;
    int16_t* coeffs = block.coeffs;
    // The context is the number of neighbours, 0 to 2, whose DC was non-zero.
    const int context = block.above->nonZeroDc + block.left->nonZeroDc;
    const uint8_t* c = dcContextProbs_[plane][context];
    int type;
    if (!bd.ReadBool(c[0])) {
      block.above->nonZeroDc = block.left->nonZeroDc = 0;
      type = 0;
    } else {
      block.above->nonZeroDc = block.left->nonZeroDc = 1;
      uint8_t dc[11];
      std::memcpy(dc, dcProbs_[plane], sizeof dc);
      // Nodes 0 to 4 depend on the context; 5 to 10 come from the plane's own table.
      std::memcpy(dc, c, 5);
      const int token = ReadTokenFromNode2(bd, dc);
      coeffs[0] = int16_t(BoolTokenValue(bd, token));
      // The type picks the next probability set by what came before: 0 after a zero, 1 after a
      // one, 2 after a larger value.
      type = token == kOne ? 1 : 2;
    }
    int i = 1;
    bool ended = false;
    while (i < 64) {
      const uint8_t* a = acProbs_[plane][type][bandTable_[i]];
      // After a run the next coefficient is known to be non-zero, so the zero and end nodes are
      // not coded. Position 1 is the exception: type 0 there comes from a zero DC, not from a run.
      if (type != 0 || i == 1) {
        if (!bd.ReadBool(a[0])) {
          if (!bd.ReadBool(a[1])) {
            ended = true;
            break;
          }
          // A run may carry i to 64 or more; the loop then ends without an end token and the block
          // counts as reaching position 63.
          i += ReadBoolRun(bd, runProbs_[i >= 6 ? 1 : 0]);
          type = 0;
          continue;
        }
      }
      const int token = ReadTokenFromNode2(bd, a);
      coeffs[scanToBuffer_[i]] = int16_t(BoolTokenValue(bd, token));
      type = token == kOne ? 1 : 2;
      ++i;
    }
    block.endPosition = endPositionTable_[ended ? i : 63];
  }
  // Hands the advanced state back; otherwise the next macroblock would read the same bits again.
  source = bd;
}

// Multiplies the node probabilities along each token's path into a weight, with 255 - p for the 1
// branch. With all nodes at 128 the end token gets 128 * 128 >> 8 = 64 and the zero token 127 *
// 128 >> 8 = 63. Each product is truncated before the next factor; regrouping them could change
// the weights and so the codes.
void Vp6TokenWeights(const uint8_t* p, uint32_t* w) {
  w[11] = (p[0] * p[1]) >> 8;
  w[0] = ((255 - p[1]) * p[0]) >> 8;
  const uint32_t n = 255 - p[0];
  w[1] = (p[2] * n) >> 8;
  const uint32_t m = ((255 - p[2]) * n) >> 8;
  const uint32_t c = (p[3] * m) >> 8;
  w[2] = (p[4] * c) >> 8;
  const uint32_t d = ((255 - p[4]) * c) >> 8;
  w[3] = (p[5] * d) >> 8;
  w[4] = ((255 - p[5]) * d) >> 8;
  const uint32_t e = ((255 - p[3]) * m) >> 8;
  const uint32_t f = (p[6] * e) >> 8;
  w[5] = (p[7] * f) >> 8;
  w[6] = ((255 - p[7]) * f) >> 8;
  const uint32_t g = ((255 - p[6]) * e) >> 8;
  const uint32_t h = (p[8] * g) >> 8;
  w[7] = (p[9] * h) >> 8;
  w[8] = ((255 - p[9]) * h) >> 8;
  const uint32_t i = ((255 - p[8]) * g) >> 8;
  w[9] = (p[10] * i) >> 8;
  w[10] = ((255 - p[10]) * i) >> 8;
}

// Weights 0 to 7 belong to runs of 1 to 8, and weight 8 to the longer runs whose length follows as
// six bits.
void Vp6RunWeights(const uint8_t* r, uint32_t* w) {
  const uint32_t x = (r[0] * r[1]) >> 8;
  w[0] = (r[2] * x) >> 8;
  w[1] = ((255 - r[2]) * x) >> 8;
  const uint32_t y = ((255 - r[1]) * r[0]) >> 8;
  w[2] = (r[3] * y) >> 8;
  w[3] = ((255 - r[3]) * y) >> 8;
  const uint32_t z = ((((255 - r[0]) * r[4]) >> 8) * r[5]) >> 8;
  w[4] = (r[6] * z) >> 8;
  w[5] = ((255 - r[6]) * z) >> 8;
  const uint32_t v = ((((255 - r[0]) * r[4]) >> 8) * (255 - r[5])) >> 8;
  w[6] = (r[7] * v) >> 8;
  w[7] = ((255 - r[7]) * v) >> 8;
  w[8] = ((255 - r[0]) * (255 - r[4])) >> 8;
}

// Repeatedly joins the two lightest nodes of a sorted list. It fills 2 * (n - 1) entries, and n
// may be at most 32, the size of the list. Weights 5, 2, 2 give symbol 0 the code 1, symbol 2 the
// code 00 and symbol 1 the code 01.
void BuildHuffmanTree(uint16_t* tree, const uint32_t* weights, int n) {
  struct Node {
    uint32_t weight;
    uint16_t entry;
  };
  Node list[32];
  int count = 0;
  auto insert = [&](Node node) {
    // A new node goes in front of those of equal weight. This tie rule shapes the codes, so
    // changing it would misread the stream.
    int at = 0;
    while (at < count && list[at].weight < node.weight) ++at;
    std::memmove(list + at + 1, list + at, size_t(count - at) * sizeof(Node));
    list[at] = node;
    ++count;
  };
  // Leaves get odd entries. A weight truncated to 0 is raised to 1.
  for (int s = 0; s < n; ++s) insert(Node{std::max<uint32_t>(weights[s], 1), uint16_t(2 * s + 1)});
  // Pairs are filled from the highest down, so the last join lands at index 0, where
  // ReadHuffmanSymbol starts.
  for (int k = n - 2; count >= 2; --k) {
    const Node a = list[0], b = list[1];
    count -= 2;
    std::memmove(list, list + 2, size_t(count) * sizeof(Node));
    tree[2 * k] = a.entry;
    tree[2 * k + 1] = b.entry;
    insert(Node{a.weight + b.weight, uint16_t(2 * k)});
  }
}

// Has to run after ReadCoefficientModel, whose probabilities it converts. Here the DC trees use
// the plain plane probabilities, without a neighbour context. The AC trees are indexed type first,
// the AC probabilities plane first.
void Vp6Decoder::BuildHuffmanTrees() {
  uint32_t weights[12];
  for (int plane = 0; plane < 2; ++plane) {
    Vp6TokenWeights(dcProbs_[plane], weights);
    BuildHuffmanTree(dcTrees_[plane], weights, 12);
    Vp6RunWeights(runProbs_[plane], weights);
    BuildHuffmanTree(runTrees_[plane], weights, 9);
  }
  for (int type = 0; type < 3; ++type)
    for (int plane = 0; plane < 2; ++plane)
      for (int band = 0; band < 6; ++band) {
        Vp6TokenWeights(acProbs_[plane][type][band], weights);
        BuildHuffmanTree(acTrees_[type][plane][band], weights, 12);
      }
}

// Unlike the bool form, one code can cover several blocks: the two run counters per plane carry
// over from block to block and macroblock to macroblock until DecodeFrameData resets them. The
// buffers must be zero on entry here too.
void Vp6Decoder::DecodeTokensHuffman(Vp6HuffmanBitReader& br) {
  for (int b = 0; b < 6; ++b) {
    Vp6BlockState& block = blocks_[b];
    const int plane = b < 4 ? 0 : 1;
    int16_t* coeffs = block.coeffs;
    int type = 0;
    if (dcZeroRun_[plane] > 0) {
      --dcZeroRun_[plane];
    } else {
      const int token = ReadHuffmanSymbol(br, dcTrees_[plane]);
      // An end token in place of the DC leaves the whole block empty and does not use up a count
      // of eobRun_.
      if (token == kEob) {
        block.endPosition = endPositionTable_[0];
        continue;
      }
      if (token == kZero) {
        // The run includes this block, so a run of 5 leaves 4 to come.
        dcZeroRun_[plane] = ReadHuffmanRunLength(br) - 1;
      } else {
        coeffs[0] = int16_t(HuffmanTokenValue(br, token));
        type = token == kOne ? 1 : 2;
      }
    }
    // The DC has been dealt with by now; a pending run says only that the block has no further
    // coefficients.
    if (eobRun_[plane] > 0) {
      --eobRun_[plane];
      block.endPosition = endPositionTable_[1];
      continue;
    }
    int i = 1;
    bool ended = false;
    while (i < 64) {
      const int token = ReadHuffmanSymbol(br, acTrees_[type][plane][bandTable_[i]]);
      if (token == kZero) {
        const int symbol = ReadHuffmanSymbol(br, runTrees_[i >= 6 ? 1 : 0]);
        // Symbol 8 adds six bits, highest first, for a run of 9..72.
        i += symbol < 8 ? symbol + 1 : 9 + int(br.ReadBits(6));
        type = 0;
        continue;
      }
      if (token == kEob) {
        // An end at position 1 also tells how many blocks of this plane in a row have no
        // coefficients after the DC.
        if (i == 1) eobRun_[plane] = ReadHuffmanRunLength(br) - 1;
        ended = true;
        break;
      }
      coeffs[scanToBuffer_[i]] = int16_t(HuffmanTokenValue(br, token));
      type = token == kOne ? 1 : 2;
      ++i;
    }
    block.endPosition = endPositionTable_[ended ? i : 63];
  }
}

}  // namespace vxm
