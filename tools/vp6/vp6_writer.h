// A VP6 frame writer for tests: the bool encoder that mirrors the player's
// bool decoder, the raw header bits, the Huffman token coder, and frames
// built from chosen modes, vectors, quantisers and coefficients. It keeps
// the models a decoder keeps and reconstructs every frame it writes with
// the plain kernels, so a decoded picture can be compared byte for byte.
// It never chooses modes itself; any valid choice is coded as given.
#pragma once

#include <cstdint>
#include <vector>

#include "media/codec/vp6/vp6_frame_buffer.h"

namespace vxm::tools {

using Vp6Bytes = std::vector<uint8_t>;

class Vp6BoolEncoder {
 public:
  void WriteBool(int bit, int probability);
  // Mirrors the decoder's equiprobable bit.
  void WriteBit(int bit);
  void WriteBits(uint32_t value, int n);
  // A seven-bit probability: p >> 1 in seven bits (p even, 2..254).
  void WriteProbability(uint8_t p);
  // The coded bytes; the encoder is spent afterwards.
  Vp6Bytes Finish();

 private:
  void Shift();
  void Carry();
  Vp6Bytes out_;
  uint32_t range_ = 255;
  uint32_t bottom_ = 0;
  int bitCount_ = 24;
};

// Most significant bit first; the Huffman partition pads to whole words.
class Vp6RawBitWriter {
 public:
  void WriteBits(uint32_t value, int n);
  Vp6Bytes Finish(bool wholeWords);

 private:
  Vp6Bytes out_;
  uint32_t pending_ = 0;
  int pendingBits_ = 0;
};

struct Vp6MotionVector {
  int16_t x = 0, y = 0;
};

struct Vp6MacroblockSpec {
  int mode = 1;  // 0..9; intra in key frames whatever is given
  // Modes 2 and 6: the vector itself (the writer codes its difference to
  // the predicted vector).
  Vp6MotionVector vector;
  // Mode 7: sub-modes 0, 2, 3, 4 of the luma blocks and the vectors of
  // those with sub-mode 2.
  int subModes[4] = {0, 0, 0, 0};
  Vp6MotionVector subVectors[4];
  // Quantised coefficients by zigzag index, DC included as reconstructed
  // (the writer codes its difference to the predicted DC).
  int16_t coeffs[6][64] = {};
};

// A probability update written into the frame's coefficient model.
struct Vp6ProbabilityUpdate {
  int type = -1;  // -1: DC; 0..2: AC type
  int plane = 0;
  int band = 0;
  int node = 0;
  uint8_t value = 128;  // even, 2..254
};

struct Vp6FrameSpec {
  bool key = true;
  int quantizer = 32;
  int version = 8;        // key frames
  int profile = 0;        // key frames
  bool multiStream = false;  // profile != 0: tokens in a second partition
  bool huffman = false;   // tokens of the second partition Huffman coded
  int rows = 1, cols = 1;  // key frames: macroblock rows and columns
  // Profile != 0: 0 bilinear, 1 four-tap, 2 adaptive; on key frames, and on
  // inter frames of version 8 when filterUpdate is set.
  int filterMode = 0;
  int varianceThreshold = 0;  // the 5-bit coded value
  int maxVectorExp = 0;
  int filterSet = 0;          // version 8
  bool filterUpdate = false;  // inter frames
  bool goldenRefresh = false;
  int deblockFlag = 0;  // inter frames of profile != 0: 0, 2 or 3
  int modePreset = -1;  // inter frames: a preset for context 0
  bool vectorModelUpdate = false;  // inter frames: new vector probabilities
  std::vector<Vp6ProbabilityUpdate> updates;
  std::vector<int> reorder;  // (zigzag index, band) pairs for the scan order
  std::vector<Vp6MacroblockSpec> macroblocks;  // rows x cols, raster order
};

class Vp6StreamWriter {
 public:
  Vp6StreamWriter();
  ~Vp6StreamWriter();
  Vp6StreamWriter(const Vp6StreamWriter&) = delete;
  Vp6StreamWriter& operator=(const Vp6StreamWriter&) = delete;

  // Codes the frame and reconstructs it. Empty when the spec cannot be
  // coded (an inter frame first, a coefficient out of the token range, a
  // vector difference beyond 255).
  Vp6Bytes WriteFrame(const Vp6FrameSpec& spec);

  // The last reconstructed frame (what a decoder shows at level 0).
  const Vp6FrameBuffer& picture() const { return frames_[1]; }
  const Vp6FrameBuffer& golden() const { return frames_[2]; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  void SetLumaOnly(bool lumaOnly) { lumaOnly_ = lumaOnly; }

  struct Model;

 private:
  bool Allocate(int rows, int cols);
  Model* m_;
  int rows_ = 0, cols_ = 0;
  bool lumaOnly_ = false;
  Vp6FrameBuffer frames_[3];
};

// Random coefficients for tests: a few small values in the first scan
// positions of each block.
void FillRandomCoefficients(Vp6MacroblockSpec* mb, uint32_t* seed, int maxIndex, int maxValue);

}  // namespace vxm::tools
