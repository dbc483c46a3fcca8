// Writes the seed corpus of the VP6 decoder fuzz target from the test frame
// writer. Not part of the build; run it by hand after changing the writer:
//   g++ -std=c++20 -I. tests/fuzz/vp6_seeds_main.cpp build/release/tools/libvxm_vp6_writer.a \
//     build/release/media/libvxm_media.a build/release/net/libvxm_net.a \
//     build/release/core/*/libvxm_*.a build/release/platform/libvxm_platform.a \
//     build/release/core/memory/libvxm_memory.a -lmpg123 -lpthread -o /tmp/vp6seeds && \
//   /tmp/vp6seeds tests/fuzz/corpus/vp6_decoder_fuzz
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fuzz/seed_files.h"
#include "tools/vp6/vp6_writer.h"

namespace {

using vxm::tools::Vp6Bytes;
using vxm::tools::Vp6FrameSpec;

Vp6FrameSpec Frame(bool key, int rows, int cols, int mode, uint32_t seed) {
  Vp6FrameSpec spec;
  spec.key = key;
  spec.rows = rows;
  spec.cols = cols;
  spec.macroblocks.resize(size_t(rows * cols));
  int i = 0;
  for (auto& mb : spec.macroblocks) {
    mb.mode = mode < 0 ? (i * 3) % 10 : mode;
    mb.vector = {int16_t(i % 9 - 4), int16_t(i % 7 - 3)};
    for (int b = 0; b < 4; ++b) {
      mb.subModes[b] = b == 0 ? 0 : b + 1;
      mb.subVectors[b] = {int16_t(b - 2), int16_t(1 - b)};
    }
    vxm::tools::FillRandomCoefficients(&mb, &seed, 20, 8);
    ++i;
  }
  return spec;
}

void Append(std::vector<uint8_t>* out, const Vp6Bytes& frame) {
  out->push_back(uint8_t(frame.size() >> 8));
  out->push_back(uint8_t(frame.size()));
  out->insert(out->end(), frame.begin(), frame.end());
}

using vxm::fuzz::WriteSeed;

// A key frame and inter frames of every mode in one stream.
std::vector<uint8_t> Stream(int setting, int profile, bool multiStream, bool huffman, int deblock) {
  vxm::tools::Vp6StreamWriter writer;
  std::vector<uint8_t> out = {uint8_t(setting)};
  Vp6FrameSpec key = Frame(true, 2, 3, 1, 5);
  key.profile = profile;
  key.multiStream = multiStream;
  key.huffman = huffman;
  key.filterMode = profile != 0 ? 2 : 0;
  key.varianceThreshold = 2;
  key.filterSet = 4;
  Append(&out, writer.WriteFrame(key));
  for (int f = 0; f < 3; ++f) {
    Vp6FrameSpec inter = Frame(false, 2, 3, -1, uint32_t(f + 9));
    inter.multiStream = multiStream;
    inter.huffman = huffman;
    inter.deblockFlag = deblock;
    inter.goldenRefresh = f == 1;
    Append(&out, writer.WriteFrame(inter));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string dir = argv[1];
  WriteSeed(dir, "simple_bool", Stream(1, 0, false, false, 0));
  WriteSeed(dir, "simple_huffman_level4", Stream(5, 0, true, true, 0));
  WriteSeed(dir, "adaptive_one_partition", Stream(3, 1, false, false, 2));
  WriteSeed(dir, "adaptive_huffman_auto", Stream(0, 3, true, true, 3));
  // An alpha stream beside a colour stream.
  vxm::tools::Vp6StreamWriter colour, alpha;
  std::vector<uint8_t> pair = {uint8_t(8 | 2)};
  for (int f = 0; f < 3; ++f) {
    Append(&pair, colour.WriteFrame(Frame(f == 0, 1, 1, f == 0 ? 1 : 2, uint32_t(f))));
    Append(&pair, alpha.WriteFrame(Frame(f == 0, 1, 1, f == 0 ? 1 : 0, uint32_t(f + 40))));
    if (f == 0) alpha.SetLumaOnly(true);
  }
  WriteSeed(dir, "alpha_pair", pair);
  return 0;
}
