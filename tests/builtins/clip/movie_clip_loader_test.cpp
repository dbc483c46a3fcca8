// MovieClipLoader as movies use it, against a loopback HTTP server: a movie
// and a PNG loaded into clips with every event, a missing file, a refused
// request, levels named by number, and the arguments loadClip refuses.
#include <string>
#include <vector>

#include "tests/builtins/language/served_movie_fixture.h"
#include "tools/lib/png_writer.h"

namespace vxm::test {
namespace {

// Plays scripts that use a MovieClipLoader and compares the log their event handlers build. SetUp
// gives the server a movie and a picture; WithLoader puts a clip "holder", a loader "mcl" and its
// handlers in front of each test's code. Play runs the result and returns the log, where each
// entry ends in ';'. The number given to Play equals the count of entries the test expects, so a
// changed log needs a changed number too.
class MovieClipLoaderTest : public ServedMovieTest {
 protected:
  void SetUp() override {
    ServedMovieTest::SetUp();
    // Two frames with nothing placed in them, which is why the init event of this movie logs a
    // _width of 0.
    tools::MovieBuilder child(8);
    child.tags().FrameEnd();
    child.tags().FrameEnd();
    const tools::Bytes movie = child.Build();
    // The handler captures the bytes by value, because it answers requests after SetUp's locals
    // are gone.
    server().Route("/child.vxm", [movie](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(200, std::string(movie.begin(), movie.end())));
    });
    // 12 x 7 pixels of three bytes each, 252 bytes in all; the width of 12 is what the image test
    // reads back in onLoadInit.
    const std::vector<uint8_t> rgb(12 * 7 * 3, 0x80);
    const std::vector<uint8_t> png = tools::EncodePngRgb(12, 7, rgb.data());
    server().Route("/pic.png", [png](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(200, std::string(png.begin(), png.end())));
    });
  }

  // A loader whose events go into the log (onLoadProgress keeps its last
  // figures in the variable progress), then the code.
  static std::string WithLoader(const std::string& code) {
    // Each call overwrites progress, so 40 of 100 bytes followed by 100 of 100 leaves "100/100".
    // As these events stay out of the log, their number does not affect the expected text.
    const std::string progress = "function (v, l, t)\nPush \"progress\", \"l\"\nReadVariable\nPush \"/\"\nAdd\n"
                                 "Push \"t\"\nReadVariable\nAdd\nWriteVariable\nend\n";
    // log += "error:" + clip + ":" + error + ":" + status + ";"
    const std::string error = "function (v, e, s)\nPush \"log\", \"log\"\nReadVariable\nPush \"error:\"\nAdd\n"
                              "Push \"v\"\nReadVariable\nAdd\nPush \":\"\nAdd\nPush \"e\"\nReadVariable\nAdd\n"
                              "Push \":\"\nAdd\nPush \"s\"\nReadVariable\nAdd\nPush \";\"\nAdd\nWriteVariable\nend\n";
    // The order matters: holder exists before any code names it, and the handlers are set before
    // the code that may start a load. The width is read when onLoadInit runs, not when the handler
    // is attached.
    return Do(Call(Get("this"), "createEmptyMovieClip", {Lit("holder"), Raw("1")})) + Set("mcl", New("MovieClipLoader")) +
           SetMember(Get("mcl"), "onLoadStart", Handler("start")) +
           SetMember(Get("mcl"), "onLoadProgress", progress) +
           SetMember(Get("mcl"), "onLoadComplete", Handler("complete")) +
           SetMember(Get("mcl"), "onLoadInit", Handler("init", Get("holder._width"))) +
           SetMember(Get("mcl"), "onLoadError", error) + code;
  }
  // Reads a variable of level 0 after the script has run. The text from ValueToCString belongs to
  // the caller, so it is copied before MemFree; a null text reads as empty.
  std::string Variable(const char* name) {
    ScriptValue v = ScriptValue::Undefined();
    GetMemberByCName(*player_, player_->levelZero()->scriptObject, name, &v, 0, nullptr);
    char* text = ValueToCString(*player_, v.LookThrough());
    std::string s = text != nullptr ? text : "";
    MemFree(text);
    return s;
  }
};

TEST_F(MovieClipLoaderTest, AMovieLoadsIntoAClipWithEveryEvent) {
  // The result of loadClip is logged as well, and "true" comes before "start": the events follow
  // the call's return.
  const std::string log =
      Play(WithLoader(Log(Call(Get("mcl"), "loadClip", {Lit("$/child.vxm"), Get("holder")}))), 4);
  EXPECT_EQ(log, "true;start:_level0.holder;complete:_level0.holder;init:_level0.holder:0;");
  const std::string progress = Variable("progress");
  // The last report must have as many bytes loaded as there are in total, such as "57/57"; the
  // check after it rules out a report of nothing.
  EXPECT_EQ(progress.substr(0, progress.find('/')), progress.substr(progress.find('/') + 1)) << progress;
  EXPECT_NE(progress, "0/0");
}

TEST_F(MovieClipLoaderTest, AnImageLoadsIntoAClipAndHasItsSize) {
  const std::string log = Play(WithLoader(Do(Call(Get("mcl"), "loadClip", {Lit("$/pic.png"), Get("holder")}))), 3);
  EXPECT_EQ(log, "start:_level0.holder;complete:_level0.holder;init:_level0.holder:12;");
}

TEST_F(MovieClipLoaderTest, ListenersHearTheEventsToo) {
  // This listener has a handler for onLoadInit alone, so it adds one entry. The entry comes after
  // the loader's own init handler and has no width, since Handler got no second argument.
  const std::string code = Set("other", New("Object")) + SetMember(Get("other"), "onLoadInit", Handler("heard")) +
                           Do(Call(Get("mcl"), "addListener", {Get("other")})) +
                           Do(Call(Get("mcl"), "loadClip", {Lit("$/child.vxm"), Get("holder")}));
  EXPECT_EQ(Play(WithLoader(code), 4), "start:_level0.holder;complete:_level0.holder;init:_level0.holder:0;heard:_level0.holder;");
}

TEST_F(MovieClipLoaderTest, AMissingFileIsAnError) {
  // No route serves this path. The handler gets the HTTP status as its third argument, and no
  // start event precedes the error.
  EXPECT_EQ(Play(WithLoader(Do(Call(Get("mcl"), "loadClip", {Lit("$/missing.vxm"), Get("holder")}))), 1),
            "error:_level0.holder:URLNotFound:404;");
}

TEST_F(MovieClipLoaderTest, ARefusedRequestIsAnError) {
  // A movie from the network may not load local files.
  EXPECT_EQ(Play(WithLoader(Do(Call(Get("mcl"), "loadClip", {Lit("file:///tmp/none.vxm"), Get("holder")}))), 1),
            "error:_level0.holder:IllegalRequest:0;");
}

TEST_F(MovieClipLoaderTest, LevelsAreNamedByNumberOrText) {
  // The script never creates level 3; the load brings it into being, and the events name it
  // "_level3".
  const std::string code = Do(Call(Get("mcl"), "loadClip", {Lit("$/child.vxm"), Raw("3")}));
  EXPECT_EQ(Play(WithLoader(code), 3), "start:_level3;complete:_level3;init:_level3:0;");
  EXPECT_NE(player_->FindLevel(3), nullptr);
}

TEST_F(MovieClipLoaderTest, BadArgumentsAreRefused) {
  // A URL that is a number, an xsfunction URL and a boolean target each give false, while a
  // missing target gives undefined. None of them leaves an event in the log. The listener count is
  // 1 although the script added none.
  const std::string code = Log(Call(Get("mcl"), "loadClip", {Raw("5"), Get("holder")})) +
                           Log(Call(Get("mcl"), "loadClip", {Lit("xsfunction:f"), Get("holder")})) +
                           Log(Call(Get("mcl"), "loadClip", {Lit("$/child.vxm"), Raw("true")})) +
                           Log(Call(Get("mcl"), "loadClip", {Lit("$/child.vxm")})) +
                           Log(Call(Get("mcl"), "unloadClip", {Get("holder")})) +
                           Log(Get("mcl._listeners.length"));
  EXPECT_EQ(Play(WithLoader(code), 6), "false;false;false;undefined;true;1;");
}

TEST_F(MovieClipLoaderTest, ProgressOfATargetWithoutClipIsEmpty) {
  // A level that is not there has no bytesTotal to read, an empty clip reports 0 bytes loaded, and
  // a boolean target makes getProgress itself return undefined.
  const std::string code = Set("p", Call(Get("mcl"), "getProgress", {Lit("_level9")})) + Log(Get("p.bytesTotal")) +
                           Set("q", Call(Get("mcl"), "getProgress", {Get("holder")})) + Log(Get("q.bytesLoaded")) +
                           Log(Call(Get("mcl"), "getProgress", {Raw("true")}));
  EXPECT_EQ(Play(WithLoader(code), 3), "undefined;0;undefined;");
}

}  // namespace
}  // namespace vxm::test
