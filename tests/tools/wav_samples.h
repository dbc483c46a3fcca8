// The 16-bit samples of a WAV file the headless runner recorded.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vxm::test {

struct WavSamples {
  int rate = 0, channels = 0;
  std::vector<int16_t> samples;
};

// The file's rate, channels and samples; empty when it is no RIFF file.
inline WavSamples ReadWavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WavSamples wav;
  if (file.size() < 44 || std::memcmp(file.data(), "RIFF", 4) != 0) return wav;
  uint16_t channels;
  uint32_t rate;
  std::memcpy(&channels, &file[22], 2);
  std::memcpy(&rate, &file[24], 4);
  wav.channels = channels;
  wav.rate = int(rate);
  wav.samples.resize((file.size() - 44) / 2);
  if (!wav.samples.empty()) std::memcpy(wav.samples.data(), &file[44], wav.samples.size() * 2);
  return wav;
}

}  // namespace vxm::test
