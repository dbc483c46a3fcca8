// The VP6 decoder: frame header, entropy models, macroblock modes and
// vectors, prediction and reconstruction into bordered YUV 4:2:0 frame
// buffers, the golden frame, luma-only alpha streams and the post-processed
// output. All memory is allocated when a size is first seen; decoding a
// stream of one size allocates nothing per frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/codec/vp6/vp6_bit_readers.h"
#include "media/codec/vp6/vp6_frame_buffer.h"
#include "media/codec/vp6/vp6_post_filter.h"

namespace vxm {

struct Vp6Kernels;

// One neighbour context entry (above or left of a block).
struct Vp6Context {
  uint8_t nonZeroDc;
  int16_t refFrame;  // 0 intra, 1 previous, 2 golden, 4 none
  int16_t dc;
};

struct Vp6Vector {
  int16_t x = 0, y = 0;
  bool operator==(const Vp6Vector& o) const { return x == o.x && y == o.y; }
};

struct Vp6BlockState {
  const int16_t* dequant = nullptr;
  int16_t* coeffs = nullptr;  // in the kernels' order, quantised; zero between blocks
  int vectorShift = 2;
  int fractionMask = 3;
  int32_t stride = 0;
  Vp6Context* above = nullptr;
  Vp6Context* left = nullptr;
  int16_t* lastDc = nullptr;
  size_t offset = 0;  // from any frame buffer's base
  int planeX = 0, planeY = 0;  // the block's position in its plane
  int endPosition = 0;
  int mode = 0;
  Vp6Vector vector;
};

struct Vp6Quantizer {
  int q = 0;
  int lastQ = -1;
  int16_t luma[64] = {};
  int16_t chroma[64] = {};
  void Rebuild();
};

// Candidate vectors of one reference frame for the current macroblock.
struct Vp6Candidates {
  int firstIndex = 12;
  Vp6Vector first, second;
};

struct Vp6ModeStats {
  uint8_t sameWeight[10];
  uint8_t newWeight[10];
};

class Vp6Decoder {
 public:
  // A decoder for width x height (0 x 0 until a key frame); null without memory.
  static Vp6Decoder* Create(int width, int height, uint32_t processorMhz);
  ~Vp6Decoder();
  Vp6Decoder(const Vp6Decoder&) = delete;
  Vp6Decoder& operator=(const Vp6Decoder&) = delete;

  // Reads the header; false when it is rejected (or when a new size could
  // not be allocated: frames are then refused until a key frame succeeds).
  bool ParseHeader(const uint8_t* data, size_t length);
  bool DecodeFrame(const uint8_t* data, size_t length);
  // The picture to show: the last decoded frame, post-processed into the
  // output buffer at the current level.
  const Vp6FrameBuffer& GetFrame();

  // 1..5 fixed levels 0..4; anything else the automatic level (70 %).
  void SetPostProcessingSetting(int setting);
  void SetFixedLevel(int level);  // 0..4
  void SetAutomatic(int budgetPercent);
  int postProcessingLevel() const { return ppLevel_; }
  bool automatic() const { return ppBudget_ != 0; }
  // The automatic choice from the measured times (microseconds).
  int ChooseAutoLevel();
  int InitialAutoLevel() const;
  // Timings the automatic choice reads; tests set them.
  uint32_t lastDecodeTime = 0, meanDecodeTime = 0;
  uint32_t postTimes[5] = {};

  void SetAlphaOnly() { alphaOnly_ = true; }
  bool alphaOnly() const { return alphaOnly_; }

  int width() const { return width_; }
  int height() const { return height_; }
  int hFragments() const { return hFragments_; }
  int vFragments() const { return vFragments_; }
  bool sized() const { return sizeReady_ && hFragments_ > 0 && vFragments_ > 0; }
  int frameType() const { return frameType_; }
  int quantizer() const { return quant_.q; }
  int meanQuantizer() const { return meanQ_; }
  int version() const { return version_; }
  int profile() const { return profile_; }
  int filterMode() const { return filterMode_; }
  int filterSet() const { return filterSet_; }
  uint32_t varianceThreshold() const { return varianceThreshold_; }
  int maxVectorExp() const { return maxVectorExp_; }
  int deblockFlag() const { return deblockFlag_; }
  bool useHuffman() const { return useHuffman_; }
  bool goldenRefresh() const { return goldenRefresh_; }
  // How many times the size-dependent memory was (re)allocated.
  int allocations() const { return allocations_; }
  const Vp6FrameBuffer& lastFrame() const { return frames_[1]; }
  const Vp6FrameBuffer& goldenFrame() const { return frames_[2]; }
  const uint8_t* endPositionTable() const { return endPositionTable_; }
  const uint8_t* scanOrder() const { return scanOrder_; }

 private:
  Vp6Decoder() = default;
  bool AllocateForSize(int width, int height);
  void FreeSizeMemory();
  void InitBlockStates();

  // Coefficients (vp6_coefficients.cpp).
  void ResetCoefficientModel();
  void BuildScanOrder();
  void ReadCoefficientModel(bool key);
  void DeriveDcContextProbs();
  void DecodeTokensBool(BoolDecoder& bd);
  void BuildHuffmanTrees();
  void DecodeTokensHuffman(Vp6HuffmanBitReader& br);

  // Modes and vectors (vp6_modes.cpp).
  void ResetModeModels();
  void ReadModeModel();
  void DeriveModeProbs();
  void ReadVectorModel();
  int ReadStatDelta();
  int ReadMacroblockMode(int previous, int context);
  int FindNearVectors(int mbIndex, int reference);
  Vp6Vector ReadVector(int mode);
  void DecodeModeAndVectors(int mbIndex);

  // Frame data and reconstruction (vp6_decoder.cpp).
  void DecodeFrameData(BoolDecoder* tokenBool, Vp6HuffmanBitReader* tokenHuffman);
  void DecodeMacroblock(int row, int column, BoolDecoder* tokenBool,
                        Vp6HuffmanBitReader* tokenHuffman);
  void PredictDc();
  void ReconstructBlock(int b, Vp6FrameBuffer& target);
  void BuildPrediction(const Vp6BlockState& block, int plane, int16_t* out);

  const Vp6Kernels* kernels_ = nullptr;
  uint32_t processorMhz_ = 500;

  // Header values.
  int frameType_ = 0;
  int multiStream_ = 0;
  int version_ = 0;
  int profile_ = 0;
  uint32_t partitionOffset_ = 0;
  size_t boolStart_ = 0;
  bool useHuffman_ = false;
  bool goldenRefresh_ = false;
  int deblockFlag_ = 0;
  int filterMode_ = 0;
  uint32_t varianceThreshold_ = 0;
  int maxVectorExp_ = 0;
  int filterSet_ = 16;
  Vp6Quantizer quant_;
  int meanQ_ = 0;

  BoolDecoder bool1_, bool2_;
  Vp6HuffmanBitReader huffman_;

  // Geometry.
  int width_ = 0, height_ = 0;
  int initialWidth_ = 0, initialHeight_ = 0;
  int lumaStride_ = 0, chromaStride_ = 0;
  int hFragments_ = 0, vFragments_ = 0;
  int mbRows_ = 0, mbCols_ = 0, mbCount_ = 0;
  size_t uOffset_ = 0, vOffset_ = 0;
  int neighbourOffsets_[12] = {};
  bool sizeReady_ = false;
  bool alphaOnly_ = false;
  int allocations_ = 0;

  // Frame buffers: this, last, golden; and the post-processed output.
  Vp6FrameBuffer frames_[3];
  Vp6FrameBuffer postOutput_;
  Vp6PostState post_;

  // Per-macroblock arrays and contexts.
  int8_t* mbModes_ = nullptr;
  Vp6Vector* mbVectors_ = nullptr;
  Vp6Context* aboveY_ = nullptr;
  Vp6Context* aboveU_ = nullptr;
  Vp6Context* aboveV_ = nullptr;
  Vp6Context left_[4] = {};
  int16_t lastDc_[3][3] = {};
  int16_t* coeffBlocks_ = nullptr;  // 6 x 64
  Vp6BlockState blocks_[6];
  int mbMode_ = 0;
  int previousMode_ = 0;
  Vp6Candidates nearPrevious_, nearGolden_;
  alignas(16) int16_t residual_[64] = {};
  alignas(16) int16_t prediction_[64] = {};
  alignas(16) int16_t scratch16_[64] = {};
  alignas(16) uint8_t fetch_[16 * 16] = {};

  // Coefficient model.
  uint8_t dcProbs_[2][11] = {};
  uint8_t acProbs_[2][3][6][11] = {};
  uint8_t dcContextProbs_[2][3][5] = {};
  uint8_t runProbs_[2][14] = {};
  uint8_t coeffReorder_[64] = {};
  uint8_t scanOrder_[64] = {};
  uint8_t scanToBuffer_[64] = {};  // the kernels' buffer position of each scan position
  uint8_t endPositionTable_[64] = {};
  const uint8_t* bandTable_ = nullptr;

  // Huffman trees and run counters.
  uint16_t dcTrees_[2][22] = {};
  uint16_t acTrees_[3][2][6][22] = {};
  uint16_t runTrees_[2][16] = {};
  int dcZeroRun_[2] = {};
  int eobRun_[2] = {};

  // Mode and vector models.
  Vp6ModeStats modeStats_[3] = {};
  uint8_t sameModeProbs_[3][10] = {};
  uint8_t modeTreeProbs_[3][10][9] = {};
  uint8_t vectorSignProbs_[2] = {};
  uint8_t vectorLongProbs_[2] = {};
  uint8_t vectorShortProbs_[2][7] = {};
  uint8_t vectorLongBitProbs_[2][8] = {};

  // Post-processing control.
  int ppLevel_ = 4;
  int ppFixedLevel_ = 0;
  int ppBudget_ = 70;
};

// Leaf weights of the token and run trees from their probabilities.
void Vp6TokenWeights(const uint8_t* p, uint32_t* weights);  // 12 weights from 11 probabilities
void Vp6RunWeights(const uint8_t* r, uint32_t* weights);    // 9 weights from 8 probabilities
// A Huffman tree of n symbols as pairs of entries: odd entries are leaves
// (symbol = entry >> 1), even ones the index of the next pair.
void BuildHuffmanTree(uint16_t* tree, const uint32_t* weights, int n);

}  // namespace vxm
