// Writing a clip's `transform` from script: `a.transform = b.transform`
// copies b's matrix and colour transform onto a; values that are no live
// Transform change nothing.
#include <gtest/gtest.h>

#include <string>

#include "clip_test_movie.h"
#include "tests/builtins/language/natives_fixture.h"
#include "player/display/display_object.h"
#include "player/timeline/timeline_thread.h"
#include "render/raster/color_transform.h"

namespace vxm::test {
namespace {

class MovieClipTransformTest : public NativesTest {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    tools::Bytes movie = ClipTestMovie(8);
    ASSERT_TRUE(p().PlayRootMovieBytes(movie.data(), movie.size()));
    p().currentContext = &root()->security;
    p().RecalcView(0);
    Global();
  }
  DisplayObject* Object(const char* path) {
    TimelineThread* clip = p().FindClipByPath(path);
    return clip != nullptr ? clip->displayObject : nullptr;
  }
  // target.transform = <value pushed by `push`>
  bool Assign(const char* target, const std::string& push) {
    return Run(std::string("Push \"") + target + "\"\nReadVariable\nPush \"transform\"\n" + push + "\nWriteMember\n");
  }
  static std::string TransformOf(const char* clip) {
    return std::string("Push \"") + clip + "\"\nReadVariable\nPush \"transform\"\nReadMember";
  }
};

TEST_F(MovieClipTransformTest, CopiesMatrixAndColourTransformOfAnotherClip) {
  DisplayObject* holder = Object("holder");
  ASSERT_NE(holder, nullptr);
  ASSERT_DOUBLE_EQ(holder->matrix.GetA(), 1);
  ASSERT_EQ(holder->extras().colorTransform.redMul, 256);
  ASSERT_TRUE(Assign("holder", TransformOf("plain")));
  // plain is scaled 2, moved 10 pixels right and has its red halved.
  EXPECT_DOUBLE_EQ(holder->matrix.GetA(), 2);
  EXPECT_DOUBLE_EQ(holder->matrix.GetD(), 2);
  EXPECT_EQ(holder->matrix.tx, 200);
  EXPECT_DOUBLE_EQ(holder->xScale, 200);
  EXPECT_DOUBLE_EQ(holder->yScale, 200);
  EXPECT_EQ(holder->extras().colorTransform.redMul, 128);
  EXPECT_EQ(holder->extras().colorTransform.greenMul, 256);
  // The script sees the new placement through the clip properties too.
  ASSERT_TRUE(Run("Push \"x\", \"holder\"\nReadVariable\nPush \"_x\"\nReadMember\nWriteVariable\n"));
  EXPECT_EQ(Variable("x"), "10");
}

TEST_F(MovieClipTransformTest, AClipTakesItsOwnTransformUnchanged) {
  DisplayObject* plain = Object("plain");
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(Assign("plain", TransformOf("plain")));
  EXPECT_DOUBLE_EQ(plain->matrix.GetA(), 2);
  EXPECT_EQ(plain->matrix.tx, 200);
  EXPECT_EQ(plain->extras().colorTransform.redMul, 128);
}

TEST_F(MovieClipTransformTest, ValuesThatAreNoLiveTransformChangeNothing) {
  DisplayObject* holder = Object("holder");
  ASSERT_NE(holder, nullptr);
  // A number, a plain object, a clip itself.
  for (const char* push : {"Push 5", "Push 0\nMakeObject", "Push \"plain\"\nReadVariable"}) {
    ASSERT_TRUE(Assign("holder", push));
    EXPECT_DOUBLE_EQ(holder->matrix.GetA(), 1) << push;
    EXPECT_EQ(holder->extras().colorTransform.redMul, 256) << push;
  }
  // A Transform kept from plain, which frame 2 removes.
  ASSERT_TRUE(Run("Push \"kept\"\n" + TransformOf("plain") + "\nWriteVariable\n"));
  p().GotoRootFrame(1);
  ASSERT_EQ(Object("plain"), nullptr);
  ASSERT_TRUE(Assign("holder", "Push \"kept\"\nReadVariable"));
  EXPECT_DOUBLE_EQ(holder->matrix.GetA(), 1);
  EXPECT_EQ(holder->extras().colorTransform.redMul, 256);
}

}  // namespace
}  // namespace vxm::test
