// The events a clip loader's listener hears while its load runs over a real
// stream (loopback HTTP or HTTPS, or a file URL), and onLoadInit a frame later.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "player/loading/clip_loader_record.h"
#include "player/player.h"
#include "player/loading/player_stream_client.h"
#include "player/movie/sprite.h"
#include "tests/player/loading/loopback_loads.h"
#include "tests/player/recording_host_player.h"
#include "tests/render/image_writers.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::Bytes;
using tools::PushItem;

// Runs real loads with a listener made in script and checks the text that listener leaves behind.
// SetUp opens a root movie whose first frame creates the variable log and an object with a
// broadcastMessage function, and each broadcast appends one entry ending in a semicolon.
// LoadWithListener ties that object to a load through a loader record and pumps the player until
// the log names a completion or an error. Events and Text then read the log back from level 0. The
// log only grows, so a test that compares a whole run empties it first.
class ClipLoaderEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    player_->view = SRect{0, 550, 0, 400};
    ASSERT_TRUE(loads_.Start());
    // log = ""; listener = new Object();
    // listener.broadcastMessage = function (n, a, b, c) {
    //   log = log + n + ":" + typeof a + "," + b + "," + c + ";"; };
    tools::ActionAssembler a;
    // The write operations take the value from the top of the stack and the name from below it, so
    // a name is pushed before its value. Inside the function "log" is pushed twice: the read turns
    // the upper one into the current text, and the lower one waits for the final write.
    a.Push({PushItem::String("log"), PushItem::String("")})
        .Op("OpWriteVariable")
        .Push({PushItem::String("listener"), PushItem::Integer(0), PushItem::String("Object")})
        .Op("OpConstructNamed")
        .Op("OpWriteVariable")
        .Push({PushItem::String("listener")})
        .Op("OpReadVariable")
        .Push({PushItem::String("broadcastMessage")})
        .BeginFunction("", {"n", "a", "b", "c"})
        .Push({PushItem::String("log"), PushItem::String("log")})
        .Op("OpReadVariable")
        .Push({PushItem::String("n")})
        .Op("OpReadVariable")
        .Op("OpAdd")
        .Push({PushItem::String(":")})
        .Op("OpAdd")
        .Push({PushItem::String("a")})
        .Op("OpReadVariable")
        .Op("OpTypeName")
        .Op("OpAdd");
    // An argument the event does not carry is added as the word undefined, which gives entries
    // such as "onLoadStart:movieclip,undefined,undefined".
    for (const char* name : {"b", "c"}) {
      a.Push({PushItem::String(",")}).Op("OpAdd").Push({PushItem::String(name)}).Op("OpReadVariable").Op("OpAdd");
    }
    // The variable write uses up the first "log" of the function. EndFunction then leaves the
    // function above the listener and the member name, the order OpWriteMember needs.
    a.Push({PushItem::String(";")}).Op("OpAdd").Op("OpWriteVariable").EndFunction().Op("OpWriteMember");
    // Stopping keeps the root on its first frame. If it played on and came round again, the script
    // would empty the log and make a new listener in the middle of a test.
    a.Op("OpStop").End();
    tools::MovieBuilder b(8);
    b.tags().Tag(tools::EncodeFrameActions(a.Finish())).FrameEnd().FrameEnd();
    root_ = std::make_unique<TempFile>("root.vxm", b.Build());
    ASSERT_TRUE(player_->OpenRootMovie(root_->url().c_str(), false));
    ASSERT_TRUE(player_->playing);
  }
  void TearDown() override {
    // The player goes first, while the globals it was built with and the server its streams may
    // still use exist.
    delete player_;
    loads_.Stop();
  }

  static Bytes Movie(int frames) {
    tools::MovieBuilder b(8);
    for (int i = 0; i < frames; ++i) b.tags().FrameEnd();
    return b.Build();
  }
  std::string Text(const char* name) {
    ScriptValue v = ScriptValue::Undefined();
    if (GetMemberByCName(*player_, player_->levelZero()->scriptObject, name, &v, 0, nullptr) == 0) return "<none>";
    char* text = v.LookThrough().GetUtf8Copy(*player_);
    std::string out = text != nullptr ? text : "";
    MemFree(text);
    return out;
  }
  ScriptObject* Listener() {
    ScriptValue v = ScriptValue::Undefined();
    GetMemberByCName(*player_, player_->levelZero()->scriptObject, "listener", &v, 0, nullptr);
    return v.LookThrough().IsObject() ? v.LookThrough().Object() : nullptr;
  }
  // The events heard, a run of progress events counted once.
  std::vector<std::string> Events() {
    std::vector<std::string> out;
    const std::string log = Text("log");
    size_t at = 0;
    while (at < log.size()) {
      size_t end = log.find(';', at);
      if (end == std::string::npos) end = log.size();
      std::string event = log.substr(at, end - at);
      if (event.rfind("onLoadProgress", 0) == 0) event = "onLoadProgress";
      // Only neighbouring progress entries are folded together, since their number depends on how
      // the stream is cut up. A repeated onLoadInit stays in the list, so the comparison with the
      // expected events catches it.
      if (out.empty() || out.back() != event || event != "onLoadProgress") out.push_back(event);
      at = end + 1;
    }
    return out;
  }
  // Starts a load with a listener record into the level; true once the
  // stream has ended.
  bool LoadWithListener(const std::string& url, int32_t level) {
    ScriptValue target;
    target.SetInt(*player_, level);
    ClipLoaderRecord* record = NewClipLoaderRecord(*player_, target, Listener());
    if (record == nullptr) return false;
    Player::UrlLoadExtras extras;
    extras.loaderRecord = record;
    const std::string window = "_level" + std::to_string(level);
    // Once the load has started, the record belongs to it and must not be deleted here. On a
    // result of 0 the record is still this method's own.
    if (player_->GetUrl(url.c_str(), window.c_str(), nullptr, 0, nullptr, 0, nullptr, extras) == 0) {
      DeleteClipLoaderRecord(record);
      return false;
    }
    // The wait looks at the log and not at the stream, so an onLoadComplete or onLoadError left
    // from an earlier load would end it at once.
    return LoopbackLoads::Pump(*player_, [&] {
      const std::string log = Text("log");
      return log.find("onLoadComplete") != std::string::npos || log.find("onLoadError") != std::string::npos;
    });
  }
  void NextFrame() {
    player_->now += 1000;
    player_->DoFrame(true);
  }

  PlayerGlobals globals_;
  RecordingHostPlayer* player_ = nullptr;
  LoopbackLoads loads_;
  std::unique_ptr<TempFile> root_;
};

TEST_F(ClipLoaderEventsTest, EventsFollowTheStream) {
  const Bytes movie = Movie(3);
  loads_.Serve("/ok.vxm", movie, 5, false);
  loads_.Serve("/missing.vxm", Bytes{'n', 'o'}, 2, false, true, -1, 404);
  // The transfer breaks off after 10 bytes. That is enough for onLoadStart and progress, so the
  // failure is heard as LoadNeverCompleted with status 200 and not as URLNotFound.
  loads_.Serve("/broken.vxm", movie, 5, false, true, 10);
  TempFile local("local.vxm", movie);
  struct Case {
    std::string url;
    std::vector<std::string> events;
    bool init;  // onLoadInit follows on the next frame
  };
  // File URLs have no HTTP status, so 0 stands where the HTTP cases have 200 or 404. A target that
  // is not found gets no onLoadStart, only the error.
  const Case cases[] = {
      {loads_.Url("/ok.vxm"), {"onLoadStart:movieclip,undefined,undefined", "onLoadProgress", "onLoadComplete:movieclip,200,undefined"}, true},
      {loads_.Url("/missing.vxm"), {"onLoadError:movieclip,URLNotFound,404"}, false},
      {loads_.Url("/broken.vxm"), {"onLoadStart:movieclip,undefined,undefined", "onLoadProgress", "onLoadError:movieclip,LoadNeverCompleted,200"}, false},
      {local.url(), {"onLoadStart:movieclip,undefined,undefined", "onLoadProgress", "onLoadComplete:movieclip,0,undefined"}, true},
      {"file:///no/such/movie.vxm", {"onLoadError:movieclip,URLNotFound,0"}, false},
  };
  int32_t level = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    player_->levelZero()->scriptObject->PutStringValue(*player_, player_->InternCString("log"), "");
    ASSERT_TRUE(LoadWithListener(c.url, level));
    EXPECT_EQ(Events(), c.events);
    NextFrame();
    std::vector<std::string> after = c.events;
    if (c.init) after.push_back("onLoadInit:movieclip,undefined,undefined");
    EXPECT_EQ(Events(), after) << "onLoadInit comes with a frame, once";
    // A second frame shows that onLoadInit is not sent again, and that a failed load does not get
    // one late.
    NextFrame();
    EXPECT_EQ(Events(), after);
    ++level;
  }
}

TEST_F(ClipLoaderEventsTest, ProgressCountsTheBytesLoadedOfTheTotal) {
  const Bytes movie = Movie(4);
  // Paced delivery holds each piece back until the one before is acknowledged. Pieces therefore
  // cannot merge into one read, and the number of progress events is fixed.
  loads_.Serve("/paced.vxm", movie, 8, true);
  player_->levelZero()->scriptObject->PutStringValue(*player_, player_->InternCString("log"), "");
  ScriptValue target;
  target.SetInt(*player_, 2);
  Player::UrlLoadExtras extras;
  extras.loaderRecord = NewClipLoaderRecord(*player_, target, Listener());
  ASSERT_EQ(player_->GetUrl(loads_.Url("/paced.vxm").c_str(), "_level2", nullptr, 0, nullptr, 0, nullptr, extras), 1);
  loads_.ResetAcknowledged();
  ASSERT_TRUE(LoopbackLoads::Pump(
      *player_, [&] { return Text("log").find("onLoadComplete") != std::string::npos; }, &loads_,
      [&] {
        // Pump acknowledges this count to the server. The level may not exist before data arrive,
        // so the count starts at 0.
        Sprite* s = player_->FindLevel(2);
        return s != nullptr ? s->load.received : int64_t(0);
      }));
  // Each piece of 8 bytes is reported with the movie's total.
  const std::string log = Text("log");
  std::vector<std::string> progress;
  for (size_t at = log.find("onLoadProgress"); at != std::string::npos; at = log.find("onLoadProgress", at + 1)) {
    progress.push_back(log.substr(at, log.find(';', at) - at));
  }
  // Rounds up, since the last piece may be short: 20 bytes would give (20 + 7) / 8 = 3 pieces, of
  // 8, 8 and 4 bytes.
  ASSERT_EQ(progress.size(), (movie.size() + 7) / 8);
  const std::string total = std::to_string(movie.size());
  EXPECT_EQ(progress.front(), "onLoadProgress:movieclip,8," + total);
  EXPECT_EQ(progress.back(), "onLoadProgress:movieclip," + total + "," + total);
}

TEST_F(ClipLoaderEventsTest, TheRecordOfAReplacedOrDestroyedLoadGoesWithIt) {
  // A record whose load never completes is deleted with its stream; a
  // completed one lives in the movie until the movie goes (the ASan run
  // shows neither leaks nor double frees).
  TempFile local("local.vxm", Movie(1));
  ASSERT_TRUE(LoadWithListener(local.url(), 3));
  ASSERT_NE(player_->FindLevel(3), nullptr);
  EXPECT_NE(player_->FindLevel(3)->GetLoaderObject(), nullptr);
  ASSERT_TRUE(LoadWithListener(local.url(), 3)) << "a second load into the same level";
  player_->UnloadLevel(3);
  EXPECT_EQ(player_->FindLevel(3), nullptr);
  ASSERT_TRUE(LoadWithListener("file:///no/such/movie.vxm", 4));
  // Only the last entry is compared, because the log has gathered the events of the earlier loads
  // in this test too.
  EXPECT_EQ(Events().back(), "onLoadError:movieclip,URLNotFound,0");
}

// Over HTTPS a movie and an image load into levels with the same events in
// the same order as over plain HTTP; a missing file and a broken transfer
// fail the same way.
TEST_F(ClipLoaderEventsTest, OverHttpsMoviesAndImagesHearTheSameEvents) {
  // Stays in scope for the whole test, so that the player's HTTPS streams accept the loopback
  // server.
  TrustTestCertificate trust;
  LoopbackLoads secure;
  ASSERT_TRUE(secure.Start(true));
  const Bytes movie = Movie(3);
  imgtest::JpegSpec spec;
  spec.width = 8;
  spec.height = 8;
  spec.pixels = Bytes(8 * 8 * 3, 0x80);
  secure.Serve("/ok.vxm", movie, 5, false);
  secure.Serve("/pic.jpg", imgtest::WriteJpeg(spec), 64, false);
  secure.Serve("/missing.vxm", Bytes{'n', 'o'}, 2, false, true, -1, 404);
  secure.Serve("/broken.vxm", movie, 5, false, true, 10);
  struct Case {
    const char* path;
    std::vector<std::string> events;
    bool init;
  };
  const Case cases[] = {
      {"/ok.vxm", {"onLoadStart:movieclip,undefined,undefined", "onLoadProgress", "onLoadComplete:movieclip,200,undefined"}, true},
      {"/pic.jpg", {"onLoadStart:movieclip,undefined,undefined", "onLoadProgress", "onLoadComplete:movieclip,200,undefined"}, true},
      {"/missing.vxm", {"onLoadError:movieclip,URLNotFound,404"}, false},
      {"/broken.vxm", {"onLoadStart:movieclip,undefined,undefined", "onLoadProgress", "onLoadError:movieclip,LoadNeverCompleted,200"}, false},
  };
  int32_t level = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    player_->levelZero()->scriptObject->PutStringValue(*player_, player_->InternCString("log"), "");
    const std::string url = secure.Url(c.path);
    // Guards the point of the test: over a plain http URL the same events would pass and prove
    // nothing about HTTPS.
    ASSERT_EQ(url.rfind("https://", 0), 0u);
    ASSERT_TRUE(LoadWithListener(url, level));
    EXPECT_EQ(Events(), c.events);
    NextFrame();
    std::vector<std::string> after = c.events;
    if (c.init) after.push_back("onLoadInit:movieclip,undefined,undefined");
    EXPECT_EQ(Events(), after);
    if (c.init) {
      Sprite* s = player_->FindLevel(level);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->loadError, 0);
    }
    ++level;
  }
  // One request each means that the events came from a single transfer, with no second fetch to
  // learn the type or length.
  EXPECT_EQ(secure.server().CountRequests("/ok.vxm"), 1);
  EXPECT_EQ(secure.server().CountRequests("/pic.jpg"), 1);
}

// Without a Content-Length a buffered image reports a total of 0 (unknown);
// a movie reports its own length from its header.
TEST_F(ClipLoaderEventsTest, WithoutALengthAnImageReportsATotalOfZeroAndAMovieItsOwnLength) {
  const Bytes movie = Movie(4);
  imgtest::JpegSpec spec;
  spec.width = 8;
  spec.height = 8;
  spec.pixels = Bytes(8 * 8 * 3, 0x30);
  const Bytes jpeg = imgtest::WriteJpeg(spec);
  loads_.Serve("/unsized.jpg", jpeg, 64, false, false);
  loads_.Serve("/unsized.vxm", movie, 8, false, false);
  struct Case {
    const char* path;
    size_t size;
    std::string total;
  };
  const Case cases[] = {{"/unsized.jpg", jpeg.size(), "0"}, {"/unsized.vxm", movie.size(), std::to_string(movie.size())}};
  int32_t level = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    player_->levelZero()->scriptObject->PutStringValue(*player_, player_->InternCString("log"), "");
    ASSERT_TRUE(LoadWithListener(loads_.Url(c.path), level++));
    const std::string log = Text("log");
    std::vector<std::string> progress;
    for (size_t at = log.find("onLoadProgress"); at != std::string::npos; at = log.find("onLoadProgress", at + 1)) {
      progress.push_back(log.substr(at, log.find(';', at) - at));
    }
    ASSERT_FALSE(progress.empty());
    // An image always counts the bytes received of an unknown total; a movie
    // reports its own counts once its header is read.
    if (c.total == "0") {
      // The total is the text after the last comma, so "onLoadProgress:movieclip,64,0" gives "0".
      for (const std::string& p : progress) EXPECT_EQ(p.substr(p.rfind(',') + 1), "0") << p;
    }
    EXPECT_EQ(progress.back(), "onLoadProgress:movieclip," + std::to_string(c.size) + "," + c.total);
    EXPECT_EQ(Events().back(), "onLoadComplete:movieclip,200,undefined");
  }
}

}  // namespace
}  // namespace vxm::test
