// Color, Button and Video as movies use them: Color's RGB and per-channel
// forms against the clip's own colour transform, a placed button's
// properties by movie version, and a placed video's character flags.
#include <string>

#include "player/display/display_object.h"
#include "player/timeline/timeline_thread.h"
#include "tests/builtins/clip/clip_test_movie.h"
#include "tests/builtins/language/library_fixture.h"
#include "tests/tools/script_lines.h"
#include "media/codec/h263/motion_search.h"
#include "media/video/h263_codec.h"
#include "player/display/display_list.h"
#include "player/display/render_state.h"
#include "render/display/display_surface.h"
#include "render/pixels/bitmap_surface.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/raster_context.h"
#include "tools/lib/media_tags.h"

namespace vxm::test {
namespace {

using namespace script;

// The tests build scripts from helper text, run them in a real player and leave each answer in
// root variables, read back as text. What a script cannot show is checked on the display object
// itself, through TransformOf.
class ColorButtonTest : public LibraryTest {
 protected:
  // A new player playing the clip test movie of that version; runs code.
  std::string RunInMovie(const std::string& code, int version = 8) {
    // Restarting gives the code a newly placed set of clips, so a colour or property changed by
    // one case does not reach the next. The code has to run while frame 1 is showing, because
    // frame 2 removes plain.
    RestartPlaying(ClipTestMovie(version));
    EXPECT_TRUE(Run(code));
    return Variable("r");
  }
  // The result refers to the transform inside the live display object and is not a copy, so read
  // it before the player is restarted or the clip is removed.
  const SColorTransform& TransformOf(const char* path) {
    TimelineThread* clip = p().FindClipByPath(path);
    EXPECT_NE(clip, nullptr);
    return clip->displayObject->extras().colorTransform;
  }
};

TEST_F(ColorButtonTest, SetRgbSetsOffsetsAndKeepsAlpha) {
  // 3368601 is 0x336699, so its bytes are red 51, green 102 and blue 153, the offsets expected
  // below.
  const std::string code = Set("c", New("Color", {Get("plain")})) +
                           Do(Call(Get("c"), "setRGB", {Raw("3368601")})) + Set("r", Call(Get("c"), "getRGB"));
  EXPECT_EQ(RunInMovie(code), "3368601");
  const SColorTransform& t = TransformOf("_level0.plain");
  // With the colour multipliers at 0 the clip's own colours no longer count and the offsets alone
  // give a flat colour. This also replaces the 128 that the placement had set for red.
  EXPECT_EQ(t.redMul, 0);
  EXPECT_EQ(t.greenMul, 0);
  EXPECT_EQ(t.blueMul, 0);
  EXPECT_EQ(t.redAdd, 51);
  EXPECT_EQ(t.greenAdd, 102);
  EXPECT_EQ(t.blueAdd, 153);
  // 256 stands for a factor of 1 here, so the clip stays as opaque as before setRGB.
  EXPECT_EQ(t.alphaMul, 256);
}

TEST_F(ColorButtonTest, TransformsReadAndWritePercentagesAndOffsets) {
  struct Case {
    std::string code;
    const char* result;
  };
  // The snippets run after c has been bound to plain. Add joins the values as text, so ga 100, aa
  // 100 and rb 0 read 1001000. Setting only ga leaves ra at the placement's 50, which shows that
  // members missing from the object keep their value. For the offsets, 300 << 16 is 19660800, and
  // a green offset of -1 shifted left by 8 sets every higher bit as well, which leaves -256.
  const Case cases[] = {
      // The placement halved red: 128 / 256 reads 50.
      {Set("t", Call(Get("c"), "getTransform")) + Set("r", Get("t.ra")), "50"},
      {Set("t", Call(Get("c"), "getTransform")) +
           Set("r", Lit("") + Get("t.ga") + "Add\n" + Get("t.aa") + "Add\n" + Get("t.rb") + "Add\n"),
       "1001000"},
      {Set("o", New("Object")) + SetMember(Get("o"), "ga", Raw("50")) + Do(Call(Get("c"), "setTransform", {Get("o")})) +
           Set("t", Call(Get("c"), "getTransform")) + Set("r", Lit("") + Get("t.ga") + "Add\n" + Get("t.ra") + "Add\n"),
       "5050"},
      // Offsets beyond a byte are kept and combined without masking.
      {Set("o", New("Object")) + SetMember(Get("o"), "rb", Raw("300")) + SetMember(Get("o"), "gb", Raw("-1")) +
           Do(Call(Get("c"), "setTransform", {Get("o")})) + Set("r", Call(Get("c"), "getRGB")),
       "-256"},
      {Set("o", New("Object")) + SetMember(Get("o"), "rb", Raw("300")) +
           Do(Call(Get("c"), "setTransform", {Get("o")})) + Set("r", Call(Get("c"), "getRGB")),
       "19660800"},
      // A Color by path text, and one without a clip.
      {Set("d", New("Color", {Lit("plain")})) + Set("r", Call(Get("d"), "getRGB")), "0"},
      {Set("d", New("Color", {Lit("nothing")})) + Set("r", Call(Get("d"), "getRGB")), "undefined"},
      {Set("d", New("Color")) + Set("r", Call(Get("d"), "getTransform")), "undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(RunInMovie(Set("c", New("Color", {Get("plain")})) + c.code), c.result);
  }
  // Percentages become 256ths while offsets are stored as they are: aa 50 gives 50 * 256 / 100 =
  // 128 and ab stays -20. Red keeps the 128 of the placement because the object has no ra.
  RunInMovie(Set("c", New("Color", {Get("plain")})) + Set("o", New("Object")) + SetMember(Get("o"), "aa", Raw("50")) +
             SetMember(Get("o"), "ab", Raw("-20")) + Do(Call(Get("c"), "setTransform", {Get("o")})));
  EXPECT_EQ(TransformOf("_level0.plain").alphaMul, 128);
  EXPECT_EQ(TransformOf("_level0.plain").alphaAdd, -20);
  EXPECT_EQ(TransformOf("_level0.plain").redMul, 128);
}

TEST_F(ColorButtonTest, ColorTransformsStayAfterTheTimelineMoves) {
  RunInMovie(Set("c", New("Color", {Get("holder")})) + Do(Call(Get("c"), "setRGB", {Raw("255")})));
  TimelineThread* holder = p().FindClipByPath("_level0.holder");
  ASSERT_NE(holder, nullptr);
  // The check is on the mark that a script's colour change leaves on the object; no frame is
  // advanced here.
  EXPECT_NE(holder->displayObject->flags & kObjMovedByScript, 0u);
}

TEST_F(ColorButtonTest, ButtonsAreButtonsWithTheirProperties) {
  struct Case {
    std::string code;
    int version;
    const char* result;
  };
  // getDepth reports the placed depth less 16384, so direct at depth 2 reads -16382. tabIndex
  // drops the fraction of 4.7, and null puts it back to undefined. The last two cases show that
  // blendMode and tabIndex do not exist on a button in a version 7 movie.
  const Case cases[] = {
      {Set("r", Get("holder.direct") + Get("Button") + "IsInstance\n"), 8, "true"},
      {Set("r", Call(Get("holder.direct"), "getDepth")), 8, "-16382"},
      {Set("r", Get("holder.direct.tabIndex")), 8, "undefined"},
      {SetMember(Get("holder.direct"), "tabIndex", Raw("4.7")) + Set("r", Get("holder.direct.tabIndex")), 8, "4"},
      {SetMember(Get("holder.direct"), "tabIndex", Raw("null")) + Set("r", Get("holder.direct.tabIndex")), 8,
       "undefined"},
      {Set("r", Get("holder.direct.enabled")), 8, "true"},
      {Set("r", Get("holder.direct.useHandCursor")), 8, "true"},
      {Set("r", Get("holder.direct._name")), 8, "direct"},
      {Set("r", Get("holder.direct.blendMode")), 8, "normal"},
      {SetMember(Get("holder.direct"), "blendMode", Lit("multiply")) + Set("r", Get("holder.direct.blendMode")), 8,
       "multiply"},
      {Set("r", Get("holder.direct.cacheAsBitmap")), 8, "false"},
      {SetMember(Get("holder.direct"), "cacheAsBitmap", Raw("true")) + Set("r", Get("holder.direct.cacheAsBitmap")), 8,
       "true"},
      {Set("r", Get("holder.direct.filters.length")), 8, "0"},
      {Set("r", Get("holder.direct.filters") + Get("Array") + "IsInstance\n"), 8, "true"},
      {Set("r", Get("holder.direct.scale9Grid")), 8, "undefined"},
      {Set("r", Get("holder.direct.blendMode")), 7, "undefined"},
      {Set("r", Get("holder.direct.tabIndex")), 7, "undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(RunInMovie(c.code, c.version), c.result);
  }
}

TEST_F(ColorButtonTest, VideosShareSmoothingAndDeblockingThroughTheirCharacter) {
  ASSERT_TRUE(RestartPlayer());
  tools::MovieBuilder movie(8);
  tools::VideoStream video;
  // The stream announces two frames, but the movie holds no frame data for it, which is why width
  // is still undefined at the end.
  video.frameCount = 2;
  video.width = 32;
  video.height = 24;
  movie.tags().Tag(tools::EncodeVideoStream(video));
  // Both clips place character 1, at depths 1 and 2, so a flag written through one and read
  // through the other must be held by the character.
  for (uint16_t depth : {1, 2}) {
    tools::Placement place;
    place.characterId = 1;
    place.depth = depth;
    place.name = depth == 1 ? "v1" : "v2";
    movie.tags().Tag(tools::EncodePlacement(place));
  }
  movie.tags().FrameEnd();
  const tools::Bytes bytes = movie.Build();
  ASSERT_TRUE(p().PlayRootMovieBytes(bytes.data(), bytes.size()));
  // This has to follow PlayRootMovieBytes, since it points into the root of the movie just
  // started.
  p().currentContext = &root()->security;
  // Writes through one clip alternate with reads through the other, and each read goes into its
  // own variable before the next write replaces the value. deblocking loses its fraction and is
  // held to 0..7: 12 reads 7, -3 reads 0 and 4.9 reads 4. Assigning width has no effect.
  ASSERT_TRUE(Run(Set("isVideo", Get("v1") + Get("Video") + "IsInstance\n") + Set("before", Get("v2.smoothing")) +
                  SetMember(Get("v1"), "smoothing", Raw("true")) + Set("shared", Get("v2.smoothing")) +
                  SetMember(Get("v1"), "deblocking", Raw("12")) + Set("high", Get("v2.deblocking")) +
                  SetMember(Get("v2"), "deblocking", Raw("-3")) + Set("low", Get("v1.deblocking")) +
                  SetMember(Get("v2"), "deblocking", Raw("4.9")) + Set("mid", Get("v1.deblocking")) +
                  SetMember(Get("v1"), "width", Raw("99")) + Set("width", Get("v1.width"))));
  EXPECT_EQ(Variable("isVideo"), "true");
  EXPECT_EQ(Variable("before"), "false");
  EXPECT_EQ(Variable("shared"), "true");
  EXPECT_EQ(Variable("high"), "7");
  EXPECT_EQ(Variable("low"), "0");
  EXPECT_EQ(Variable("mid"), "4");
  EXPECT_EQ(Variable("width"), "undefined");  // no frame has been decoded
}

// One key frame of 16 x 16 grey pixels for the H.263-style codec.
tools::Bytes GreyKeyFrame() {
  constexpr int kSide = 16;
  // All four bytes of a pixel are 128, so the order of the channels does not matter.
  std::vector<uint8_t> rgb(size_t(kSide) * kSide * 4, 128);
  ResetRefreshSeed();
  H263EncoderHandle* encoder = H263Codec::CreateEncoder(kSide, kSide);
  RgbPicture source{kRgbPicture32, kSide, kSide, 0, kSide * 4, rgb.data()};
  tools::Bytes bytes(16384);
  // size goes in as the room in the buffer and comes back as the length written, so the buffer is
  // cut to it afterwards.
  uint32_t size = uint32_t(bytes.size());
  EXPECT_EQ(H263Codec::EncodeFrame(encoder, source, 1, 0, 90, 15.0f, bytes.data(), &size, nullptr, nullptr), 0);
  bytes.resize(size);
  H263Codec::DestroyEncoder(encoder);
  return bytes;
}

TEST_F(ColorButtonTest, AVideoWithADecodedFrameReportsItsSizeAndClears) {
  ASSERT_TRUE(RestartPlayer());
  tools::MovieBuilder movie(8);
  movie.tags().Tag(tools::EncodeVideoStream({1, 1, 16, 16, 0, 2}));
  // The data belongs to frame 0 of stream 1, and the placement's ratio of 0 below selects that
  // frame.
  movie.tags().Tag(tools::EncodeVideoFrame(1, 0, GreyKeyFrame()));
  tools::Placement place;
  place.characterId = 1;
  place.depth = 1;
  place.name = "v";
  place.ratio = 0;
  movie.tags().Tag(tools::EncodePlacement(place)).FrameEnd();
  const tools::Bytes bytes = movie.Build();
  ASSERT_TRUE(p().PlayRootMovieBytes(bytes.data(), bytes.size()));
  p().currentContext = &root()->security;
  // Draw once: the frame is decoded into a bitmap the decoder backs.
  PixelSurface pixels(32, 32, kFormat32Alpha);
  DisplayList& list = p().displayList();
  // The list now refers to a surface local to this test, which must be detached again before the
  // test returns.
  list.SetSurface(&pixels);
  // Twips are 1/20 pixel, so 4 / 20 maps them to quarter pixels, in step with the 4 given to
  // BeginFrame.
  SMatrix::SetFromDoubles(&list.stageMatrix, 4 / 20.0, 0, 0, 4 / 20.0, 0, 0);
  RenderState stage;
  stage.matrix = list.stageMatrix;
  list.root->UpdateTree(stage, 0);
  RasterContext& raster = list.stage->raster;
  raster.BeginFrame(&pixels, nullptr, 4);
  raster.ResetBuckets();
  list.root->Render(&raster, stage, nullptr, true, nullptr);
  raster.PaintBands();
  raster.ResetBuckets();
  DisplayObject* video = p().FindClipByPath("_level0.v")->displayObject;
  BitmapSurface* frame = video->extras().bitmapSurface;
  ASSERT_NE(frame, nullptr);
  // Checked before the script runs, so that the different depth code found afterwards can be put
  // down to setting smoothing.
  ASSERT_EQ(frame->depthCode, kBitmapDepthSource);
  ASSERT_TRUE(Run(Set("w", Get("v.width")) + Set("h", Get("v.height")) + SetMember(Get("v"), "smoothing", Raw("true"))));
  EXPECT_EQ(Variable("w"), "16");
  EXPECT_EQ(Variable("h"), "16");
  // Smoothing needs pixels of the frame's own: the decoder filled them again.
  EXPECT_EQ(frame->depthCode, kBitmapDepth32);
  ASSERT_TRUE(frame->HasPixels());
  frame->Lock();
  // Row 8, column 8 lies in the middle of the 16 x 16 picture. The bits are read only between Lock
  // and Unlock.
  const uint32_t middle = reinterpret_cast<const uint32_t*>(frame->bits + 8 * frame->rowBytes)[8];
  frame->Unlock();
  // The codec is lossy, so the green byte may differ from 128 by up to 8.
  EXPECT_NEAR(int((middle >> 8) & 255), 128, 8) << std::hex << middle;
  EXPECT_EQ(frame->cleared, 0);
  ASSERT_TRUE(Run(Do(Call(Get("v"), "clear"))));
  // The flag was 0 just before the call, so it is the script's clear that set it on this same
  // bitmap.
  EXPECT_EQ(frame->cleared, 1);
  // The player's display list outlives the local surface and must not keep a pointer to it.
  list.SetSurface(nullptr);
}

}  // namespace
}  // namespace vxm::test
