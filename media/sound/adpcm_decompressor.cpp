/*
 * Expands ADPCM codes to 16-bit samples, or moves past them when no destination is given. After
 * Reset, the first Decompress reads the code size from the data, and DecodeFrames then works
 * through the blocks. Block heads and the last incomplete bits go through ReadBits, with
 * DecodeCode for single codes; when the table path is on, stretches between heads go through
 * DecodeRun. Both paths share the bit buffer, predicted samples, step indices and frame counter
 * and leave them in the same state, so they can alternate within one request.
 */
#include "media/sound/adpcm_decompressor.h"

#include <cstring>

#include "media/codec/cpu_features.h"

namespace vxm {

const int16_t kAdpcmStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

namespace {

// Step index changes by code magnitude: small codes shrink the step, large ones widen it.
// kIndexTables is indexed by code size, and sizes 0 and 1 do not occur.
const int8_t kIndex2[2] = {-1, 2};
const int8_t kIndex3[4] = {-1, -1, 2, 4};
const int8_t kIndex4[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
const int8_t kIndex5[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
const int8_t* const kIndexTables[6] = {nullptr, nullptr, kIndex2, kIndex3, kIndex4, kIndex5};

// Must stay a power of two: positions within a block are found by masking the counter, and
// Decompress divides by it with a shift of 12.
constexpr uint32_t kBlockFrames = 4096;

// By code size 2..5: the difference of each step index and code magnitude
// (the code without its sign bit), as DecodeCode adds it up bit by bit.
struct StepDifferences {
  int32_t bySize[6][89][16] = {};
  StepDifferences() {
    for (int b = 2; b <= 5; ++b)
      for (int index = 0; index < 89; ++index)
        for (uint32_t code = 0; code < (1u << (b - 1)); ++code) {
          int32_t step = kAdpcmStepTable[index];
          int32_t diff = 0;
          // Example for 4-bit codes at index 0: step 7 and magnitude 5 (101) add 7, skip 3, add 1,
          // and the last remainder 0 makes 8. The step is truncated at each halving, so one
          // multiplication would not give the same results.
          for (uint32_t m = 1u << (b - 2); m != 0; m >>= 1) {
            if (code & m) diff += step;
            step >>= 1;
          }
          bySize[b][index][code] = diff + step;
        }
  }
};

// Built on the first call; the language makes the initialisation of a local static happen once,
// even with several threads.
const StepDifferences& Differences() {
  static const StepDifferences differences;
  return differences;
}

}  // namespace

// Code size 0 makes the next Decompress read it afresh. current_ is left alone unless there is no
// data, in which case both pointers are null.
void AdpcmSoundDecompressor::Reset(const SoundFormat* format, bool) {
  stereo_ = format != nullptr && IsStereo(format->format);
  codeSize_ = 0;
  predicted_[0] = predicted_[1] = 0;
  stepIndex_[0] = stepIndex_[1] = 0;
  sampleCounter_ = 0;
  bitBuffer_ = 0;
  bitCount_ = 0;
  end_ = format != nullptr && format->data != nullptr ? format->data + format->dataLength : nullptr;
  if (end_ == nullptr) current_ = nullptr;
  tableDriven_ = CodecKernelLevel() > kKernelsPlain;
}

// Bits sit at the top of the buffer. A byte is added only while at most 24 are held, so it always
// fits: with 24 held the shift is 0 and the buffer is full at 32.
void AdpcmSoundDecompressor::Refill() {
  while (bitCount_ < 25 && current_ < end_) {
    bitBuffer_ |= uint32_t(*current_++) << (24 - bitCount_);
    bitCount_ += 8;
  }
}

// `bits` must be at least 1, as a shift by 32 is undefined, and at most 25, which is what Refill
// guarantees while data lasts. If fewer bits remain, the missing low ones read as zero and the
// buffer becomes empty.
uint32_t AdpcmSoundDecompressor::ReadBits(int bits) {
  Refill();
  uint32_t value = bitBuffer_ >> (32 - bits);
  if (bits >= bitCount_) {
    bitBuffer_ = 0;
    bitCount_ = 0;
  } else {
    bitBuffer_ <<= bits;
    bitCount_ -= bits;
  }
  return value;
}

void AdpcmSoundDecompressor::SkipBits(uint64_t bits) {
  if (bits <= uint64_t(bitCount_)) {
    // Shifting a 32-bit value by 32 is undefined, so a full buffer is cleared separately.
    bitBuffer_ = bits == 32 ? 0 : bitBuffer_ << bits;
    bitCount_ -= int(bits);
    return;
  }
  bits -= uint64_t(bitCount_);
  bitBuffer_ = 0;
  bitCount_ = 0;
  // With the buffer empty, whole bytes are stepped over directly and only the last 0..7 bits are
  // read. A skip beyond the data stops at end_.
  uint64_t bytes = bits / 8;
  uint64_t left = uint64_t(end_ - current_);
  if (bytes >= left) {
    current_ = end_;
    return;
  }
  current_ += bytes;
  int rest = int(bits % 8);
  if (rest > 0) ReadBits(rest);
}

// The top bit of the code is its sign, the rest its magnitude. The difference uses the step from
// before this code; the index moves afterwards.
int16_t AdpcmSoundDecompressor::DecodeCode(uint32_t code, int channel) {
  const int b = codeSize_;
  const uint32_t sign = 1u << (b - 1);
  int32_t step = kAdpcmStepTable[stepIndex_[channel]];
  int32_t diff = 0;
  for (uint32_t m = 1u << (b - 2); m != 0; m >>= 1) {
    if (code & m) diff += step;
    step >>= 1;
  }
  diff += step;
  int32_t p = (code & sign) ? predicted_[channel] - diff : predicted_[channel] + diff;
  if (p > 32767) p = 32767;
  if (p < -32768) p = -32768;
  predicted_[channel] = p;
  int32_t index = stepIndex_[channel] + kIndexTables[b][code & ~sign];
  stepIndex_[channel] = index < 0 ? 0 : index > 88 ? 88 : index;
  return int16_t(p);
}

// Zero means that the next frame is a head or is not wholly in the data, and DecodeFrames then
// handles it singly. After a head the counter is 1 and 4095 frames remain; at 4096 the mask gives
// 0.
int32_t AdpcmSoundDecompressor::FramesInRun(int32_t limit) const {
  // Frames left in this block after the current one's counter step.
  const uint32_t inBlock = (kBlockFrames - (sampleCounter_ & (kBlockFrames - 1))) & (kBlockFrames - 1);
  const uint64_t bits = uint64_t(bitCount_) + 8 * uint64_t(end_ - current_);
  const uint64_t whole = bits / (uint64_t(codeSize_) * (stereo_ ? 2 : 1));
  uint64_t frames = inBlock < whole ? inBlock : whole;
  return int32_t(frames < uint64_t(limit) ? frames : uint64_t(limit));
}

// Checks neither for block heads nor for the end of the data, so `frames` must not exceed what
// FramesInRun returned.
void AdpcmSoundDecompressor::DecodeRun(int16_t* out, int32_t frames) {
  const int b = codeSize_, channels = stereo_ ? 2 : 1;
  const uint32_t sign = 1u << (b - 1);
  const int8_t* indexSteps = kIndexTables[b];
  const auto& differences = Differences().bySize[b];
  // The unread bits, most significant first, in a 64-bit window.
  uint64_t window = uint64_t(bitBuffer_) << 32;
  int have = bitCount_;
  const uint8_t* next = current_;
  int32_t predicted[2] = {predicted_[0], predicted_[1]};
  int32_t index[2] = {stepIndex_[0], stepIndex_[1]};
  for (int32_t f = 0; f < frames; ++f) {
    // Ten bits are the largest frame, two 5-bit codes, so one check per frame is enough. Loading
    // stops above 56 bits, where another byte would not fit.
    if (have < 10)
      while (have <= 56 && next < end_) {
        window |= uint64_t(*next++) << (56 - have);
        have += 8;
      }
    for (int c = 0; c < channels; ++c) {
      const uint32_t code = uint32_t(window >> (64 - b));
      window <<= b;
      have -= b;
      const uint32_t magnitude = code & (sign - 1);
      const int32_t diff = differences[index[c]][magnitude];
      int32_t p = predicted[c] + ((code & sign) ? -diff : diff);
      p = p > 32767 ? 32767 : p;
      p = p < -32768 ? -32768 : p;
      predicted[c] = p;
      int32_t i = index[c] + indexSteps[magnitude];
      i = i < 0 ? 0 : i;
      index[c] = i > 88 ? 88 : i;
      *out++ = int16_t(p);
    }
  }
  // Whole unread bytes go back to the data, so that the window fits the
  // reader's 32-bit buffer again.
  while (have > 32) {
    // The run began with at most 32 bits, so each byte handed back is one that this run loaded.
    --next;
    have -= 8;
  }
  // Bits of the returned bytes must be cleared, because Refill ORs them in again. Zero bits are
  // handled apart, as a shift by 64 is undefined.
  window = have == 0 ? 0 : window & (~uint64_t(0) << (64 - have));
  bitBuffer_ = uint32_t(window >> 32);
  bitCount_ = have;
  current_ = next;
  predicted_[0] = predicted[0];
  predicted_[1] = predicted[1];
  stepIndex_[0] = index[0];
  stepIndex_[1] = index[1];
  sampleCounter_ += uint32_t(frames);
}

int32_t AdpcmSoundDecompressor::DecodeFrames(int16_t* out, int32_t count) {
  const int channels = stereo_ ? 2 : 1;
  for (int32_t i = 0; i < count; ++i) {
    if (tableDriven_) {
      const int32_t run = FramesInRun(count - i);
      if (run > 0) {
        DecodeRun(out, run);
        out += size_t(run) * channels;
        // The loop's own increment counts the last frame of the run.
        i += run - 1;
        continue;
      }
    }
    if (DataUsedUp()) return i;
    ++sampleCounter_;
    // The counter is raised first, so heads are the frames that bring it to 1, 4097, 8193 and so
    // on.
    bool head = (sampleCounter_ & (kBlockFrames - 1)) == 1;
    for (int c = 0; c < channels; ++c) {
      if (head) {
        // The cast restores the sign of the stored 16-bit sample. The six-bit index after it spans
        // 0..63; higher steps are reached only through codes.
        predicted_[c] = int16_t(ReadBits(16));
        stepIndex_[c] = int32_t(ReadBits(6));
        if (stepIndex_[c] > 88) stepIndex_[c] = 88;
        *out++ = int16_t(predicted_[c]);
      } else {
        *out++ = DecodeCode(ReadBits(codeSize_), c);
      }
    }
  }
  return count;
}

// Returns the full count even when the data ends early; only a missing format or a count of zero
// or less gives 0. A null destination advances the position without output.
int32_t AdpcmSoundDecompressor::Decompress(uint8_t* destination, int32_t count) {
  if (count <= 0 || format_ == nullptr) return 0;
  if (end_ == nullptr) {
    if (destination != nullptr) std::memset(destination, 0, size_t(count) * (stereo_ ? 4 : 2));
    return count;
  }
  // The two bits 0..3 stand for code sizes 2..5.
  if (codeSize_ == 0) codeSize_ = int(ReadBits(2)) + 2;
  const int channels = stereo_ ? 2 : 1;
  if (destination != nullptr) {
    auto* out = reinterpret_cast<int16_t*>(destination);
    int32_t done = DecodeFrames(out, count);
    // Data that ends early: the rest of the request is silence.
    if (done < count)
      std::memset(out + size_t(done) * channels, 0, size_t(count - done) * channels * 2);
    return count;
  }
  uint32_t spans = uint32_t(count) >> 12;
  if (spans > 0) {
    // Any 4096 consecutive frames hold one head of 16 + 6 bits and 4095 codes per channel,
    // wherever they begin. For 4-bit mono that is 4 * 4095 + 22 = 16402 bits.
    uint64_t perSpan = uint64_t(codeSize_) * (kBlockFrames - 1) + 22;
    SkipBits(perSpan * channels * spans);
    sampleCounter_ += spans * kBlockFrames;
  }
  // The remainder has to be decoded, not skipped, since each code changes the predicted sample and
  // step index for the next. The buffer holds 1024 mono or 512 stereo frames.
  int16_t scratch[1024];
  int32_t rest = count & int32_t(kBlockFrames - 1);
  const int32_t piece = stereo_ ? 512 : 1024;
  while (rest > 0) {
    int32_t n = rest < piece ? rest : piece;
    if (DecodeFrames(scratch, n) < n) break;
    rest -= n;
  }
  return count;
}

}  // namespace vxm
