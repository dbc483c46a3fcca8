// A mono 440 Hz tone made into an MP3 by the lame encoder (Debian package),
// for tests of MP3 sounds.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/platform/system/file_bytes.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {

inline void WriteWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  auto put32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto put16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  uint32_t bytes = uint32_t(samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  put32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  std::fwrite("data", 1, 4, f);
  put32(bytes);
  std::fwrite(samples.data(), 2, samples.size(), f);
  std::fclose(f);
}

// A mono 440 Hz tone encoded without an info frame, so that the decoder
// does not remove the encoder delay itself.
inline std::vector<uint8_t> EncodeTone(int frames, uint32_t rate) {
  std::vector<int16_t> pcm(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    pcm[size_t(i)] = int16_t(std::lround(10000 * std::sin(2 * 3.14159265358979 * 440 * i / rate)));
  const std::string base = test::ProcessTempFolder().File("lame_tone");
  WriteWav(base + ".wav", pcm, rate);
  std::string command = "lame --quiet -t -m m -b 96 " + base + ".wav " + base + ".mp3";
  if (std::system(command.c_str()) != 0) return {};
  std::vector<uint8_t> mp3 = test::ReadFileBytes(base + ".mp3");
  std::remove((base + ".wav").c_str());
  std::remove((base + ".mp3").c_str());
  return mp3;
}

}  // namespace vxm
