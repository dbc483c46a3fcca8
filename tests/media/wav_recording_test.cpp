// What the null device played, written as a WAV file and measured with sox.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/media/mixer_test_support.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

TEST_F(MixerTest, RecordingWritesAWaveFileThatSoxMeasuresAt440Hz) {
  TestSound tone = TestSound::Sine16Mono(0x0A, 22050, 440, 12000);
  ASSERT_EQ(Start(EventChannel(tone)), 1);
  Play(1100);
  const std::string path = test::ProcessTempFolder().File("recording.wav");
  ASSERT_TRUE(NullWaveOut::WriteRecordingWav(path.c_str()));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t header[44];
  ASSERT_EQ(std::fread(header, 1, 44, f), 44u);
  std::fclose(f);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4), "RIFF");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 8), 8), "WAVEfmt ");
  uint32_t rate, dataBytes;
  std::memcpy(&rate, header + 24, 4);
  std::memcpy(&dataBytes, header + 40, 4);
  EXPECT_EQ(rate, 44100u);
  EXPECT_EQ(header[22], 2);  // channels
  EXPECT_EQ(header[34], 16);  // bits
  EXPECT_EQ(dataBytes, NullWaveOut::RecordedBytes());

  // sox's rough frequency of the first second (the tone) when sox is installed.
  std::string command = "sox " + path + " -n remix 1 trim 0 1 stat 2>&1 | grep 'Rough'";
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char line[256] = {};
    bool got = std::fgets(line, sizeof line, p) != nullptr;
    int status = pclose(p);
    if (got && status == 0) {
      int hz = std::atoi(std::strchr(line, ':') + 1);
      EXPECT_NEAR(hz, 440, 3) << line;
    }
  }
}

}  // namespace
}  // namespace vxm
