/*
 * Checks the raw, ADPCM and speech decompressors by feeding them small hand-made or seeded random
 * streams and comparing the frames that come out. A decoding test builds a byte buffer, describes
 * it with a SoundFormat, calls Start and then Decompress, where a null output pointer skips frames
 * and any other is filled. The buffer has to outlive the decoding, because the format only points
 * at it. Several tests claim more frames than the bytes hold, since a decompressor must still
 * deliver the full requested count and pad it with silence.
 */
#include "media/sound/sound_decompressor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/base/random.h"
#include "media/codec/cpu_features.h"
#include "media/sound/adpcm_decompressor.h"
#include "media/sound/speech_decompressor.h"

namespace vxm {
namespace {

// Most significant bit first, as ADPCM data is packed.
struct MsbBitWriter {
  std::vector<uint8_t> bytes;
  // Starts at 8, meaning that the current byte is full, so the first Put appends a byte before it
  // touches bytes.back(), which would be undefined on an empty vector.
  int used = 8;
  // Writes the low bits of value, highest first. Put(2, 2) followed by Put(1000, 16) gives 10 and
  // then 0000001111101000, so the first byte is 0x80.
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used == 8) {
        bytes.push_back(0);
        used = 0;
      }
      if ((value >> i) & 1) bytes.back() |= uint8_t(0x80 >> used);
      ++used;
    }
  }
};

// Takes ownership of the factory's raw pointer. An unsupported codec shows up as an empty
// unique_ptr, which the tests compare with nullptr.
std::unique_ptr<SoundDecompressor> Make(uint32_t codec) {
  return std::unique_ptr<SoundDecompressor>(CreateSoundDecompressor(codec));
}

TEST(SoundDecompressor, FactoryAndCacheMapCodecFamilies) {
  EXPECT_EQ(Make(0x70), nullptr);
  EXPECT_EQ(Make(0x80), nullptr);
  EXPECT_NE(Make(0x00), nullptr);
  EXPECT_NE(Make(0x30), nullptr);
  EXPECT_NE(Make(0x10), nullptr);
  EXPECT_NE(Make(0x60), nullptr);
  SoundDecompressorCache cache;
  EXPECT_NE(cache.Get(0x30), nullptr);
  // Pointer equality shows that codecs of one family share a single cached instance, and so its
  // decoding state: 0x00 with 0x30, and 0x40 with 0x60.
  EXPECT_EQ(cache.Get(0x30), cache.Get(0x00));
  EXPECT_EQ(cache.Get(0x40), cache.Get(0x60));
  EXPECT_NE(cache.Get(0x10), cache.Get(0x00));
  EXPECT_EQ(cache.Get(0x90), nullptr);
  EXPECT_TRUE(cache.Owns(cache.Get(0x10)));
  // Ownership goes by instance, not by codec: this one has the same codec as a cached one but came
  // from the factory.
  auto other = Make(0x10);
  EXPECT_FALSE(cache.Owns(other.get()));
  EXPECT_FALSE(cache.Owns(nullptr));
}

TEST(RawDecompressor, CopiesFramesAndSkips) {
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SoundFormat f;
  f.Init(0x02, 8, true);  // 16-bit mono: 4 frames
  f.SetData(data);
  f.dataLength = 8;
  auto d = Make(0x00);
  d->Start(&f, true);
  uint8_t out[4];
  // Skipping one 16-bit frame moves two bytes on, so the next two frames are bytes 2 to 5, the
  // values 3, 4, 5 and 6.
  EXPECT_EQ(d->Decompress(nullptr, 1), 1);
  EXPECT_EQ(d->Decompress(out, 2), 2);
  EXPECT_EQ(std::memcmp(out, data + 2, 4), 0);
}

TEST(RawDecompressor, DefinitionClaimingMoreThanItsDataPlaysSilence) {
  struct Case {
    uint32_t format;
    uint8_t silence;
  };
  // Silence depends on the sample size: unsigned 8-bit samples rest at 128, signed 16-bit ones at
  // 0. The six bytes hold six frames of format 0x00 but only three of 0x0E.
  for (Case c : {Case{0x00, 128}, Case{0x0E, 0}}) {
    std::vector<uint8_t> data(6, 0x55);
    SoundFormat f;
    f.Init(c.format, 0, true);
    f.sampleCount = 100000;  // untrusted count
    f.SetData(data.data());
    f.dataLength = uint32_t(data.size());
    auto d = Make(0x00);
    d->Start(&f, true);
    int bpf = BytesPerFrame(c.format);
    // Filled with 0x11, which is neither data nor silence, so a byte that Decompress leaves
    // unwritten fails the check.
    std::vector<uint8_t> out(size_t(40) * bpf, 0x11);
    EXPECT_EQ(d->Decompress(out.data(), 40), 40);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i < 6 ? 0x55 : c.silence) << i;
    // Goes far past the end of the data but stays below sampleCount (40 + 5000 of 100000), so the
    // following call has to pad from its first frame.
    d->Decompress(nullptr, 5000);
    std::fill(out.begin(), out.end(), 0x11);
    d->Decompress(out.data(), 40);
    for (uint8_t b : out) EXPECT_EQ(b, c.silence);
  }
}

// Wraps packed ADPCM bytes as 44.1 kHz 16-bit sound. The returned format keeps a pointer into
// data, so the vector must live on, without being resized, while the format is used.
SoundFormat AdpcmFormat(const std::vector<uint8_t>& data, bool stereo) {
  SoundFormat f;
  f.Init(stereo ? 0x1F : 0x1E, int32_t(data.size()), true);
  f.SetData(data.data());
  f.dataLength = uint32_t(data.size());
  return f;
}

TEST(AdpcmDecompressor, DecodesHeadThenCodes) {
  MsbBitWriter w;
  w.Put(2, 2);     // 4-bit codes
  w.Put(1000, 16);  // block head
  // Initial step index 0, which stands for a step of 7; the indexes 8 and 7 reached below stand
  // for steps 16 and 14.
  w.Put(0, 6);
  w.Put(0x7, 4);   // +7 +3 +1 -> 1011, index 8
  w.Put(0x8, 4);   // sign, no magnitude: -(16 >> 3) -> 1009, index 7
  w.Put(0xF, 4);   // -(14 + 7 + 3 + 1) -> 984
  auto data = w.bytes;
  SoundFormat f = AdpcmFormat(data, false);
  AdpcmSoundDecompressor d;
  d.Start(&f, true);
  int16_t out[4];
  EXPECT_EQ(d.Decompress(reinterpret_cast<uint8_t*>(out), 4), 4);
  // The block head is itself the first output frame, so three codes yield four frames.
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 1011);
  EXPECT_EQ(out[2], 1009);
  EXPECT_EQ(out[3], 984);
}

TEST(AdpcmDecompressor, HeaderBitsSelectCodeSize) {
  // 0xC0: 5-bit codes; 0x00: 2-bit codes. The same largest positive code.
  struct Case {
    uint32_t header;
    int bits;
    int16_t second;
  };
  // From step 7 the 5-bit code 01111 adds 7 + 3 + 1 and further shifts that come to 0, giving 11;
  // the 2-bit code 01 adds 7 + 3, giving 10.
  for (Case c : {Case{3, 5, 11}, Case{0, 2, 10}}) {
    MsbBitWriter w;
    w.Put(c.header, 2);
    w.Put(0, 16);
    w.Put(0, 6);
    w.Put((1u << (c.bits - 1)) - 1, c.bits);
    EXPECT_EQ(w.bytes[0] & 0xC0, c.header << 6);
    SoundFormat f = AdpcmFormat(w.bytes, false);
    AdpcmSoundDecompressor d;
    d.Start(&f, true);
    int16_t out[2];
    d.Decompress(reinterpret_cast<uint8_t*>(out), 2);
    EXPECT_EQ(out[1], c.second) << c.bits;
  }
}

// Builds a random stream: the 2-bit code size, then interleaved channels, each with a 16-bit
// sample and a 6-bit step index every 4096 frames and a code for the frames between. The seed
// makes it repeatable.
std::vector<uint8_t> RandomAdpcm(int codeBits, bool stereo, int frames, uint32_t seed) {
  std::mt19937 random(seed);
  MsbBitWriter w;
  w.Put(uint32_t(codeBits - 2), 2);
  int channels = stereo ? 2 : 1;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      if (i % 4096 == 0) {
        w.Put(random() & 0xFFFF, 16);
        w.Put(random() % 89, 6);
      } else {
        w.Put(random() & ((1u << codeBits) - 1), codeBits);
      }
    }
  return w.bytes;
}

TEST(AdpcmDecompressor, SkipEqualsDecodingAndDropping) {
  struct Case {
    int bits;
    bool stereo;
    int skip;
  };
  // The skips end at chosen places relative to the heads at frames 4096 and 8192: 5000 passes one,
  // 4096 + 37 ends just after one, 8192 ends exactly on one and 300 stays in the first block.
  for (Case c : {Case{4, false, 5000}, Case{3, true, 4096 + 37}, Case{5, false, 8192},
                 Case{2, true, 300}}) {
    auto data = RandomAdpcm(c.bits, c.stereo, 12000, uint32_t(c.skip));
    SoundFormat f = AdpcmFormat(data, c.stereo);
    int channels = c.stereo ? 2 : 1;
    AdpcmSoundDecompressor full, skipped;
    full.Start(&f, true);
    skipped.Start(&f, true);
    std::vector<int16_t> all(size_t(c.skip + 1000) * channels), tail(size_t(1000) * channels);
    full.Decompress(reinterpret_cast<uint8_t*>(all.data()), c.skip + 1000);
    EXPECT_EQ(skipped.Decompress(nullptr, c.skip), c.skip);
    skipped.Decompress(reinterpret_cast<uint8_t*>(tail.data()), 1000);
    // The buffers hold interleaved samples, so the frame offset is multiplied by the channel
    // count.
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.begin() + c.skip * channels))
        << c.bits << " " << c.skip;
  }
}

TEST(AdpcmDecompressor, DataThatEndsEarlyGivesSilence) {
  auto data = RandomAdpcm(4, false, 100, 1);
  SoundFormat f = AdpcmFormat(data, false);
  f.sampleCount = 1 << 20;
  AdpcmSoundDecompressor d;
  d.Start(&f, true);
  std::vector<int16_t> out(3000, 77);
  EXPECT_EQ(d.Decompress(reinterpret_cast<uint8_t*>(out.data()), 3000), 3000);
  // 100 frames take 2 + 22 + 99 * 4 = 420 bits, which fill 53 bytes with 4 bits to spare. Those
  // read as one more code, so frame 100 can be non-zero and silence is certain only from 101.
  for (size_t i = 101; i < out.size(); ++i) EXPECT_EQ(out[i], 0) << i;
  EXPECT_EQ(d.Decompress(nullptr, 100000), 100000);
  EXPECT_EQ(d.Decompress(reinterpret_cast<uint8_t*>(out.data()), 10), 10);
}

// The table-driven runs give what decoding code by code gives: every code
// size, mono and stereo, across block heads, with pieces of every length,
// skips between them, and data cut anywhere (also inside a code).
TEST(AdpcmDecompressor, TableDrivenRunsEqualCodeByCodeDecoding) {
  std::mt19937 random(62);
  for (int bits = 2; bits <= 5; ++bits)
    for (bool stereo : {false, true})
      for (int trial = 0; trial < 6; ++trial) {
        auto data = RandomAdpcm(bits, stereo, 9000 + int(random() % 3000), random());
        // Extreme samples and step indices drive the clamps.
        if (trial == 1) data.assign(data.size(), 0x77);
        // Leaves any length from 0 to one byte short, so a block head can lose its tail as well as
        // a code.
        if (trial >= 3) data.resize(random() % data.size());
        SoundFormat f = AdpcmFormat(data, stereo);
        // RandomAdpcm encoded at most 11999 frames, so the runs also cover the silence past the
        // end of the data.
        f.sampleCount = 20000;
        const int channels = stereo ? 2 : 1;
        auto decode = [&](int level) {
          // The level is in force only while the decoder is constructed and started. The two runs
          // take different paths only if the decoder has chosen its kernels by then.
          SetCodecKernelLevel(level);
          AdpcmSoundDecompressor d;
          d.Start(&f, true);
          SetCodecKernelLevel(ProcessorKernelLevel());
          // The seed does not depend on level, so both runs make the same cuts and skips and their
          // outputs can be compared sample by sample.
          std::mt19937 pieces(uint32_t(trial * 31 + bits));
          std::vector<int16_t> out;
          for (int done = 0; done < 20000;) {
            const int n = 1 + int(pieces() % 2500);
            if (pieces() % 4 == 0) {
              EXPECT_EQ(d.Decompress(nullptr, n), n);
            } else {
              std::vector<int16_t> piece(size_t(n) * channels, 99);
              EXPECT_EQ(d.Decompress(reinterpret_cast<uint8_t*>(piece.data()), n), n);
              out.insert(out.end(), piece.begin(), piece.end());
            }
            done += n;
          }
          return out;
        };
        const std::vector<int16_t> plain = decode(kKernelsPlain);
        EXPECT_TRUE(decode(ProcessorKernelLevel()) == plain)
            << bits << "-bit codes, " << (stereo ? "stereo" : "mono") << ", trial " << trial;
      }
}

// A constant clock for the decoder's noise, so that two decoders given the same blocks produce
// identical samples.
uint32_t FixedClock() { return 5; }

std::vector<uint8_t> SpeechData(int blocks) {
  std::vector<uint8_t> data(size_t(blocks) * 64);
  std::mt19937 random(11);
  for (uint8_t& b : data) b = uint8_t(random());
  return data;
}

TEST(SpeechDecompressor, SkipDecodesOnlyTheBlockItEndsIn) {
  auto data = SpeechData(4);
  SoundFormat f;
  f.Init(0x62, int32_t(data.size()), true);
  f.SetData(data.data());
  f.dataLength = uint32_t(data.size());
  std::unique_ptr<SpeechSoundDecompressor> skipped(SpeechSoundDecompressor::Create());
  SpeechCodec::SetNoiseClock(skipped->decoder(), &FixedClock);
  skipped->Start(&f, true);
  // 300 is 256 + 44: block 0 is passed over without decoding, block 1 is decoded and loses its
  // first 44 samples, which leaves the 212 read below.
  EXPECT_EQ(skipped->Decompress(nullptr, 300), 300);
  int16_t a[212];
  skipped->Decompress(reinterpret_cast<uint8_t*>(a), 212);

  // The same as a fresh decoder that starts at the second block.
  SoundFormat g = f;
  // Had the skip decoded block 0, its overlap would change the start of block 1 there, while this
  // decoder begins with empty state.
  g.SetData(data.data() + 64);
  g.dataLength = uint32_t(data.size() - 64);
  std::unique_ptr<SpeechSoundDecompressor> fresh(SpeechSoundDecompressor::Create());
  SpeechCodec::SetNoiseClock(fresh->decoder(), &FixedClock);
  fresh->Start(&g, true);
  int16_t b[256];
  fresh->Decompress(reinterpret_cast<uint8_t*>(b), 256);
  EXPECT_EQ(std::memcmp(a, b + 44, 212 * 2), 0);
}

TEST(SpeechDecompressor, DefinitionClaimingMoreThanItsDataPlaysSilence) {
  auto data = SpeechData(2);
  data.resize(100);  // one whole block and a partial one
  SoundFormat f;
  f.Init(0x62, int32_t(data.size()), true);
  f.sampleCount = 100000;
  f.SetData(data.data());
  f.dataLength = uint32_t(data.size());
  std::unique_ptr<SpeechSoundDecompressor> d(SpeechSoundDecompressor::Create());
  d->Start(&f, true);
  std::vector<int16_t> out(256 * 4, 99);
  d->Decompress(reinterpret_cast<uint8_t*>(out.data()), 256 * 4);
  // The 36 left-over bytes are too few for a 64-byte block, so they yield no samples and silence
  // begins at sample 256.
  for (size_t i = 256; i < out.size(); ++i) EXPECT_EQ(out[i], 0) << i;
}

}  // namespace
}  // namespace vxm
