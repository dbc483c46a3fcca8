/*
 * Encodes VP6 frames from explicit macroblock descriptions and decodes them alongside, so that
 * later frames predict from the same pictures a decoder would hold. WriteFrame writes the header
 * and model updates, plans DC differences and zero runs for the whole frame, then codes and
 * reconstructs macroblock by macroblock. The model carries probabilities, scan order, modes and
 * vectors from frame to frame, so a change to it must go together with the bits that announce it.
 * Tokens go through the bool coder or, in a second partition, through Huffman codes. A key frame
 * has to come first; input that cannot be coded gives empty bytes.
 */
#include "tools/vp6/vp6_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "media/codec/vp6/vp6_decoder.h"
#include "media/codec/vp6/vp6_kernels.h"
#include "media/codec/vp6/vp6_tables.h"

namespace vxm::tools {

// ---- bool encoder ----

void Vp6BoolEncoder::Carry() {
  // Adds one to the bytes already sent. A run of 0xFF turns to zero and passes the carry on: 12 FF
  // FF becomes 13 00 00.
  for (size_t i = out_.size(); i-- > 0;) {
    if (out_[i] != 0xFF) {
      ++out_[i];
      return;
    }
    out_[i] = 0;
  }
}

void Vp6BoolEncoder::Shift() {
  // The top bit is an overflow into bytes already sent, so it must be carried before the shift
  // pushes it out of the register.
  if (bottom_ & 0x80000000u) Carry();
  bottom_ <<= 1;
  if (--bitCount_ == 0) {
    out_.push_back(uint8_t(bottom_ >> 24));
    // Keeps the 24 bits not yet sent; the freed upper byte leaves room for the next eight shifts
    // and their carries.
    bottom_ &= 0xFFFFFF;
    bitCount_ = 8;
  }
}

void Vp6BoolEncoder::WriteBool(int bit, int probability) {
  // The probability is that of a 0 bit, in 256ths, and the split is at least 1. With range 255 and
  // probability 128 it is 1 + (254 * 128 >> 8) = 128: a 0 keeps range 128 without a shift, a 1
  // leaves 127, which one shift doubles to 254.
  const uint32_t split = 1 + (((range_ - 1) * uint32_t(probability)) >> 8);
  if (bit) {
    bottom_ += split;
    range_ -= split;
  } else {
    range_ = split;
  }
  while (range_ < 128) {
    range_ <<= 1;
    Shift();
  }
}

void Vp6BoolEncoder::WriteBit(int bit) {
  // The split equals that of WriteBool at probability 128, but here exactly one shift follows
  // whatever the bit. From range 255 a 0 gives range 256 after a shift, where WriteBool would stay
  // at 128 without one. The two are therefore not interchangeable, and the reader must use the
  // matching form.
  const uint32_t split = (range_ + 1) >> 1;
  if (bit) {
    bottom_ += split;
    range_ = 2 * (range_ - split);
  } else {
    range_ = 2 * split;
  }
  Shift();
}

void Vp6BoolEncoder::WriteBits(uint32_t value, int n) {
  for (int i = n - 1; i >= 0; --i) WriteBit(int((value >> i) & 1));
}

// The lowest bit is not sent, so the model has to store the value with that bit cleared.
void Vp6BoolEncoder::WriteProbability(uint8_t p) { WriteBits(uint32_t(p >> 1), 7); }

Vp6Bytes Vp6BoolEncoder::Finish() {
  // Pushes the whole 32-bit register into the output. The bytes are then moved out, so the encoder
  // is finished after this.
  for (int i = 0; i < 32; ++i) Shift();
  return std::move(out_);
}

void Vp6RawBitWriter::WriteBits(uint32_t value, int n) {
  for (int i = n - 1; i >= 0; --i) {
    pending_ = pending_ << 1 | ((value >> i) & 1);
    if (++pendingBits_ == 8) {
      out_.push_back(uint8_t(pending_));
      pending_ = 0;
      pendingBits_ = 0;
    }
  }
}

Vp6Bytes Vp6RawBitWriter::Finish(bool wholeWords) {
  // Zero bits fill the last byte; with whole words, zero bytes then bring the length to a multiple
  // of four.
  if (pendingBits_ > 0) WriteBits(0, 8 - pendingBits_);
  if (wholeWords)
    while (out_.size() % 4 != 0) out_.push_back(0);
  return std::move(out_);
}

// ---- models ----

struct Context {
  uint8_t nonZeroDc = 0;
  // Matches no reference, since those index arrays of three, so a block at the frame edge gets no
  // DC predictor from outside.
  int16_t ref = 4;
  int16_t dc = 0;
};

struct Vp6StreamWriter::Model {
  int version = 0, profile = 0, q = 0;
  int filterMode = 0, maxVectorExp = 0, filterSet = 16, deblockFlag = 0;
  uint32_t varianceThreshold = 0;
  uint8_t dcProbs[2][11] = {}, acProbs[2][3][6][11] = {}, dcContext[2][3][5] = {};
  uint8_t runProbs[2][14] = {}, reorder[64] = {}, scan[64] = {}, endPos[64] = {};
  uint8_t same[3][10] = {}, fresh[3][10] = {};
  uint8_t sameProbs[3][10] = {}, treeProbs[3][10][9] = {};
  uint8_t vSign[2] = {}, vLong[2] = {}, vShort[2][7] = {}, vLongBits[2][8] = {};
  std::vector<int8_t> modes;
  std::vector<Vp6MotionVector> vectors;
  int gridCols = 0;
  uint16_t dcTrees[2][22] = {}, acTrees[3][2][6][22] = {}, runTrees[2][16] = {};

  // Orders the 63 AC positions by their band, and within a band by index; the DC stays first. The
  // bands must lie in 0 to 15, or a position would be left out of the scan. It has to run again
  // after any change to reorder.
  void BuildScan() {
    scan[0] = 0;
    int at = 1;
    for (int band = 0; band < 16; ++band)
      for (int i = 1; i < 64; ++i)
        if (reorder[i] == band) scan[at++] = uint8_t(i);
    int largest = 0;
    for (int i = 0; i < 64; ++i) {
      // The highest coefficient index met up to this scan position, not the position itself. If
      // the scan begins 0, 1, 8, then endPos[2] is 8, or 9 for versions above 6. It later picks
      // the inverse transform.
      largest = std::max<int>(largest, scan[i]);
      endPos[i] = uint8_t(largest + (version > 6 ? 1 : 0));
    }
  }

  // Turns the counts of repeated and new modes into the probabilities WriteMode uses, so the
  // groups of modes summed here must match the branches there.
  void DeriveModes() {
    for (int c = 0; c < 3; ++c)
      for (int m = 0; m < 10; ++m) {
        const int a = same[c][m], b = fresh[c][m];
        // The probability that the mode differs from the previous one. Counts a = 3 and b = 0 give
        // 255 - 765 / 4 = 64, so a repeat is the likely case.
        sameProbs[c][m] = uint8_t(255 - 255 * a / (a + b + 1));
        int w[10], all = 0;
        // The previous mode gets weight zero because the "same mode" bit has already ruled it out
        // when the tree is walked.
        for (int k = 0; k < 10; ++k) all += w[k] = k == m ? 0 : 100 * fresh[c][k];
        // Adding 1 to the divisor and to the result keeps the value within 1 to 255, even for a
        // group whose weights are all zero.
        auto p = [](int n, int d) { return uint8_t(255 * n / (d + 1) + 1); };
        uint8_t* t = treeProbs[c][m];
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
};

namespace {

constexpr int kBorder = 48;
// Row and column offsets, nearest first. They name macroblocks coded earlier and reach two rows or
// columns away, which the three-wide margin of the grid absorbs without edge checks.
constexpr int kNeighbours[12][2] = {{-1, 0}, {0, -1}, {-1, -1}, {-1, 1}, {-2, 0}, {0, -2},
                                    {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}, {-2, -2}, {-2, 2}};

// Magnitudes up to 4 are their own token; larger ones get tokens 5 to 10, the highest category
// whose base they reach, with the rest sent as extra bits.
int TokenOf(int magnitude) {
  if (magnitude <= 4) return magnitude;
  for (int cat = 5; cat >= 0; --cat)
    if (magnitude >= kVp6CategoryBase[cat]) return 5 + cat;
  return 0;
}

// Codes tokens 1 to 10 from the third node on, because the caller has already settled the zero and
// end-of-block nodes. Token 3 is 1, 0, 1, 0 at nodes 2, 3, 4 and 5.
void WriteTokenFromNode2(Vp6BoolEncoder& e, const uint8_t* p, int token) {
  if (token == 1) return e.WriteBool(0, p[2]);
  e.WriteBool(1, p[2]);
  if (token <= 4) {
    e.WriteBool(0, p[3]);
    if (token == 2) return e.WriteBool(0, p[4]);
    e.WriteBool(1, p[4]);
    return e.WriteBool(token == 4, p[5]);
  }
  e.WriteBool(1, p[3]);
  if (token <= 6) {
    e.WriteBool(0, p[6]);
    return e.WriteBool(token == 6, p[7]);
  }
  e.WriteBool(1, p[6]);
  if (token <= 8) {
    e.WriteBool(0, p[8]);
    return e.WriteBool(token == 8, p[9]);
  }
  e.WriteBool(1, p[8]);
  e.WriteBool(token == 10, p[10]);
}

void WriteBoolValueTail(Vp6BoolEncoder& e, int value, int token) {
  const int magnitude = std::abs(value);
  if (token >= 5) {
    const int cat = token - 5, extra = magnitude - kVp6CategoryBase[cat];
    for (int i = 0; i < kVp6CategoryBits[cat]; ++i)
      e.WriteBool((extra >> (kVp6CategoryBits[cat] - 1 - i)) & 1, kVp6CategoryProbs[cat][i]);
  }
  // The sign comes last and with even odds, after the extra bits, which run from the highest to
  // the lowest.
  e.WriteBit(value < 0);
}

void WriteBoolRun(Vp6BoolEncoder& e, const uint8_t* r, int run) {
  if (run <= 4) {
    e.WriteBool(0, r[0]);
    e.WriteBool(run >= 3, r[1]);
    return run <= 2 ? e.WriteBool(run == 2, r[2]) : e.WriteBool(run == 4, r[3]);
  }
  e.WriteBool(1, r[0]);
  if (run <= 8) {
    e.WriteBool(0, r[4]);
    e.WriteBool(run >= 7, r[5]);
    return run <= 6 ? e.WriteBool(run == 6, r[6]) : e.WriteBool(run == 8, r[7]);
  }
  e.WriteBool(1, r[4]);
  // Runs from 9 on send run - 9 in six bits, lowest bit first: a run of 12 sends 1, 1, 0, 0, 0, 0.
  for (int i = 0; i < 6; ++i) e.WriteBool(((run - 9) >> i) & 1, r[8 + i]);
}

// The path to `symbol` in a tree built by BuildHuffmanTree.
bool HuffmanPath(const uint16_t* tree, int index, int symbol, std::vector<int>* path) {
  // Depth-first search: an odd entry is a leaf with its symbol in the upper bits, an even one the
  // index of the next pair. The bit is taken back when its branch does not hold the symbol.
  for (int bit = 0; bit < 2; ++bit) {
    const uint16_t entry = tree[index + bit];
    path->push_back(bit);
    if ((entry & 1) ? (entry >> 1) == symbol : HuffmanPath(tree, entry, symbol, path)) return true;
    path->pop_back();
  }
  return false;
}

void WriteHuffman(Vp6RawBitWriter& w, const uint16_t* tree, int symbol) {
  std::vector<int> path;
  HuffmanPath(tree, 0, symbol, &path);
  for (int bit : path) w.WriteBits(uint32_t(bit), 1);
}

void WriteHuffmanValueTail(Vp6RawBitWriter& w, int value, int token) {
  const int magnitude = std::abs(value);
  if (token >= 5) {
    const int cat = token - 5;
    w.WriteBits(uint32_t(magnitude - kVp6CategoryBase[cat]), kVp6CategoryBits[cat]);
  }
  w.WriteBits(value < 0 ? 1 : 0, 1);
}

// Lengths 1 to 74 in four sizes of code. A run of 9 is 11, then 0, then 9 - 7 = 2 as 10. The
// planning step in WriteFrame caps its runs at 74 for this reason.
void WriteRunLength(Vp6RawBitWriter& w, int run) {
  if (run <= 2) return w.WriteBits(uint32_t(run - 1), 2);
  if (run <= 6) {
    w.WriteBits(2, 2);
    return w.WriteBits(uint32_t(run - 3), 2);
  }
  w.WriteBits(3, 2);
  if (run <= 10) {
    w.WriteBits(0, 1);
    return w.WriteBits(uint32_t(run - 7), 2);
  }
  w.WriteBits(1, 1);
  w.WriteBits(uint32_t(run - 11), 6);
}

// Filled in two steps: the planning pass sets mode, coefficients, DC difference and last position,
// the coding pass adds the vector and end position that reconstruction needs.
struct BlockPlan {
  int mode = 1;
  Vp6MotionVector vector;
  int16_t coeffs[64] = {};
  int dcDelta = 0;
  int last = 0;  // last non-zero scan position, 0 for none
  int endPosition = 0;
};

}  // namespace

Vp6StreamWriter::Vp6StreamWriter() : m_(new Model()) {}

Vp6StreamWriter::~Vp6StreamWriter() {
  for (Vp6FrameBuffer& f : frames_) f.Free();
  delete m_;
}

bool Vp6StreamWriter::Allocate(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  for (Vp6FrameBuffer& f : frames_)
    if (f.Create(16 * cols, 16 * rows, kBorder, lumaOnly_) != 0) return false;
  // Three extra macroblocks on every side, marked as mode 1 with a zero vector, so that neighbour
  // lookups at the frame edge find no candidate there.
  m_->gridCols = cols + 6;
  m_->modes.assign(size_t((rows + 6) * (cols + 6)), 1);
  m_->vectors.assign(m_->modes.size(), Vp6MotionVector{});
  return true;
}

namespace {

// The context tells what was found: 0 for two different vectors, 2 for one, 1 for none. A
// firstIndex of 12 also means none.
struct Candidates {
  int firstIndex = 12;
  Vp6MotionVector first, second;
  int context = 1;
};

Candidates FindCandidates(const Vp6StreamWriter::Model& m, int index, int reference) {
  Candidates c;
  bool haveFirst = false;
  for (int i = 0; i < 12; ++i) {
    const int at = index + kNeighbours[i][0] * m.gridCols + kNeighbours[i][1];
    // Neighbours that use another reference, or whose vector is zero, do not count; a vector equal
    // to the first one is passed over as well.
    if (kVp6ModeReference[m.modes[size_t(at)]] != reference) continue;
    const Vp6MotionVector v = m.vectors[size_t(at)];
    if (v.x == 0 && v.y == 0) continue;
    if (!haveFirst) {
      haveFirst = true;
      c.first = v;
      c.firstIndex = i;
    } else if (v.x != c.first.x || v.y != c.first.y) {
      c.second = v;
      c.context = 0;
      return c;
    }
  }
  c.context = haveFirst ? 2 : 1;
  return c;
}

void WriteVectorDelta(Vp6BoolEncoder& e, const Vp6StreamWriter::Model& m, int component, int v) {
  const int magnitude = std::abs(v);
  // Magnitudes below 8 go through a small tree, the others bit by bit. The sign follows at the
  // end, and a zero sends none.
  const bool isLong = magnitude >= 8;
  e.WriteBool(isLong, m.vLong[component]);
  if (isLong) {
    const uint8_t* l = m.vLongBits[component];
    const bool high = magnitude >= 16;
    // From 8 to 15, bits 4 to 7 are all zero, which implies that bit 3 is set, so it is not sent:
    // 12 goes out as 4. From 16 on bit 3 is sent, but last: 20 sends 0, 0, 1 for bits 0 to 2, then
    // 0, 0, 0, 1 for bits 7 to 4, then 0.
    const int bits = high ? magnitude : magnitude - 8;
    for (int b : {0, 1, 2}) e.WriteBool((bits >> b) & 1, l[b]);
    for (int b : {7, 6, 5, 4}) e.WriteBool((bits >> b) & 1, l[b]);
    if (high) e.WriteBool((bits >> 3) & 1, l[3]);
  } else {
    const uint8_t* s = m.vShort[component];
    e.WriteBool(magnitude >= 4, s[0]);
    if (magnitude < 4) {
      e.WriteBool(magnitude >= 2, s[1]);
      e.WriteBool(magnitude & 1, magnitude < 2 ? s[2] : s[3]);
    } else {
      e.WriteBool(magnitude >= 6, s[4]);
      e.WriteBool(magnitude & 1, magnitude < 6 ? s[5] : s[6]);
    }
  }
  if (v != 0) e.WriteBool(v < 0, m.vSign[component]);
}

void WriteMode(Vp6BoolEncoder& e, const Vp6StreamWriter::Model& m, int previous, int context, int mode) {
  e.WriteBool(mode == previous, m.sameProbs[context][previous]);
  if (mode == previous) return;
  const uint8_t* p = m.treeProbs[context][previous];
  // The first branch parts modes 0, 2, 3 and 4 from the rest, in step with the weights summed in
  // DeriveModes.
  const bool upper = mode == 1 || mode >= 5;
  e.WriteBool(upper, p[0]);
  if (!upper) {
    e.WriteBool(mode == 3 || mode == 4, p[1]);
    if (mode == 0 || mode == 2) e.WriteBool(mode == 2, p[3]);
    else e.WriteBool(mode == 4, p[4]);
    return;
  }
  const bool golden = mode != 1 && mode != 7;
  e.WriteBool(golden, p[2]);
  if (!golden) return e.WriteBool(mode == 7, p[5]);
  e.WriteBool(mode >= 8, p[6]);
  if (mode <= 6) e.WriteBool(mode == 6, p[7]);
  else e.WriteBool(mode == 9, p[8]);
}

// The prediction of one block through the vector path, as a decoder forms it.
void Predict(const Vp6StreamWriter::Model& m, const Vp6FrameBuffer& ref, const BlockPlan& block,
             int plane, int planeX, int planeY, size_t offset, int16_t* out) {
  const Vp6Kernels& k = Vp6PlainKernels();
  const int shift = plane == 0 ? 2 : 3, mask = plane == 0 ? 3 : 7;
  const int vx = block.vector.x, vy = block.vector.y;
  // The vector counts quarter samples in luma and eighths in chroma. Division rounds toward zero
  // while the mask does not: -5 in luma gives a whole part of -1 and a fraction of 3, counted from
  // -2, the lower of the two samples used.
  int ix = vx / (1 << shift), iy = vy / (1 << shift);
  const int fx = vx & mask, fy = vy & mask;
  const int border = plane == 0 ? kBorder : kBorder / 2;
  const int w = plane == 0 ? ref.yWidth : ref.uvWidth, h = plane == 0 ? ref.yHeight : ref.uvHeight;
  // Keeps the 12x12 fetch, which starts 2 samples before the block and ends 9 after its first,
  // inside the bordered plane. For a luma width of 16 the largest start is 16 + 48 - 10 = 54, and
  // the last sample read is 63.
  ix = std::clamp(planeX + ix, 2 - border, w + border - 10) - planeX;
  iy = std::clamp(planeY + iy, 2 - border, h + border - 10) - planeY;
  const ptrdiff_t st = plane == 0 ? ref.yStride : ref.uvStride;
  const uint8_t* src = ref.base + offset;
  uint8_t fetch[16 * 16];
  const uint8_t* src0 = src + iy * st + ix;
  ptrdiff_t stride = st;
  if (m.profile != 0 && m.deblockFlag != 0) {
    k.copyBlock12x12(src0 - 2 * st - 2, fetch, st, 16);
    // The reference has its block edges at multiples of 8, so a shifted block meets one inside.
    // With ix = 3 the block covers samples 3 to 10 and the edge lies (-3) & 7 = 5 columns in. The
    // filter works on the copy and leaves the reference as it is.
    if ((-ix) & 7) k.loopFilterVerticalEdge(m.q, fetch + 2 + ((-ix) & 7), 16);
    if ((-iy) & 7) k.loopFilterHorizontalEdge(m.q, fetch + (2 + ((-iy) & 7)) * 16, 16);
    // Two rows of 16 plus two columns: the block's own first sample within the copy.
    src0 = fetch + 34;
    stride = 16;
  }
  // The second sample lies one step further in the direction of the vector, diagonally when both
  // components have a fraction. With no fraction it equals the first, and a plain copy is enough.
  const uint8_t* src1 = src0 + (fx ? (vx > 0 ? 1 : -1) : 0) + (fy ? (vy > 0 ? stride : -stride) : 0);
  if (src1 == src0) return k.expandBlock8x8(src0, out, stride);
  int fourTap = 0, set = m.filterSet;
  if (plane == 0) {
    if (m.profile == 0) set = 14;
    else if (m.filterMode == 1) fourTap = 1;
    else if (m.filterMode == 2) {
      // Vectors longer than the limit drop the four-tap filter; an exponent of 3 allows 16 quarter
      // samples, that is 4 samples. An exponent of 0 sets no limit.
      const int limit = 1 << (m.maxVectorExp + 1);
      if (m.maxVectorExp != 0 && (std::abs(vx) > limit || std::abs(vy) > limit)) fourTap = 0;
      else if (m.varianceThreshold == 0) fourTap = 1;
      else {
        uint32_t sum = 0, squares = 0;
        for (int r = 0; r < 8; r += 2)
          for (int c = 0; c < 8; c += 2) {
            sum += src0[r * stride + c];
            squares += uint32_t(src0[r * stride + c]) * src0[r * stride + c];
          }
        // The variance of 16 samples taken at every second row and column. Eight samples of 0 and
        // eight of 20 give (16 * 3200 - 160 * 160) / 256 = 100. Flat blocks fall below the
        // threshold and keep the other filter.
        fourTap = (16 * squares - sum * sum) / 256 >= m.varianceThreshold;
      }
    }
  }
  // Luma fractions are doubled so that both planes hand over eighths.
  k.predictBlock(src0, src1, out, stride, plane == 0 ? 2 * fx : fx, plane == 0 ? 2 * fy : fy,
                 fourTap, set);
}

}  // namespace

Vp6Bytes Vp6StreamWriter::WriteFrame(const Vp6FrameSpec& spec) {
  Model& m = *m_;
  const bool key = spec.key;
  // An inter frame needs the size, models and references of an earlier key frame.
  if (!key && rows_ == 0) return {};
  if (key) {
    m.version = spec.version;
    m.profile = spec.profile;
    if (spec.rows != rows_ || spec.cols != cols_ || frames_[0].base == nullptr)
      if (!Allocate(spec.rows, spec.cols)) return {};
  }
  if (spec.macroblocks.size() != size_t(rows_ * cols_)) return {};
  m.q = spec.quantizer & 63;
  // Profile 0 puts the tokens in a second partition even without multiStream, and Huffman codes
  // are used just in that second partition.
  const bool tokensInFirst = !spec.multiStream && m.profile != 0;
  const bool huffman = spec.huffman && !tokensInFirst;

  Vp6BoolEncoder e;
  // Header fields of the first partition.
  auto writeFilter = [&] {
    e.WriteBool(spec.filterMode == 2, 128);
    if (spec.filterMode == 2) {
      e.WriteBits(uint32_t(spec.varianceThreshold), 5);
      e.WriteBits(uint32_t(spec.maxVectorExp), 3);
      m.filterMode = 2;
      // The five bits sent are the same in either case, but key frames up to version 7 scale them
      // by 32: a 3 then counts as 96.
      m.varianceThreshold = uint32_t(spec.varianceThreshold) << (m.version <= 7 && key ? 5 : 0);
      m.maxVectorExp = spec.maxVectorExp;
    } else {
      e.WriteBool(spec.filterMode, 128);
      m.filterMode = spec.filterMode;
    }
    if (m.version > 7) {
      e.WriteBits(uint32_t(spec.filterSet), 4);
      m.filterSet = spec.filterSet;
    } else {
      m.filterSet = 16;
    }
  };
  if (key) {
    // The size goes out in macroblocks, eight bits a field, so a frame can have at most 255 of
    // them, or 4080 samples, in each direction.
    e.WriteBits(uint32_t(rows_), 8);
    e.WriteBits(uint32_t(cols_), 8);
    e.WriteBits(uint32_t(rows_), 8);
    e.WriteBits(uint32_t(cols_), 8);
    e.WriteBits(0, 2);
    if (m.profile != 0) writeFilter();
  } else {
    e.WriteBool(spec.goldenRefresh, 128);
    if (m.profile != 0) {
      e.WriteBool(spec.deblockFlag != 0, 128);
      if (spec.deblockFlag != 0) e.WriteBool(spec.deblockFlag == 3, 128);
      m.deblockFlag = spec.deblockFlag;
      if (m.version <= 7) {
        m.filterSet = 16;
      } else {
        e.WriteBool(spec.filterUpdate, 128);
        if (spec.filterUpdate) writeFilter();
      }
    }
  }
  e.WriteBool(spec.huffman, 128);

  // Models.
  if (key) {
    for (int c = 0; c < 3; ++c)
      for (int md = 0; md < 10; ++md) {
        m.same[c][md] = kVp6DefaultModeStats[c][md][0];
        m.fresh[c][md] = kVp6DefaultModeStats[c][md][1];
      }
    std::memcpy(m.vSign, kVp6DefaultVectorSign, 2);
    std::memcpy(m.vLong, kVp6DefaultVectorLong, 2);
    std::memcpy(m.vShort, kVp6DefaultVectorShort, 14);
    std::memcpy(m.vLongBits, kVp6DefaultVectorLongBits, 16);
    // The coding loop does not touch the grid in key frames, so it is cleared here; otherwise the
    // next inter frame would find vectors from before the key frame.
    std::fill(m.modes.begin(), m.modes.end(), 1);
    std::fill(m.vectors.begin(), m.vectors.end(), Vp6MotionVector{});
    std::memcpy(m.reorder, kVp6DefaultReorder, 64);
    m.BuildScan();
  } else {
    for (int c = 0; c < 3; ++c) {
      const bool preset = c == 0 && spec.modePreset >= 0;
      e.WriteBool(preset, 174);
      if (preset) {
        e.WriteBits(uint32_t(spec.modePreset), 4);
        for (int md = 0; md < 10; ++md) {
          m.same[c][md] = kVp6ModePresets[c][spec.modePreset][md][0];
          m.fresh[c][md] = kVp6ModePresets[c][spec.modePreset][md][1];
        }
      }
      e.WriteBool(0, 254);
    }
    // Runs after the presets have changed the counts and before any macroblock mode is written.
    m.DeriveModes();
    for (int i = 0; i < 2; ++i) {
      e.WriteBool(spec.vectorModelUpdate, kVp6VectorUpdateProbs[i][0]);
      if (spec.vectorModelUpdate) {
        e.WriteProbability(100);
        // The stored 100, like the 150 below, is even and so survives the seven-bit coding
        // unchanged.
        m.vLong[i] = 100;
      }
      e.WriteBool(0, kVp6VectorUpdateProbs[i][1]);
    }
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 7; ++k) {
        e.WriteBool(spec.vectorModelUpdate, kVp6VectorUpdateProbs[i][2 + k]);
        if (spec.vectorModelUpdate) {
          e.WriteProbability(150);
          m.vShort[i][k] = 150;
        }
      }
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 8; ++k) e.WriteBool(0, kVp6VectorUpdateProbs[i][9 + k]);
  }
  // Type -1 stands for the DC models, for which the band is ignored. The first matching entry
  // wins.
  auto findUpdate = [&](int type, int plane, int band, int node) -> const Vp6ProbabilityUpdate* {
    for (const Vp6ProbabilityUpdate& u : spec.updates)
      if (u.type == type && u.plane == plane && (type < 0 || u.band == band) && u.node == node) return &u;
    return nullptr;
  };
  // Holds the last value sent for each node, whatever its plane, type or band. In a key frame a
  // node without an update takes that value: setting DC node 3 of plane 0 to 200 also gives 200 to
  // node 3 of plane 1 and of the AC models, until another update replaces it. Inter frames keep
  // their old value instead.
  uint8_t def[11];
  std::memset(def, 128, sizeof def);
  for (int plane = 0; plane < 2; ++plane)
    for (int node = 0; node < 11; ++node) {
      const Vp6ProbabilityUpdate* u = findUpdate(-1, plane, 0, node);
      e.WriteBool(u != nullptr, kVp6DcUpdateProbs[plane][node]);
      if (u != nullptr) {
        e.WriteProbability(u->value);
        def[node] = m.dcProbs[plane][node] = uint8_t(u->value & 0xFE);
      } else if (key) {
        m.dcProbs[plane][node] = def[node];
      }
    }
  if (key) std::memcpy(m.runProbs, kVp6DefaultRunProbs, sizeof m.runProbs);
  e.WriteBool(!spec.reorder.empty(), 128);
  if (!spec.reorder.empty()) {
    int bands[64];
    std::fill(bands, bands + 64, -1);
    // Pairs of position and band. A later pair for the same position wins, an odd last entry is
    // ignored, and position 0 cannot move because the loop below starts at 1.
    for (size_t i = 0; i + 1 < spec.reorder.size(); i += 2) bands[spec.reorder[i] & 63] = spec.reorder[i + 1] & 15;
    for (int index = 1; index < 64; ++index) {
      e.WriteBool(bands[index] >= 0, kVp6ReorderUpdateProbs[index]);
      if (bands[index] >= 0) {
        e.WriteBits(uint32_t(bands[index]), 4);
        m.reorder[index] = uint8_t(bands[index]);
      }
    }
    // Must come before the planning pass, which finds the last non-zero coefficient along the new
    // scan.
    m.BuildScan();
  }
  for (int set = 0; set < 2; ++set)
    for (int i = 0; i < 14; ++i) e.WriteBool(0, kVp6RunUpdateProbs[set][i]);
  for (int type = 0; type < 3; ++type)
    for (int plane = 0; plane < 2; ++plane)
      for (int band = 0; band < 6; ++band)
        for (int node = 0; node < 11; ++node) {
          const Vp6ProbabilityUpdate* u = findUpdate(type, plane, band, node);
          e.WriteBool(u != nullptr, kVp6AcUpdateProbs[type][plane][band][node]);
          if (u != nullptr) {
            e.WriteProbability(u->value);
            def[node] = m.acProbs[plane][type][band][node] = uint8_t(u->value & 0xFE);
          } else if (key) {
            m.acProbs[plane][type][band][node] = def[node];
          }
        }
  for (int plane = 0; plane < 2; ++plane)
    for (int c = 0; c < 3; ++c)
      for (int node = 0; node < 5; ++node) {
        // The first five DC nodes are adjusted for how many of the two neighbours, above and left,
        // have a non-zero DC difference. This needs the final DC probabilities, and the clamp
        // keeps the results valid for the bool coder.
        const int p = ((m.dcProbs[plane][node] * kVp6DcContextWeights[node][c][0] + 128) >> 8) +
                      kVp6DcContextWeights[node][c][1];
        m.dcContext[plane][c][node] = uint8_t(std::clamp(p, 1, 255));
      }
  // The trees follow from the probabilities rather than being sent, so they are built once all
  // updates of the frame are in.
  if (huffman) {
    uint32_t w[12];
    for (int plane = 0; plane < 2; ++plane) {
      Vp6TokenWeights(m.dcProbs[plane], w);
      BuildHuffmanTree(m.dcTrees[plane], w, 12);
      // For the run trees the index is the set, for scan positions below 6 or from 6 on, and not
      // the plane.
      Vp6RunWeights(m.runProbs[plane], w);
      BuildHuffmanTree(m.runTrees[plane], w, 9);
    }
    for (int type = 0; type < 3; ++type)
      for (int plane = 0; plane < 2; ++plane)
        for (int band = 0; band < 6; ++band) {
          Vp6TokenWeights(m.acProbs[plane][type][band], w);
          BuildHuffmanTree(m.acTrees[type][plane][band], w, 12);
        }
  }
  const uint8_t* bands = huffman ? kVp6HuffmanBands : kVp6BoolBands;

  // Plans: modes and DC differences of every block, in decoding order.
  const int count = rows_ * cols_;
  // Planned ahead for the whole frame because a Huffman zero run counts blocks that come later.
  std::vector<BlockPlan> plans(size_t(count) * 6);
  {
    std::vector<Context> aboveY(2 * size_t(cols_)), aboveU(size_t(cols_) + 0), aboveV(size_t(cols_) + 0);
    // Indexed by plane Y, U or V and then by reference; with reference 0 both chroma planes start
    // from 128.
    int16_t lastDc[3][3] = {{0, 0, 0}, {128, 0, 0}, {128, 0, 0}};
    for (int r = 0; r < rows_; ++r) {
      Context left[4];
      for (int c = 0; c < cols_; ++c) {
        const Vp6MacroblockSpec& mb = spec.macroblocks[size_t(r * cols_ + c)];
        const int mode = key ? 1 : mb.mode;
        const int ref = kVp6ModeReference[mode];
        for (int b = 0; b < 6; ++b) {
          BlockPlan& plan = plans[size_t(r * cols_ + c) * 6 + size_t(b)];
          // With split vectors the luma blocks take their own modes, while chroma keeps 7 and is
          // predicted from the averaged vector.
          plan.mode = mode == 7 && b < 4 ? mb.subModes[b] : mode;
          std::memcpy(plan.coeffs, mb.coeffs[b], sizeof plan.coeffs);
          Context& above = b < 4 ? aboveY[size_t(2 * c + (b & 1))] : b == 4 ? aboveU[size_t(c)] : aboveV[size_t(c)];
          Context& l = b < 4 ? left[b >> 1] : left[b - 2];
          int16_t* last = lastDc[b < 4 ? 0 : b - 3];
          // Falls back on the last DC of this plane with the same reference. One neighbour with
          // that reference replaces it, and two are averaged: 10 and 13 predict 11, so a DC of 15
          // is coded as 4.
          int pred = last[ref];
          if (l.ref == ref) pred = l.dc;
          if (above.ref == ref) pred = above.dc;
          if (l.ref == ref && above.ref == ref) pred = (l.dc + above.dc) / 2;
          plan.dcDelta = int16_t(plan.coeffs[0] - pred);
          last[ref] = l.dc = above.dc = plan.coeffs[0];
          l.ref = above.ref = int16_t(ref);
          for (int i = 1; i < 64; ++i)
            if (plan.coeffs[m.scan[i]] != 0) plan.last = i;
          for (int i = 0; i < 64; ++i)
            if (std::abs(plan.coeffs[i]) > 2114) return {};
          // A separate check, since values within the limit can differ by more: 1500 predicted
          // from -1000 gives 2500, and the frame is refused.
          if (std::abs(plan.dcDelta) > 2114) return {};
        }
      }
    }
  }
  // Runs of zero DCs and of blocks without AC coefficients, per plane type.
  std::vector<int> dcRunAt(plans.size(), 0), eobRunAt(plans.size(), 0);
  // The luma blocks of all macroblocks form one sequence and the chroma blocks another, so a run
  // continues across macroblocks and rows.
  for (int type = 0; type < 2; ++type) {
    std::vector<size_t> order;
    for (size_t i = 0; i < plans.size(); ++i)
      if (((i % 6) < 4 ? 0 : 1) == type) order.push_back(i);
    for (size_t p = 0; p < order.size(); ++p) {
      int dcRun = 0, eobRun = 0;
      while (p + size_t(dcRun) < order.size() && dcRun < 74 && plans[order[p + size_t(dcRun)]].dcDelta == 0) ++dcRun;
      while (p + size_t(eobRun) < order.size() && eobRun < 74 && plans[order[p + size_t(eobRun)]].last == 0) ++eobRun;
      dcRunAt[order[p]] = dcRun;
      eobRunAt[order[p]] = eobRun;
    }
  }

  // Macroblocks: modes and vectors, tokens, reconstruction.
  Vp6BoolEncoder second;
  Vp6RawBitWriter huff;
  // From here on the choice of partition is hidden: without a second partition the tokens
  // interleave with the modes in the first.
  Vp6BoolEncoder& tokens = tokensInFirst ? e : second;
  std::vector<Context> aboveY(2 * size_t(cols_)), aboveU(size_t(cols_) + 0), aboveV(size_t(cols_) + 0);
  int dcZeroRun[2] = {}, eobRun[2] = {};
  int previous = 0;
  // Cleared when a vector difference is too large. Coding then goes on to the end of the loop, but
  // the result is dropped before the references change.
  bool codable = true;
  const Vp6Kernels& k = Vp6PlainKernels();
  int16_t dequant[64];
  dequant[0] = int16_t(4 * kVp6DcQuant[m.q]);
  for (int i = 1; i < 64; ++i) dequant[i] = int16_t(4 * kVp6AcQuant[m.q]);
  Vp6FrameBuffer& target = frames_[0];
  for (int r = 0; r < rows_; ++r) {
    Context left[4];
    for (int c = 0; c < cols_; ++c) {
      const int mbIndex = r * cols_ + c;
      const Vp6MacroblockSpec& mb = spec.macroblocks[size_t(mbIndex)];
      BlockPlan* blocks = &plans[size_t(mbIndex) * 6];
      const int gridIndex = (r + 3) * m.gridCols + c + 3;
      if (!key) {
        // The search over reference 1 sets the mode context for every macroblock, even one that
        // will use the golden frame.
        const Candidates near = FindCandidates(m, gridIndex, 1);
        WriteMode(e, m, previous, near.context, mb.mode);
        previous = mb.mode;
        // A difference is taken from the first candidate when it lies directly above or to the
        // left; one found further away counts as zero.
        const Vp6MotionVector base = near.firstIndex <= 1 ? near.first : Vp6MotionVector{};
        Vp6MotionVector v;
        auto delta = [&](Vp6MotionVector want, Vp6MotionVector from) {
          // A coded difference holds at most 255 in each component.
          if (std::abs(want.x - from.x) > 255 || std::abs(want.y - from.y) > 255) codable = false;
          WriteVectorDelta(e, m, 0, want.x - from.x);
          WriteVectorDelta(e, m, 1, want.y - from.y);
          return want;
        };
        if (mb.mode == 7) {
          for (int b = 0; b < 4; ++b) {
            // Sub-modes 0, 2, 3 and 4 become codes 0 to 3; the entry for 1 just fills the gap. All
            // four codes are written before the first vector difference.
            static const int kCode[5] = {0, 0, 1, 2, 3};
            e.WriteBits(uint32_t(kCode[mb.subModes[b]]), 2);
          }
          int sx = 0, sy = 0;
          for (int b = 0; b < 4; ++b) {
            Vp6MotionVector bv;
            if (mb.subModes[b] == 2) bv = delta(mb.subVectors[b], base);
            else if (mb.subModes[b] == 3) bv = near.first;
            else if (mb.subModes[b] == 4) bv = near.second;
            blocks[b].vector = bv;
            sx += bv.x;
            sy += bv.y;
          }
          // Rounds the quarter of the sum to nearest, halves away from zero: 6 gives 2 and -6
          // gives -2.
          auto mean = [](int s) { return int16_t(s >= 0 ? (s + 2) >> 2 : (s + 1) >> 2); };
          blocks[4].vector = blocks[5].vector = Vp6MotionVector{mean(sx), mean(sy)};
          // The last luma block's vector represents the macroblock when later neighbours look for
          // candidates.
          v = blocks[3].vector;
        } else {
          if (mb.mode == 2) v = delta(mb.vector, base);
          else if (mb.mode == 3) v = near.first;
          else if (mb.mode == 4) v = near.second;
          else if (mb.mode == 6 || mb.mode == 8 || mb.mode == 9) {
            const Candidates golden = FindCandidates(m, gridIndex, 2);
            if (mb.mode == 6) v = delta(mb.vector, golden.firstIndex <= 1 ? golden.first : Vp6MotionVector{});
            else v = mb.mode == 8 ? golden.first : golden.second;
          }
          for (int b = 0; b < 6; ++b) blocks[b].vector = v;
        }
        m.modes[size_t(gridIndex)] = int8_t(mb.mode);
        m.vectors[size_t(gridIndex)] = v;
      }
      // Tokens.
      for (int b = 0; b < 6; ++b) {
        BlockPlan& plan = blocks[b];
        const int plane = b < 4 ? 0 : 1;
        const size_t at = size_t(mbIndex) * 6 + size_t(b);
        Context& above = b < 4 ? aboveY[size_t(2 * c + (b & 1))] : b == 4 ? aboveU[size_t(c)] : aboveV[size_t(c)];
        Context& l = b < 4 ? left[b >> 1] : left[b - 2];
        // Selects the AC model by what came before: 0 after a zero, 1 after a magnitude of one, 2
        // after anything larger.
        int type = 0;
        if (huffman) {
          // Blocks inside an announced run write nothing for their DC. The count sent includes the
          // block that starts the run, hence the - 1 below.
          if (dcZeroRun[plane] > 0) {
            --dcZeroRun[plane];
          } else if (plan.dcDelta == 0) {
            WriteHuffman(huff, m.dcTrees[plane], 0);
            WriteRunLength(huff, dcRunAt[at]);
            dcZeroRun[plane] = dcRunAt[at] - 1;
          } else {
            const int token = TokenOf(std::abs(plan.dcDelta));
            WriteHuffman(huff, m.dcTrees[plane], token);
            WriteHuffmanValueTail(huff, plan.dcDelta, token);
            type = token == 1 ? 1 : 2;
          }
          // Such a block has no AC coefficients and gets the same end position as one that ends at
          // its first AC position.
          if (eobRun[plane] > 0) {
            --eobRun[plane];
            plan.endPosition = m.endPos[1];
            continue;
          }
          int i = 1;
          bool ended = false;
          while (i < 64) {
            const uint16_t* tree = m.acTrees[type][plane][bands[i]];
            if (i > plan.last) {
              WriteHuffman(huff, tree, 11);
              // An end at the first AC position is followed by the number of blocks in a row
              // without AC coefficients, this one included. A block whose last coefficient is at
              // 63 leaves the loop without an end token.
              if (i == 1) {
                WriteRunLength(huff, eobRunAt[at]);
                eobRun[plane] = eobRunAt[at] - 1;
              }
              ended = true;
              break;
            }
            const int value = plan.coeffs[m.scan[i]];
            if (value == 0) {
              // The search stops by itself, because a non-zero coefficient still lies at
              // plan.last.
              int j = i;
              while (plan.coeffs[m.scan[j]] == 0) ++j;
              const int run = j - i;
              WriteHuffman(huff, tree, 0);
              // Symbols 0 to 7 stand for runs of 1 to 8; symbol 8 is followed by run - 9 in six
              // bits.
              WriteHuffman(huff, m.runTrees[i >= 6 ? 1 : 0], run <= 8 ? run - 1 : 8);
              if (run > 8) huff.WriteBits(uint32_t(run - 9), 6);
              i = j;
              type = 0;
              continue;
            }
            const int token = TokenOf(std::abs(value));
            WriteHuffman(huff, tree, token);
            WriteHuffmanValueTail(huff, value, token);
            type = token == 1 ? 1 : 2;
            ++i;
          }
          plan.endPosition = m.endPos[ended ? i : 63];
          continue;
        }
        const uint8_t* cp = m.dcContext[plane][above.nonZeroDc + l.nonZeroDc];
        tokens.WriteBool(plan.dcDelta != 0, cp[0]);
        above.nonZeroDc = l.nonZeroDc = plan.dcDelta != 0 ? 1 : 0;
        if (plan.dcDelta != 0) {
          uint8_t dc[11];
          std::memcpy(dc, m.dcProbs[plane], 11);
          // The first five nodes depend on the neighbours, the remaining six come from the plain
          // DC model.
          std::memcpy(dc, cp, 5);
          const int token = TokenOf(std::abs(plan.dcDelta));
          WriteTokenFromNode2(tokens, dc, token);
          WriteBoolValueTail(tokens, plan.dcDelta, token);
          type = token == 1 ? 1 : 2;
        }
        int i = 1;
        bool ended = false;
        while (i < 64) {
          const uint8_t* a = m.acProbs[plane][type][bands[i]];
          if (i > plan.last) {
            // A 0 and a 0 end the block, a 0 and a 1 start a zero run, and a 1 at the first node
            // means a non-zero coefficient.
            tokens.WriteBool(0, a[0]);
            tokens.WriteBool(0, a[1]);
            ended = true;
            break;
          }
          const int value = plan.coeffs[m.scan[i]];
          if (value == 0) {
            int j = i;
            while (plan.coeffs[m.scan[j]] == 0) ++j;
            tokens.WriteBool(0, a[0]);
            tokens.WriteBool(1, a[1]);
            WriteBoolRun(tokens, m.runProbs[i >= 6 ? 1 : 0], j - i);
            i = j;
            type = 0;
            continue;
          }
          // After a zero run the next coefficient is known to be non-zero, so the first node is
          // skipped. At position 1 a type of 0 comes from a zero DC instead, and the bit is still
          // needed.
          if (type != 0 || i == 1) tokens.WriteBool(1, a[0]);
          const int token = TokenOf(std::abs(value));
          WriteTokenFromNode2(tokens, a, token);
          WriteBoolValueTail(tokens, value, token);
          type = token == 1 ? 1 : 2;
          ++i;
        }
        plan.endPosition = m.endPos[ended ? i : 63];
      }
      // Reconstruction with the plain kernels.
      const int blocksShown = lumaOnly_ ? 4 : 6;
      for (int b = 0; b < blocksShown; ++b) {
        BlockPlan& plan = blocks[b];
        const int plane = b < 4 ? 0 : 1;
        int planeX, planeY;
        size_t offset;
        ptrdiff_t stride;
        if (plane == 0) {
          planeX = 16 * c + (b & 1) * 8;
          planeY = 16 * r + (b >> 1) * 8;
          stride = target.yStride;
          offset = size_t(target.y - target.base) + size_t(planeY) * size_t(stride) + size_t(planeX);
        } else {
          planeX = 8 * c;
          planeY = 8 * r;
          stride = target.uvStride;
          const uint8_t* origin = b == 4 ? target.u : target.v;
          offset = size_t(origin - target.base) + size_t(planeY) * size_t(stride) + size_t(planeX);
        }
        int16_t residual[64], prediction[64], scratch[64];
        // Works on the full coefficients, with the DC itself and not its difference.
        k.inverseTransform[plan.endPosition](plan.coeffs, dequant, residual);
        uint8_t* dst = target.base + offset;
        // Modes 0 and 5 copy from the same place in the previous and the golden frame; modes with
        // a vector go through Predict.
        if (plan.mode == 1) k.reconstructIntra(scratch, dst, residual, stride);
        else if (plan.mode == 0) k.reconstructInter(scratch, dst, frames_[1].base + offset, residual, stride);
        else if (plan.mode == 5) k.reconstructInter(scratch, dst, frames_[2].base + offset, residual, stride);
        else {
          const bool golden = plan.mode == 6 || plan.mode == 8 || plan.mode == 9;
          Predict(m, frames_[golden ? 2 : 1], plan, plane, planeX, planeY, offset, prediction);
          k.reconstructPredicted(prediction, residual, dst, stride);
        }
      }
    }
  }
  if (!codable) return {};
  // The finished picture becomes the previous frame, and the old one the next target. Borders are
  // extended before the golden copy because vectors may point outside the picture.
  std::swap(frames_[0], frames_[1]);
  frames_[1].ExtendBorders(lumaOnly_);
  if (key || spec.goldenRefresh) frames_[2].CopyFrom(frames_[1], lumaOnly_);

  // The frame: raw header bits, the first partition, then the second.
  Vp6Bytes first = e.Finish();
  Vp6Bytes tokenBytes;
  if (!tokensInFirst) tokenBytes = huffman ? huff.Finish(true) : second.Finish();
  Vp6RawBitWriter header;
  header.WriteBits(key ? 0 : 1, 1);
  header.WriteBits(uint32_t(m.q), 6);
  header.WriteBits(spec.multiStream ? 1 : 0, 1);
  // One byte of flags and quantizer, one more in key frames, and two for the offset when there is
  // a second partition.
  const size_t headerBytes = key ? (tokensInFirst ? 2 : 4) : (tokensInFirst ? 1 : 3);
  if (key) {
    header.WriteBits(uint32_t(m.version), 5);
    header.WriteBits(uint32_t(m.profile), 2);
    header.WriteBits(0, 1);
  }
  // The offset counts from the start of the frame: an inter frame whose first partition has 40
  // bytes sends 43.
  if (!tokensInFirst) header.WriteBits(uint32_t(headerBytes + first.size()), 16);
  Vp6Bytes frame = header.Finish(false);
  frame.insert(frame.end(), first.begin(), first.end());
  frame.insert(frame.end(), tokenBytes.begin(), tokenBytes.end());
  return frame;
}

// Repeatable for a given seed, which moves on with each draw, so the order of the draws is part of
// the result. maxIndex must lie in 1 to 63. With maxValue 10 a draw modulo 21, less 10, gives -10
// to 10. A block gets up to three AC values; a position drawn twice keeps the later one.
void FillRandomCoefficients(Vp6MacroblockSpec* mb, uint32_t* seed, int maxIndex, int maxValue) {
  auto next = [seed] {
    *seed = *seed * 1664525u + 1013904223u;
    return *seed >> 8;
  };
  for (auto& block : mb->coeffs) {
    std::memset(block, 0, sizeof block);
    block[0] = int16_t(int(next() % uint32_t(2 * maxValue + 1)) - maxValue);
    const int count = int(next() % 4);
    for (int i = 0; i < count; ++i) {
      const int index = 1 + int(next() % uint32_t(maxIndex));
      block[index] = int16_t(int(next() % uint32_t(2 * maxValue + 1)) - maxValue);
    }
  }
}

}  // namespace vxm::tools
