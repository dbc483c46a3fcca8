// A movie of embedded video and sound played by vxm-run on the processor's
// kernels and with VXM_PLAIN_KERNELS forcing the plain ones: the stage
// picture and the recorded sound are the same, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/media/codec/h263/codec_test_support.h"
#include "tests/media/codec/vp6/vp6_motion_stream.h"
#include "tests/platform/system/temp_folder.h"
#include "tests/tools/h263_test_video.h"
#include "tests/tools/wav_samples.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/vp6/vp6_writer.h"

namespace vxm::tools {
namespace {

std::string TempPath(const std::string& name) { return test::ProcessTempFolder().File(name); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr int kWidth = 176, kHeight = 144, kFrames = 24;

// H.263-style pictures of a panning camera, every one post-filtered.
std::vector<Bytes> H263Frames() {
  std::vector<Bytes> frames;
  for (auto& picture : test::EncodePanningStream(kWidth, kHeight, kFrames, 3500, 4))
    frames.emplace_back(picture.begin(), picture.end());
  return frames;
}

// VP6 frames with four-tap prediction, deblocked fetches and motion.
std::vector<Bytes> Vp6Frames() {
  std::vector<Bytes> frames;
  Vp6StreamWriter writer;
  uint32_t seed = 9;
  for (int f = 0; f < kFrames; ++f)
    frames.push_back(writer.WriteFrame(test::Vp6MotionFrame(f, kHeight / 16, kWidth / 16, 12, 20, &seed)));
  return frames;
}

// Two seconds of 4-bit 44.1 kHz stereo ADPCM of random codes.
Bytes AdpcmSound() {
  std::mt19937 random(62);
  Bytes data(44100 * 2 + 64);
  for (uint8_t& b : data) b = uint8_t(random());
  data[0] = 0x80;  // 4-bit codes
  return data;
}

// The H.263 video on the left, the VP6 video (post-processing level 4) on
// the right, and the sound started in the first frame.
Bytes BuildMovie() {
  const std::vector<Bytes> h263 = H263Frames(), vp6 = Vp6Frames();
  MovieBuilder b(8);
  b.FrameRate(0x0C00);
  b.FrameRect(RectRecord{0, 2 * kWidth * 20, 0, kHeight * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{0x10, 0x20, 0x30, 255}));
  // Deblocking 2: every picture filtered; smoothing 5: post-processing level 4.
  b.tags().Tag(EncodeVideoStream({1, uint16_t(kFrames), uint16_t(kWidth), uint16_t(kHeight), 0x04, 2}));
  b.tags().Tag(EncodeVideoStream({2, uint16_t(kFrames), uint16_t(kWidth), uint16_t(kHeight), 0x0A, 4}));
  b.tags().Tag(EncodeSound(SoundDef{3, 0x1F, 44100 * 2, 0, AdpcmSound()}));
  for (int f = 0; f < kFrames; ++f) {
    b.tags().Tag(EncodeVideoFrame(1, uint16_t(f), h263[size_t(f)]));
    b.tags().Tag(EncodeVideoFrame(2, uint16_t(f), vp6[size_t(f)]));
    for (uint16_t id = 1; id <= 2; ++id) {
      Placement place;
      place.move = f > 0;
      place.characterId = f == 0 ? std::optional<uint16_t>(id) : std::nullopt;
      place.depth = id;
      place.ratio = uint16_t(f);
      if (f == 0) place.matrix = MatrixRecord::Translate(id == 1 ? 0 : kWidth * 20, 0);
      b.tags().Tag(EncodePlacement(place));
    }
    if (f == 0) b.tags().Tag(EncodeSoundStart(3, {}));
    b.tags().FrameEnd();
  }
  return b.Build();
}

struct Played {
  std::string png, wav;
  bool operator==(const Played&) const = default;
};

// Plays `frames` frames of the movie in a vxm-run process, with the
// environment's prefix.
Played Play(const std::string& moviePath, const std::string& environment, int frames) {
  const std::string png = TempPath("played.png"), wav = TempPath("played.wav");
  const std::string command = environment + " " + VXM_RUN_PATH + " --frames " + std::to_string(frames) +
                              " --png '" + png + "' --wav '" + wav + "' '" + moviePath + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  Played out{ReadFile(png), ReadFile(wav)};
  std::remove(png.c_str());
  std::remove(wav.c_str());
  return out;
}

TEST(CodecKernelsMovie, PictureAndSoundAreTheSameOnThePlainKernels) {
  const Bytes movie = BuildMovie();
  const std::string path = TempPath("codec_kernels.vxm");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  // The pictures of three frames along the way, and the sound of the whole.
  std::vector<Played> selectedRuns, plainRuns;
  for (int frames : {6, 15, kFrames}) {
    selectedRuns.push_back(Play(path, "VXM_PLAIN_KERNELS=0", frames));
    plainRuns.push_back(Play(path, "VXM_PLAIN_KERNELS=1", frames));
  }
  std::remove(path.c_str());
  const Played& selected = selectedRuns.back();

  // The run showed both videos and played the sound.
  int w = 0, h = 0;
  const std::string pngPath = TempPath("check.png");
  std::ofstream(pngPath, std::ios::binary) << selected.png;
  const Picture picture = ReadPngPicture(pngPath, &w, &h);
  std::remove(pngPath.c_str());
  ASSERT_EQ(w, 2 * kWidth);
  ASSERT_EQ(h, kHeight);
  int background = 0;
  for (uint32_t p : picture) background += (p & 0xFFFFFF) == 0x102030;
  EXPECT_LT(background, int(picture.size()) / 20);
  const std::string wavPath = TempPath("check.wav");
  std::ofstream(wavPath, std::ios::binary) << selected.wav;
  const test::WavSamples sound = test::ReadWavSamples(wavPath);
  std::remove(wavPath.c_str());
  int loud = 0;
  for (int16_t s : sound.samples) loud += s > 2000 || s < -2000;
  EXPECT_GT(loud, 10000);

  for (size_t run = 0; run < selectedRuns.size(); ++run) {
    EXPECT_TRUE(selectedRuns[run].png == plainRuns[run].png) << "the stage pictures differ, run " << run;
    EXPECT_TRUE(selectedRuns[run].wav == plainRuns[run].wav) << "the recorded sounds differ, run " << run;
  }
  EXPECT_FALSE(selectedRuns[0] == selectedRuns[1]) << "the movie stood still";
}

}  // namespace
}  // namespace vxm::tools
