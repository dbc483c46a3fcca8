// Embedded video played by the headless runner: a movie with a video stream
// character and its frame tags shows, in the stage picture, exactly the
// picture that the codec decodes for the frame its timeline reached.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "media/video/h263_codec.h"
#include "media/codec/h263/motion_search.h"
#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tests/platform/system/temp_folder.h"
#include "tests/tools/h263_test_video.h"
#include "tests/tools/run_in_process.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/screen_video_encoder.h"
#include "tools/vp6/vp6_writer.h"
#include "media/codec/codec_memory.h"
#include "media/video/yuv_tables.h"

namespace vxm::tools {
namespace {

std::string TempPath(const std::string& name) { return test::ProcessTempFolder().File(name); }

// The defaults describe a movie that plays straight through: its timeline gets one frame for each
// entry of `frames`, and a `scriptFrame` of -1 equals no frame index, so `gotoFrame` is ignored
// until a test sets both.
struct VideoMovie {
  VideoMovie(int w, int h) : width(w), height(h) {}
  int width, height;  // of the stage and of the video character
  int codec = 2;
  uint8_t flags = 0x02;  // deblocking 1: never filtered
  std::vector<Bytes> frames;
  int scriptFrame = -1;  // a frame whose script goes to (and stops at) gotoFrame
  int gotoFrame = 0;
};

// Each timeline frame carries its video frame tag, a placement whose ratio names that same frame,
// and a script where one is needed. Video frame f therefore belongs to timeline frame f, which is
// what lets the tests compare a stage picture with `decoded[f]`.
Bytes BuildVideoMovie(const VideoMovie& v) {
  MovieBuilder b(8);
  b.FrameRate(0x0C00);
  // The rectangle is in twentieths of a pixel, so a 64 pixel wide stage ends at 1280.
  b.FrameRect(RectRecord{0, v.width * 20, 0, v.height * 20});
  // As 0x102030 this is the colour the tests expect wherever the video paints nothing.
  b.tags().Tag(EncodeBackgroundColor(Rgba{0x10, 0x20, 0x30, 255}));
  b.tags().Tag(EncodeVideoStream({1, uint16_t(v.frames.size()), uint16_t(v.width), uint16_t(v.height), v.flags,
                                  uint8_t(v.codec)}));
  for (size_t f = 0; f < v.frames.size(); ++f) {
    b.tags().Tag(EncodeVideoFrame(1, uint16_t(f), v.frames[f]));
    Placement place;
    // Only frame 0 names the character and gives it a matrix. Later placements move what already
    // stands at depth 1 and change just its ratio, so a single video object lives through the
    // whole timeline.
    place.move = f > 0;
    place.characterId = f == 0 ? std::optional<uint16_t>(1) : std::nullopt;
    place.depth = 1;
    place.ratio = uint16_t(f);
    if (f == 0) place.matrix = MatrixRecord::Translate(0, 0);
    b.tags().Tag(EncodePlacement(place));
    ActionAssembler a;
    if (int(f) == v.scriptFrame) a.GotoFrame(uint16_t(v.gotoFrame));
    // The tests play more frames than the movie has, so the last frame must stop to hold its
    // picture. A script frame stops too, after its goto, so that the timeline stays on the target
    // instead of playing on. When both are the same frame, as in the seek from 7 to 2, one script
    // does both.
    if (int(f) == v.scriptFrame || f + 1 == v.frames.size()) {
      a.Op(0x07);  // stop
      b.tags().Tag(EncodeFrameActions(a.End().Finish()));
    }
    b.tags().FrameEnd();
  }
  return b.Build();
}

// The stage picture after playing the movie for `frames` frames.
Picture PlayToPicture(const Bytes& movie, const std::string& name, int frames, int* width, int* height) {
  const std::string path = TempPath(name + ".vxm"), png = TempPath(name + ".png");
  // The stream is a temporary that is destroyed at the end of this statement, so the file is
  // flushed and closed before the player opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  // Cases in a loop share one name. Without the removal, a run that wrote no picture could be
  // judged by the picture of the case before it.
  std::remove(png.c_str());
  RunResult r = RunTool({"--frames", std::to_string(frames), "--png", png, path});
  // A fatal ASSERT cannot be used in a function that returns a value, so a failed run is reported
  // here and the reading still goes on.
  EXPECT_EQ(r.code, 0) << r.err;
  return ReadPngPicture(png, width, height);
}

TEST(EmbeddedVideoMovie, ShowsTheDecodedFrameOfTheTimeline) {
  const int w = 64, h = 48;
  const EncodedVideo video = EncodeH263(std::vector<std::pair<int, int>>(8, {w, h}), 4);
  VideoMovie movie{w, h};
  movie.frames = video.frames;
  int pw = 0, ph = 0;
  // Twelve frames are played for a timeline of eight, so the picture is taken while the movie
  // rests on frame 7.
  const Picture last = PlayToPicture(BuildVideoMovie(movie), "forward", 12, &pw, &ph);
  ASSERT_EQ(pw, w);
  ASSERT_EQ(ph, h);
  EXPECT_EQ(Mismatches(last, video.decoded[7]), 0);
  // Different frames differ, so the check above tells them apart.
  EXPECT_GT(Mismatches(video.decoded[6], video.decoded[7]), 50);
}

TEST(EmbeddedVideoMovie, SeekingDecodesFromTheKeyFrameBeforeTheTarget) {
  const int w = 64, h = 48;
  const EncodedVideo video = EncodeH263(std::vector<std::pair<int, int>>(8, {w, h}), 4);
  struct Case {
    const char* name;
    // Key frames stand at 0 and 4. Going 7 to 2 has to start again from 0, 6 to 4 lands on a key
    // itself, 2 to 6 crosses the key at 4, and 5 to 7 has no key in between, so it builds on
    // frames 5 and 6.
    int scriptFrame, target;
  } cases[] = {{"back", 7, 2}, {"back to a key", 6, 4}, {"forward past a key", 2, 6}, {"forward", 5, 7}};
  for (const Case& c : cases) {
    VideoMovie movie{w, h};
    movie.frames = video.frames;
    movie.scriptFrame = c.scriptFrame;
    movie.gotoFrame = c.target;
    int pw = 0, ph = 0;
    const Picture shown = PlayToPicture(BuildVideoMovie(movie), "seek", 14, &pw, &ph);
    EXPECT_EQ(Mismatches(shown, video.decoded[c.target]), 0) << c.name;
  }
}

TEST(EmbeddedVideoMovie, PictureSizeChangesMidStream) {
  // The character is 64 x 48; from frame 3 on the pictures are 32 x 24 and
  // are stretched over the same bounds, two stage pixels to one.
  std::vector<std::pair<int, int>> sizes(6, {64, 48});
  for (size_t f = 3; f < sizes.size(); ++f) sizes[f] = {32, 24};
  const EncodedVideo video = EncodeH263(sizes, 100);
  VideoMovie movie{64, 48};
  movie.frames = video.frames;
  int pw = 0, ph = 0;
  const Picture shown = PlayToPicture(BuildVideoMovie(movie), "resize", 10, &pw, &ph);
  ASSERT_EQ(shown.size(), size_t(64 * 48));
  int mismatches = 0;
  // Only odd stage coordinates are compared, each the second of the two pixels that one decoded
  // pixel covers. Stage pixel (5, 3) is checked against column 2 of row 1, which is index 34 of
  // the 32 wide picture.
  for (int y = 1; y < 47; y += 2)
    for (int x = 1; x < 63; x += 2) mismatches += shown[size_t(y) * 64 + x] != video.decoded[5][size_t(y / 2) * 32 + x / 2];
  EXPECT_EQ(mismatches, 0);
}

TEST(EmbeddedVideoMovie, ScreenVideoFramesPaintTheirBlocks) {
  const int w = 48, h = 32;
  ScreenVideoEncoder encoder(1, 16, 16);
  std::vector<Bytes> frames;
  std::vector<ScreenImage> images;
  std::mt19937 random(11);
  ScreenImage image(w, h);
  for (auto& b : image.pixels) b = uint8_t(random());
  for (int f = 0; f < 4; ++f) {
    // The image is kept between frames and each frame overwrites one more row: 0, 7, 14, then 21.
    // Only the first is encoded as a key frame, so the final picture is right only if the blocks
    // of all earlier frames were kept.
    for (int x = 0; x < w; ++x) image.Set(x, f * 7 % h, 0x102030u * uint32_t(f + 1));
    images.push_back(image);
    frames.push_back(encoder.Encode(image, f == 0));
  }
  VideoMovie movie{w, h};
  movie.codec = 3;
  movie.flags = 0;
  movie.frames = frames;
  int pw = 0, ph = 0;
  const Picture shown = PlayToPicture(BuildVideoMovie(movie), "screen", 8, &pw, &ph);
  Picture expected;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) expected.push_back(images[3].At(x, y));
  EXPECT_EQ(Mismatches(shown, expected), 0);
}

// VP6 frames from the writer and the pictures they decode to (converted
// from the writer's own reconstruction); a key frame every `keyPeriod`.
EncodedVideo EncodeVp6(int w, int h, int frames, int keyPeriod) {
  EncodedVideo out;
  Vp6StreamWriter writer;
  uint32_t seed = 5;
  for (int f = 0; f < frames; ++f) {
    Vp6FrameSpec spec;
    spec.key = f % keyPeriod == 0;
    // Width and height must be multiples of 16, or the macroblocks would not cover the picture. 64
    // x 48 gives 3 rows of 4.
    spec.rows = h / 16;
    spec.cols = w / 16;
    spec.quantizer = 16;
    spec.macroblocks.resize(size_t(spec.rows * spec.cols));
    for (size_t i = 0; i < spec.macroblocks.size(); ++i) {
      Vp6MacroblockSpec& mb = spec.macroblocks[i];
      // Key frames use mode 1 throughout. In the others every third macroblock takes mode 2, and
      // the pattern shifts with the frame: in frame 1 these are macroblocks 2, 5, 8 and 11. The
      // vector also changes by frame, from (-1, 2) in frame 1 to (1, 3) in frame 7.
      mb.mode = spec.key ? 1 : int(i + size_t(f)) % 3 == 0 ? 2 : 0;
      mb.vector = Vp6MotionVector{int16_t(4 * f % 11 - 5), int16_t(3 - f % 7)};
      FillRandomCoefficients(&mb, &seed, 9, spec.key ? 40 : 4);
    }
    out.frames.push_back(writer.WriteFrame(spec));
    // This refers to the writer's own picture, so it is converted to RGB within the same pass,
    // before the next WriteFrame.
    const Vp6FrameBuffer& p = writer.picture();
    DecodedPictureHandle view{};
    view.tables = CreateYuvToRgbTables();
    view.width = w;
    view.height = h;
    view.planes[0] = p.y;
    view.planes[1] = p.u;
    view.planes[2] = p.v;
    view.lumaStride = p.yStride;
    view.chromaStride = p.uvStride;
    view.bytePlanes = 1;
    Picture picture(size_t(w) * h);
    RgbPicture target{kRgbPicture32, w, h, 0, w * 4, reinterpret_cast<uint8_t*>(picture.data())};
    EXPECT_EQ(H263Codec::ConvertToRgb(&view, &target), 0);
    CodecFree(view.tables);
    // The top byte of each pixel is no part of the colour. Clearing it leaves plain 0xRRGGBB
    // values, the form in which stage pictures are compared.
    for (uint32_t& px : picture) px &= 0xFFFFFF;
    out.decoded.push_back(picture);
  }
  return out;
}

TEST(EmbeddedVideoMovie, Vp6FramesShowTheirDecodedPictures) {
  const int w = 64, h = 48;
  const EncodedVideo video = EncodeVp6(w, h, 8, 4);
  for (const int target : {7, 2}) {
    VideoMovie movie{w, h};
    movie.codec = 4;
    movie.frames = video.frames;
    // Target 7 is reached by playing through. For target 2 the script on frame 6 jumps back over
    // the key at 4, so decoding has to resume from the key at 0.
    if (target != 7) {
      movie.scriptFrame = 6;
      movie.gotoFrame = target;
    }
    int pw = 0, ph = 0;
    const Picture shown = PlayToPicture(BuildVideoMovie(movie), "vp6", 12, &pw, &ph);
    ASSERT_EQ(pw, w);
    EXPECT_EQ(Mismatches(shown, video.decoded[size_t(target)]), 0) << target;
  }
  EXPECT_GT(Mismatches(video.decoded[6], video.decoded[7]), 50);
}

TEST(EmbeddedVideoMovie, Vp6AlphaStreamsShowOrHideTheVideo) {
  // A colour stream beside an alpha stream whose luma is all 255 (opaque) or
  // all 0 (transparent: the stage keeps its background).
  const int w = 32, h = 32;
  const EncodedVideo colour = EncodeVp6(w, h, 2, 2);
  for (const int dc : {40, -40}) {
    Vp6StreamWriter alphaWriter;
    std::vector<Bytes> frames;
    for (int f = 0; f < 2; ++f) {
      Vp6FrameSpec spec;
      spec.key = f == 0;
      spec.rows = h / 16;
      spec.cols = w / 16;
      spec.quantizer = 0;
      spec.macroblocks.resize(4);
      for (Vp6MacroblockSpec& mb : spec.macroblocks) {
        mb.mode = spec.key ? 1 : 0;
        // Only the first coefficient of the four luma blocks is set, which makes each block flat.
        // The second frame adds nothing, so it repeats the flat alpha of the key frame.
        for (int b = 0; b < 4; ++b) mb.coeffs[b][0] = int16_t(spec.key ? dc : 0);
      }
      const Bytes alpha = alphaWriter.WriteFrame(spec);
      if (f == 0) alphaWriter.SetLumaOnly(true);
      const Bytes& c = colour.frames[size_t(f)];
      // Each frame's data starts with the colour part's length in three bytes, highest first,
      // followed by the colour bytes and then the alpha bytes. A colour part of 300 bytes would
      // start 0, 1, 44.
      Bytes data = {uint8_t(c.size() >> 16), uint8_t(c.size() >> 8), uint8_t(c.size())};
      data.insert(data.end(), c.begin(), c.end());
      data.insert(data.end(), alpha.begin(), alpha.end());
      frames.push_back(data);
    }
    VideoMovie movie{w, h};
    movie.codec = 5;
    movie.frames = frames;
    int pw = 0, ph = 0;
    const Picture shown = PlayToPicture(BuildVideoMovie(movie), "vp6alpha", 4, &pw, &ph);
    ASSERT_EQ(shown.size(), size_t(w * h));
    if (dc > 0) {
      EXPECT_EQ(Mismatches(shown, colour.decoded[1]), 0);
    } else {
      EXPECT_EQ(Mismatches(shown, Picture(size_t(w * h), 0x102030u)), 0);
    }
  }
}

TEST(EmbeddedVideoMovie, CodecsWithoutADecoderShowNothing) {
  // Screen video 2 is not decoded when embedded, and codec 9 has no
  // decoder: the stage keeps its background.
  for (int codec : {6, 9}) {
    VideoMovie movie{32, 16};
    movie.codec = codec;
    movie.frames = {Bytes{0x10, 0x00, 0x20, 0x00, 0x10, 0, 0, 0}};
    int pw = 0, ph = 0;
    const Picture shown = PlayToPicture(BuildVideoMovie(movie), "none", 4, &pw, &ph);
    ASSERT_EQ(shown.size(), size_t(32 * 16));
    // Index 100 is column 4 of row 3, a pixel within the video's bounds. PlayToPicture has also
    // checked that the player still exits with code 0.
    EXPECT_EQ(shown[100], 0x102030u) << codec;
  }
}

}  // namespace
}  // namespace vxm::tools
