// Loading movies, images and variables into levels and clips through the
// player's URL entry and real URL streams: file URLs, and a loopback HTTP
// server that delivers in chunks of a chosen size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "player/display/display_object.h"
#include "player/movie/movie_reader.h"
#include "player/movie/tag_codes.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/loading/player_stream_client.h"
#include "tests/player/loading/loopback_loads.h"
#include "tests/player/recording_host_player.h"
#include "tests/render/image_writers.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::Bytes;

// Sends loads through the player's GetUrl and OpenRootMovie and then inspects the sprites,
// variables and host commands they leave. A file URL is read in full inside the call, so those
// tests check the result at once. Loads from the loopback server arrive only while the player's
// stream messages are dispatched, so those tests pump until a condition holds. With a paced server
// the pump must also acknowledge what has arrived, or no further piece is sent. The helpers build
// small movies, find clips by depth and read script variables as text.
class ClipLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    player_->view = SRect{0, 550, 0, 400};
    ASSERT_TRUE(loads_.Start());
  }
  void TearDown() override {
    delete player_;
    loads_.Stop();
  }
  // The name is qualified because this member hides the free function of the same name.
  bool StreamEnded(uint32_t id) { return test::StreamEnded(globals_, id); }
  // Pumps until the load into the level has ended.
  bool PumpLevelLoad(int32_t level, bool paced = false) {
    // A level that does not exist yet counts as still loading. The test looks at whatever load the
    // level holds, so a level whose earlier load has ended satisfies it at once. Set paced for a
    // server that waits for acknowledgements, since otherwise the load stops after its first
    // piece.
    loads_.ResetAcknowledged();
    return LoopbackLoads::Pump(
        *player_,
        [&] {
          Sprite* s = player_->FindLevel(level);
          return s != nullptr && StreamEnded(s->load.streamId);
        },
        paced ? &loads_ : nullptr,
        [&] {
          Sprite* s = player_->FindLevel(level);
          return s != nullptr ? s->load.received : int64_t(0);
        });
  }

  // Sizes are in twentieths of a pixel: the default 11000 by 8000 is a stage of 550 by 400. Tests
  // pass other widths to tell one movie from another after a replacement. The function shares its
  // name with a class, and Movie::kAllFramesLoaded still finds the class because a lookup before
  // :: ignores functions.
  static Bytes Movie(int version, int frames, bool compressed, int32_t width = 11000) {
    tools::MovieBuilder b(version);
    b.FrameRect(tools::RectRecord{0, width, 0, 8000, -1});
    for (int i = 0; i < frames; ++i) {
      // Each frame sets a background whose red value is the frame's index, so no two frames carry
      // the same bytes.
      b.tags().Tag(tools::EncodeBackgroundColor(tools::Rgba{static_cast<uint8_t>(i), 0, 0, 255}));
      b.tags().FrameEnd();
    }
    tools::MovieFileOptions options;
    options.compressed = compressed;
    return b.Build(options);
  }
  // Level 0 with a clip named "box" at depth 4 (one empty frame).
  void StartWithClip(int version) {
    tools::MovieBuilder b(version);
    tools::Placement p;
    p.characterId = 2;
    p.depth = 4;
    p.name = "box";
    // The sprite's definition has to come before the placement that refers to character 2.
    b.tags().Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd())).Tag(tools::EncodePlacement(p));
    b.tags().FrameEnd();
    // The file can be local to this method, because the root is read completely before
    // OpenRootMovie returns.
    TempFile file("root.vxm", b.Build());
    ASSERT_TRUE(player_->OpenRootMovie(file.url().c_str(), false));
    ASSERT_TRUE(player_->playing) << "a file URL is read when its stream opens";
  }
  // Walks the root's direct children only. The result is null when the root shows nothing or no
  // child sits at that depth.
  DisplayObject* ClipAt(int32_t depth) {
    Sprite* root = player_->levelZero();
    for (DisplayObject* o = root->displayObject != nullptr ? root->displayObject->firstChild : nullptr; o != nullptr;
         o = o->next) {
      if (o->depth == depth) return o;
    }
    return nullptr;
  }
  std::string Variable(ScriptObject* object, const char* name) {
    ScriptValue v = ScriptValue::Undefined();
    if (object == nullptr || GetMemberByCName(*player_, object, name, &v, 0, nullptr) == 0) return "<none>";
    char* text = v.LookThrough().GetUtf8Copy(*player_);
    std::string out = text != nullptr ? text : "";
    MemFree(text);
    return out;
  }
  // The result is 1 when a load was started and 0 when it was not, which includes host commands
  // and pure unloads. Success of the load itself has to be read from the player afterwards. The
  // tests pass 0x80 to load variables, 0x40 when the window is the path of a clip, and 0x800 for a
  // streaming MP3.
  int GetUrl(const std::string& url, const char* window, uint32_t flags = 0) {
    return player_->GetUrl(url.c_str(), window, nullptr, 0, nullptr, flags, nullptr);
  }

  PlayerGlobals globals_;
  RecordingHostPlayer* player_ = nullptr;
  LoopbackLoads loads_;
};

TEST_F(ClipLoadingTest, ARootMovieInOneByteChunksPlaysAsTheWholeFile) {
  for (bool compressed : {false, true}) {
    const Bytes bytes = Movie(8, 3, compressed);
    const std::string path = compressed ? "/packed.vxm" : "/plain.vxm";
    loads_.Serve(path, bytes, 1, true);
    ASSERT_TRUE(player_->OpenRootMovie(loads_.Url(path).c_str(), false));
    EXPECT_FALSE(player_->playing);
    Sprite* level0 = player_->levelZero();
    // In the second round level 0 still holds the ended stream of the first. Remembering its id
    // keeps the wait from finishing before the new load has begun.
    const uint32_t previous = level0->load.streamId;
    int deliveries = 0;
    int64_t lastReceived = 0;
    bool seen = false;
    // Both start at -2, a value the checks below would reject if the callback never filled them
    // in.
    int32_t framesLoadedThen = -2, frameShown = -2;
    loads_.ResetAcknowledged();
    ASSERT_TRUE(LoopbackLoads::Pump(
        *player_,
        [&] { return level0->load.streamId != previous && StreamEnded(level0->load.streamId); }, &loads_,
        // What the new load has taken (the old one's count until it begins).
        [&] { return level0->load.streamId != previous ? level0->load.received : int64_t(0); },
        [&] {
          // Runs after each step of the pump, so a step in which nothing arrived must not count.
          // Any growth has to be exactly one byte, which shows that the pacing really splits the
          // file.
          if (level0->load.streamId != previous && level0->load.received > lastReceived) {
            ++deliveries;
            EXPECT_EQ(level0->load.received, lastReceived + 1) << "one byte at a time";
            lastReceived = level0->load.received;
          }
          // The state is taken at the first moment of playing, because by the end of the pump all
          // frames are loaded and the early start can no longer be seen.
          if (seen || !player_->playing) return;
          seen = true;
          framesLoadedThen = level0->framesLoaded;
          frameShown = level0->currentFrame;
        }))
        << compressed;
    EXPECT_EQ(deliveries, static_cast<int>(bytes.size())) << compressed;
    ASSERT_TRUE(seen) << compressed;
    EXPECT_EQ(frameShown, 0) << "frame 1 is shown as soon as it is complete";
    if (compressed) {
      EXPECT_EQ(framesLoadedThen, 1);
    } else {
      EXPECT_LT(framesLoadedThen, 2) << "a plain movie starts before it is all in";
    }
    EXPECT_EQ(level0->framesLoaded, Movie::kAllFramesLoaded);
    EXPECT_EQ(level0->frameCount, 3);
    // The count is of unpacked bytes, so the packed movie is measured against the size of the
    // plain build.
    EXPECT_EQ(level0->bytesLoaded, static_cast<int32_t>(Movie(8, 3, false).size()));
    // The first 8 bytes are the file header, which differs between a packed and a plain file. From
    // there on the buffer must equal the plain movie.
    EXPECT_EQ(0, std::memcmp(level0->buffer + 8, Movie(8, 3, false).data() + 8, level0->bytesLoaded - 8));
    EXPECT_EQ(player_->stageWidth, 550);
    EXPECT_STREQ(level0->url, loads_.Url(path).c_str()) << "the movie keeps the URL it came from";
  }
}

TEST_F(ClipLoadingTest, LevelsAreLoadedReplacedAndUnloaded) {
  TempFile root("root.vxm", Movie(8, 1, false));
  TempFile three("three.vxm", Movie(8, 1, true, 6000));
  // The three movies have frame widths of 11000, 6000 and 4000, so the width alone tells which one
  // a level holds.
  loads_.Serve("/two.vxm", Movie(8, 2, false, 4000), 7, false);
  ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));

  EXPECT_EQ(GetUrl(loads_.Url("/two.vxm"), "_level2"), 1);
  EXPECT_EQ(player_->FindLevel(2), nullptr) << "the level is made when its data arrive";
  ASSERT_TRUE(PumpLevelLoad(2));
  Sprite* level2 = player_->FindLevel(2);
  ASSERT_NE(level2, nullptr);
  EXPECT_EQ(level2->frameRect.xmax, 4000);
  EXPECT_EQ(level2->framesLoaded, Movie::kAllFramesLoaded);
  ASSERT_NE(level2->responseHeaders, nullptr) << "the movie keeps its stream's response headers";
  EXPECT_NE(std::string(level2->responseHeaders).find("Content-Length: "), std::string::npos);

  // A file URL needs no pump: the new movie is in place when the call returns.
  EXPECT_EQ(GetUrl(three.url(), "_level2"), 1);
  // Replacing a movie keeps the Sprite object, so pointers to the level stay usable across loads.
  // Only an unload removes it.
  ASSERT_EQ(player_->FindLevel(2), level2) << "the level keeps its sprite";
  EXPECT_EQ(level2->frameRect.xmax, 6000) << "the new movie replaced the old";
  EXPECT_EQ(level2->responseHeaders, nullptr) << "a file brings no headers";

  EXPECT_EQ(GetUrl("", "_level2"), 0) << "an empty URL only unloads";
  EXPECT_EQ(player_->FindLevel(2), nullptr);
  EXPECT_TRUE(player_->levelZero()->headerRead);
  // Zooms in first, so that the empty zoom rectangle after the unload is a result of the reset and
  // not just the starting state.
  player_->RecalcView(0);
  player_->ZoomByFactor(0x8000, nullptr);
  ASSERT_FALSE(player_->zoomRect.IsEmpty());
  EXPECT_EQ(GetUrl("", "_level0"), 0);
  EXPECT_TRUE(player_->zoomRect.IsEmpty());
  // Level 0 differs from the others here: its sprite is still there after the unload, but it has
  // no movie read into it.
  EXPECT_FALSE(player_->levelZero()->headerRead) << "unloading level 0 resets the player";
  EXPECT_FALSE(player_->playing);
}

TEST_F(ClipLoadingTest, AMovieLoadRunsInTheRequestingContextUntilItsOwnIsKnown) {
  // Pieces of 8 bytes: the first is only the file header, long before the
  // look-ahead can read the movie's attributes.
  loads_.Serve("/ctx.vxm", Movie(8, 1, false), 8, true);
  SecurityContext requester;
  requester.version = 8;
  LoadContext context;
  context.context = &requester;
  context.kind = kLoadMovie;
  Player::UrlLoadExtras extras;
  extras.loadContext = &context;
  // The requester is given twice, as the context inside loadContext and as the caller's own
  // context argument.
  ASSERT_EQ(player_->GetUrl(loads_.Url("/ctx.vxm").c_str(), "_level4", nullptr, 0, nullptr, 0, &requester, extras), 1);
  loads_.ResetAcknowledged();
  // No server is passed to this pump, so nothing is acknowledged and the load rests after its
  // first 8 bytes. That holds the state before the movie's own context is known still enough to
  // inspect.
  ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] {
    Sprite* s = player_->FindLevel(4);
    return s != nullptr && s->load.received >= 8;
  }));
  Sprite* s = player_->FindLevel(4);
  ASSERT_NE(s->scriptObject, nullptr);
  EXPECT_FALSE(s->attributesProcessed);
  EXPECT_EQ(s->scriptObject->securityContext(), &requester);
  // The level's own security data is not tied to a record yet, although its script object already
  // runs under the requester's context.
  EXPECT_EQ(RecordOf(&s->security), nullptr);
  // This time the arrivals are acknowledged and the rest of the movie comes in.
  ASSERT_TRUE(PumpLevelLoad(4, true));
  // Known: the movie's own context, bound to the registry's record of its URL.
  EXPECT_TRUE(s->headerRead);
  // The script object has moved from the borrowed context to the one inside the sprite, so the
  // requester is no longer needed by this level.
  EXPECT_EQ(s->scriptObject->securityContext(), &s->security);
  const SecurityContextRecord* record = RecordOf(&s->security);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->url.text.Data(), loads_.Url("/ctx.vxm").c_str());
  EXPECT_EQ(record->SandboxType(), kSandboxRemote);
  EXPECT_EQ(s->security.version, 8);
}

TEST_F(ClipLoadingTest, ANewLoadIntoALevelStopsTheOneStillRunning) {
  TempFile root("root.vxm", Movie(8, 1, false));
  TempFile replacement("three.vxm", Movie(8, 1, true, 6000));
  const Bytes slow = Movie(8, 6, false, 4000);
  loads_.Serve("/slow.vxm", slow, 16, true);
  ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));
  EXPECT_EQ(GetUrl(loads_.Url("/slow.vxm"), "_level2"), 1);
  // The slow movie's first piece arrives, then the level gets another movie.
  loads_.ResetAcknowledged();
  // Without acknowledgements the slow load stays in progress, so it is sure to be running when the
  // replacement is requested.
  ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] {
    Sprite* s = player_->FindLevel(2);
    return s != nullptr && s->load.received >= 16;
  }));
  Sprite* level2 = player_->FindLevel(2);
  const uint32_t slowStream = level2->load.streamId;
  EXPECT_EQ(GetUrl(replacement.url(), "_level2"), 1);
  EXPECT_TRUE(StreamEnded(slowStream)) << "the running load was cancelled";
  // Acknowledging far more than the movie's size lets the server send all it still holds. If the
  // cancelled stream were still connected to the level, its data would now arrive.
  loads_.Acknowledge(int64_t{1} << 40);
  LoopbackLoads::Pump(*player_, [&] { return loads_.server().CountRequests("/slow.vxm") == 1; });
  // Gives late messages twenty chances to be dispatched. A single pass could miss one that is
  // still on its way.
  for (int i = 0; i < 20; ++i) {
    globals_.streams->WaitForMessage(5);
    player_->DispatchStreamMessages();
  }
  ASSERT_EQ(player_->FindLevel(2), level2);
  EXPECT_EQ(level2->frameRect.xmax, 6000);
  EXPECT_EQ(level2->framesLoaded, Movie::kAllFramesLoaded);
  // The replacement is packed, and received counts bytes as they came from the stream, so the
  // packed size is the one to compare with.
  EXPECT_EQ(level2->load.received, static_cast<int64_t>(Movie(8, 1, true, 6000).size()))
      << "nothing of the old movie came in after the new one";
}

TEST_F(ClipLoadingTest, ReservedLevelsAreRefused) {
  EXPECT_EQ(player_->GetOrCreateLevel(PlayerCore::kFirstHighLevel, false, false), nullptr);
  EXPECT_EQ(player_->GetOrCreateLevel(-1, false, false), nullptr);
  // The third argument lifts the refusal for the high levels: the same number that gave null above
  // now makes a level.
  Sprite* high = player_->GetOrCreateLevel(PlayerCore::kFirstHighLevel, false, true);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(player_->FindLevel(PlayerCore::kFirstHighLevel), high);
  EXPECT_EQ(Variable(high->scriptObject, "$version"), Player::kVersionString);
}

TEST_F(ClipLoadingTest, HostCommandsReachTheHostAndNeverLoad) {
  // The prefix is matched without regard to case. The result is 0 even though the host got the
  // command, because no load was started.
  EXPECT_EQ(GetUrl("vxcommand:quit", ""), 0);
  EXPECT_EQ(GetUrl("VXCommand:fullscreen", "true"), 0);
  ASSERT_EQ(player_->commands.size(), 2u);
  // The recorder joins URL and window with a space, so a command without an argument ends in one.
  EXPECT_EQ(player_->commands[0], "vxcommand:quit ");
  EXPECT_EQ(player_->commands[1], "VXCommand:fullscreen true");
  EXPECT_EQ(player_->streamClient(), nullptr) << "no stream was ever opened";
}

TEST_F(ClipLoadingTest, RefusedRequestsOpenNothing) {
  SecurityContext remote;
  // Only the javascript request runs in this context. The other requests here give no context at
  // all.
  remote.sandboxType = 0;
  std::string longUrl = "file:///" + std::string(5000, 'a');
  EXPECT_EQ(GetUrl(longUrl, "_level1"), 0);
  EXPECT_EQ(player_->GetUrl("javascript:alert(1)", "_level1", nullptr, 0, nullptr, 0, &remote), 0);
  // With 0x40 the window must name an existing clip, and a path that leads nowhere is refused
  // before a stream is opened.
  EXPECT_EQ(GetUrl("file:///x.vxm", "nosuchclip", 0x40), 0);
  // The setting is put back after the one request it concerns, so it does not reach later steps.
  globals_.settings.localFileReadDisable = 1;
  EXPECT_EQ(GetUrl("file:///x.vxm", "_level1"), 0);
  globals_.settings.localFileReadDisable = 0;
  EXPECT_EQ(player_->streamClient(), nullptr) << "no stream was ever opened";
}

TEST_F(ClipLoadingTest, VariablesFilesSetVariablesOnALevelTheyCreate) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Covers four rules in one line: a plain pair, escapes that spell UTF-8 with a plus for a space,
  // a name with an empty value, and a pair without a name, which sets nothing.
  const std::string text = "a=1&name=Caf%C3%A9+x&empty=&=skipped";
  Bytes plain(text.begin(), text.end());
  Bytes utf8 = {0xEF, 0xBB, 0xBF};
  utf8.insert(utf8.end(), plain.begin(), plain.end());
  Bytes le = {0xFF, 0xFE}, be = {0xFE, 0xFF};
  // The text is pure ASCII, so adding a zero byte after or before each character makes correct
  // UTF-16 in either byte order.
  for (char c : text) {
    le.push_back(static_cast<uint8_t>(c));
    le.push_back(0);
    be.push_back(0);
    be.push_back(static_cast<uint8_t>(c));
  }
  // All four encodings must give the same variables, so the expected values below do not depend on
  // the case.
  const Case cases[] = {{"plain", plain}, {"utf-8 mark", utf8}, {"utf-16le", le}, {"utf-16be", be}};
  TempFile root("root.vxm", Movie(8, 1, false));
  ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));
  int32_t level = 3;
  for (const Case& c : cases) {
    TempFile vars("vars.txt", c.bytes);
    ASSERT_EQ(player_->FindLevel(level), nullptr);
    EXPECT_EQ(GetUrl(vars.url(), ("_level" + std::to_string(level)).c_str(), 0x80), 1) << c.name;
    Sprite* s = player_->FindLevel(level);
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(Variable(s->scriptObject, "a"), "1") << c.name;
    EXPECT_EQ(Variable(s->scriptObject, "name"), "Caf\xC3\xA9 x") << c.name;
    EXPECT_EQ(Variable(s->scriptObject, "empty"), "") << c.name;
    EXPECT_EQ(player_->firstDetachedMovie(), nullptr) << "the collecting sprite is gone";
    ++level;
  }
}

TEST_F(ClipLoadingTest, WithUseCodepageVariablesAndTextAreReadInTheSystemCodePage) {
  TempFile root("root.vxm", Movie(8, 1, false));
  ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));
  // Variables go into level 0, whose movie's System.useCodepage decides.
  Sprite* level0 = player_->levelZero();
  ScriptObject* variables = level0->scriptObject;
  // The object needs a context before the scope below can run in it. One that is already set is
  // left alone.
  if (variables->securityContext() == nullptr) variables->SetSecurityContext(&level0->security);
  ScriptObject* global = nullptr;
  ScriptObject* system = nullptr;
  {
    // The movie's own objects: made while its context runs.
    SecurityScope scope(*player_, variables->securityContext());
    global = player_->GetGlobalObject(true);
    system = NewScriptObject(*player_, 4);
  }
  ASSERT_NE(global, nullptr);
  ScriptValue v;
  v.SetObject(*player_, system);
  // The new System object goes onto the global object itself, where the variables loader looks for
  // useCodepage.
  ASSERT_TRUE(global->PutByName(*player_, "System", v, 0));
  struct Case {
    const char* name;
    Bytes bytes;
    const char* a;  // the value of a, as UTF-8
    const char* b;
  };
  // In the second case the text is split at the ampersands before the escapes are decoded. The %26
  // therefore becomes an ampersand inside the value, and b is still a pair of its own.
  const Case cases[] = {
      {"code-page bytes", {'a', '=', 'C', 'a', 'f', 0xE9, '&', 'b', '=', 'x'}, "Caf\xC3\xA9", "x"},
      {"escaped code-page bytes", {'a', '=', '%', 'E', '9', 't', '%', 'E', '9', '%', '2', '6', '&', 'b', '=', '1', '+', '2'},
       "\xC3\xA9t\xC3\xA9&", "1 2"},
      {"a UTF-8 mark wins", {0xEF, 0xBB, 0xBF, 'a', '=', 0xC3, 0xA9, '&', 'b', '=', 'y'}, "\xC3\xA9", "y"},
  };
  for (bool useCodepage : {true, false}) {
    ASSERT_TRUE(system->PutByName(*player_, "useCodepage", ScriptValue::Bool(useCodepage), 0));
    for (const Case& c : cases) {
      TempFile vars("vars.txt", c.bytes);
      EXPECT_EQ(GetUrl(vars.url(), "_level0", 0x80), 1) << c.name;
      // A leading byte of 0xEF marks the case with a UTF-8 mark, whose result must not depend on
      // the setting.
      if (useCodepage || c.bytes[0] == 0xEF) {
        EXPECT_EQ(Variable(variables, "a"), c.a) << c.name << " " << useCodepage;
        EXPECT_EQ(Variable(variables, "b"), c.b) << c.name << " " << useCodepage;
      } else {
        // Read as UTF-8, a lone 0xE9 is not a complete character, so the accented letter cannot
        // come out.
        EXPECT_NE(Variable(variables, "a"), c.a) << "UTF-8 is the default: " << c.name;
      }
    }
  }
}

TEST_F(ClipLoadingTest, MalformedVariablesTextSetsWhatItCan) {
  TempFile root("root.vxm", Movie(8, 1, false));
  ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));
  struct Case {
    const char* name;
    Bytes bytes;
    const char* a;  // "<none>" when a must not be set
  };
  // A bad escape loses the percent sign and the characters read up to and including the bad digit:
  // "x%G1y" gives "x1y" and "x%4Zy" gives "xy". In the UTF-16 case cut in a unit, the half of the
  // 7 is dropped and a is left empty.
  const Case cases[] = {
      {"lone percent", {'a', '=', '%'}, ""},
      {"bad first digit", {'a', '=', 'x', '%', 'G', '1', 'y'}, "x1y"},
      {"bad second digit", {'a', '=', 'x', '%', '4', 'Z', 'y'}, "xy"},
      {"escape cut by the end", {'a', '=', 'x', '%', '4'}, "x"},
      {"only separators", {'&', '&', '=', '&'}, "<none>"},
      {"a zero byte ends the text", {'a', '=', '1', 0, 'b', '=', '2'}, "1"},
      {"odd UTF-16", {0xFF, 0xFE, 'a'}, "<none>"},
      {"UTF-16 cut in a unit", {0xFF, 0xFE, 'a', 0, '=', 0, '7'}, ""},
      {"broken UTF-8", {'a', '=', 0xC3, '&', 'b', '=', 0xE2, 0x82}, nullptr},
      {"long name", Bytes(70000, 'n'), "<none>"},
  };
  // A fresh level for each case, so that an a set by one cannot be taken for the result of the
  // next.
  int32_t level = 40;
  for (const Case& c : cases) {
    TempFile vars("bad.txt", c.bytes);
    EXPECT_EQ(GetUrl(vars.url(), ("_level" + std::to_string(level)).c_str(), 0x80), 1) << c.name;
    Sprite* s = player_->FindLevel(level++);
    ASSERT_NE(s, nullptr) << c.name;
    if (c.a != nullptr) {
      EXPECT_EQ(Variable(s->scriptObject, "a"), c.a) << c.name;
    }
  }
  EXPECT_EQ(player_->firstDetachedMovie(), nullptr);
}

TEST_F(ClipLoadingTest, VariablesIntoAClipByPath) {
  StartWithClip(8);
  TempFile vars("vars.txt", Bytes{'x', '=', '4', '2'});
  // Both flags are set: the window is a clip path and the data are variables. The clip keeps its
  // timeline and just gains x.
  EXPECT_EQ(GetUrl(vars.url(), "box", 0x80 | 0x40), 1);
  DisplayObject* box = ClipAt(4);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->timeline, nullptr);
  EXPECT_EQ(Variable(box->timeline->scriptObject, "x"), "42");
}

TEST_F(ClipLoadingTest, AJpegLoadedIntoAClipReplacesItWithItsMovie) {
  StartWithClip(7);
  imgtest::JpegSpec spec;
  spec.width = 30;
  spec.height = 20;
  spec.pixels = Bytes(30 * 20 * 3, 0x40);
  TempFile jpeg("image.jpg", imgtest::WriteJpeg(spec));
  EXPECT_EQ(GetUrl(jpeg.url(), "box", 0x40), 1);
  DisplayObject* box = ClipAt(4);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->timeline, nullptr);
  // After the load the clip's timeline belongs to a movie of its own, no longer to the root that
  // placed it.
  auto* movie = static_cast<Sprite*>(box->timeline->movie);
  ASSERT_TRUE(movie->IsRootMovie());
  EXPECT_TRUE(movie->headerRead);
  // 30 by 20 pixels are 600 by 400 in twentieths of a pixel.
  EXPECT_EQ(movie->frameRect.xmax, 600);
  EXPECT_EQ(movie->frameRect.ymax, 400);
  EXPECT_EQ(movie->load.kind, kLoadJpeg);
}

TEST_F(ClipLoadingTest, APngIsNotRecognisedByAVersion7Movie) {
  StartWithClip(7);
  imgtest::PngSpec spec;
  spec.width = 4;
  spec.height = 4;
  spec.colourType = 2;
  spec.samples.assign(4 * 4 * 3, 9);
  TempFile png("image.png", imgtest::WritePng(spec));
  // The result is still 1, because the type is only judged once the data are there. A clip at
  // depth 4 remains, with a movie that never got a header.
  EXPECT_EQ(GetUrl(png.url(), "box", 0x40), 1);
  DisplayObject* box = ClipAt(4);
  ASSERT_NE(box, nullptr);
  auto* movie = static_cast<Sprite*>(box->timeline->movie);
  EXPECT_FALSE(movie->headerRead) << "nothing is shown";
  EXPECT_EQ(movie->load.kind, kLoadUndecided);
}

// MPEG-1 layer III, 128 kbit/s, 44100 Hz, stereo: 417-byte frames of 1152 samples.
Bytes Mp3Frames(int count, int junkAfter = -1) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    // 144 * 128000 / 44100 is 417.9, cut to 417 bytes. The filler is the frame's number plus one,
    // so with 40 frames it never reaches 0xFF and cannot be mistaken for the start of a header.
    Bytes frame(417, static_cast<uint8_t>(i + 1));
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    frame[3] = 0x64;
    out.insert(out.end(), frame.begin(), frame.end());
    // The junk holds a 0xFF followed by 0x00, which looks like a header for one byte only. With
    // the default of -1 no index matches and no junk is added.
    if (i == junkAfter) out.insert(out.end(), {0x12, 0xFF, 0x00});
  }
  return out;
}

TEST_F(ClipLoadingTest, AStreamingMp3BecomesAMovieOfOneBlockPerFrame) {
  TempFile root("root.vxm", Movie(8, 1, false));
  ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));
  struct Case {
    size_t chunk;
    int junkAfter;
  };
  // 40 frames are 16680 bytes, so the first case brings them in one chunk. Chunks of 1000 and 333
  // cut through frames and headers, and the last case adds junk after the frame with index 10.
  const Case cases[] = {{100000, -1}, {1000, -1}, {333, 10}};
  int32_t level = 1;
  for (const Case& c : cases) {
    Bytes mp3 = Mp3Frames(40, c.junkAfter);
    const std::string path = "/song" + std::to_string(level) + ".mp3";
    loads_.Serve(path, mp3, c.chunk, true);
    ASSERT_EQ(GetUrl(loads_.Url(path), ("_level" + std::to_string(level)).c_str(), 0x800), 1);
    ASSERT_TRUE(PumpLevelLoad(level, true)) << c.chunk;
    Sprite* s = player_->FindLevel(level++);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->load.kind, kLoadStreamMp3) << c.chunk;
    // For 16680 bytes this is 16680 + 3336 + 1 = 20017. The extra room is for the tags wrapped
    // around the sound frames.
    EXPECT_EQ(s->load.data.capacity, mp3.size() + mp3.size() / 5 + 1) << "1.2 times the total, plus one";
    // A frame must be followed by another frame header: the one before the junk is dropped.
    const int frames = c.junkAfter >= 0 ? 39 : 40;
    EXPECT_EQ(s->load.mp3Frames, frames) << c.chunk;
    EXPECT_EQ(s->framesLoaded, Movie::kAllFramesLoaded);
    // 1152 samples at 44100 per second last 26.1 milliseconds, kept as 26.
    EXPECT_EQ(s->frameInterval, 26u);
    ASSERT_TRUE(s->headerRead);
    // The frame rate in the header is only compared when the whole song came in one chunk. The two
    // bytes are the fraction and the whole part: 44100 / 1152 is 38.28, stored as 38.
    if (c.chunk > mp3.size()) {
      EXPECT_EQ(s->buffer[17], 0);
      EXPECT_EQ(s->buffer[18], 38) << "frames per second of the first chunk";
    }
    // Head, then per frame a FrameEnd and a block (the first frame has a silent block first), then End.
    MovieReader r;
    r.SetBuffer(s->buffer, s->bytesLoaded, s->firstTagPosition, 8, MovieReader::kNoEndLimit);
    std::vector<int> codes;
    // Reads the built movie back with the ordinary tag reader. A negative code ends the loop if
    // the data run out before an End tag.
    for (int code; (code = r.ReadTagHeader(s->bytesLoaded)) >= 0;) {
      codes.push_back(code);
      r.SkipToTagEnd();
      if (code == kTagEnd) break;
    }
    // One head, two tags for each frame, one silent block and one End: 83 tags for 40 frames and
    // 81 for 39.
    ASSERT_EQ(codes.size(), 1u + static_cast<size_t>(frames) * 2u + 1u + 1u);
    EXPECT_EQ(codes[0], kTagStreamSoundHead);
    EXPECT_EQ(codes[1], kTagFrameEnd);
    EXPECT_EQ(codes[2], kTagStreamSoundBlock);
    EXPECT_EQ(codes[3], kTagStreamSoundBlock);
    EXPECT_EQ(codes[4], kTagFrameEnd);
    EXPECT_EQ(codes.back(), kTagEnd);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kTagStreamSoundBlock), frames + 1);
  }
}

TEST_F(ClipLoadingTest, AScriptRequestLoadsOnTheNextFrame) {
  loads_.Serve("/vars.txt", Bytes{'k', '=', 'v'}, 1, false);
  tools::ActionAssembler a;
  // Pushes the URL and then the window, and asks for variables with the same 0x80 that the other
  // tests pass to GetUrl.
  a.Push({tools::PushItem::String(loads_.Url("/vars.txt")), tools::PushItem::String("_level3")})
      .OpenUrlFromStack(0x80)
      .End();
  tools::MovieBuilder b(8);
  b.tags().Tag(tools::EncodeFrameActions(a.Finish())).FrameEnd().FrameEnd();
  // From the variables' own server: a local-with-file movie could not reach it.
  loads_.Serve("/root.vxm", b.Build(), 4096, false);
  ASSERT_TRUE(player_->OpenRootMovie(loads_.Url("/root.vxm").c_str(), false));
  // The root comes over HTTP here, so unlike a file it is not playing when OpenRootMovie returns.
  ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] { return player_->playing; }));
  EXPECT_EQ(loads_.server().CountRequests("/vars.txt"), 0) << "the request waits for the frame";
  player_->now += 1000;
  player_->DoFrame(true);
  ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] {
    Sprite* s = player_->FindLevel(3);
    return s != nullptr && Variable(s->scriptObject, "k") == "v";
  }));
  EXPECT_EQ(loads_.server().CountRequests("/vars.txt"), 1);
  EXPECT_EQ(player_->firstDetachedMovie(), nullptr) << "the collecting sprite is gone";
}

TEST_F(ClipLoadingTest, TextLoadedForAnObjectGoesToItsOnData) {
  // obj = new Object(); obj.onData = function (t) { got = t; };
  tools::ActionAssembler a;
  // The object and the name onData wait on the stack under the function until OpWriteMember joins
  // the three. The function is given without a name, so it is left on the stack as a value.
  a.Push({tools::PushItem::String("obj"), tools::PushItem::Integer(0), tools::PushItem::String("Object")})
      .Op("OpConstructNamed")
      .Op("OpWriteVariable")
      .Push({tools::PushItem::String("obj")})
      .Op("OpReadVariable")
      .Push({tools::PushItem::String("onData")})
      .BeginFunction("", {"t"})
      .Push({tools::PushItem::String("got"), tools::PushItem::String("t")})
      .Op("OpReadVariable")
      .Op("OpWriteVariable")
      .EndFunction()
      .Op("OpWriteMember")
      .End();
  tools::MovieBuilder b(8);
  b.tags().Tag(tools::EncodeFrameActions(a.Finish())).FrameEnd();
  TempFile root("root.vxm", b.Build());
  ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));
  ScriptObject* level0 = player_->levelZero()->scriptObject;
  ScriptValue obj = ScriptValue::Undefined();
  ASSERT_NE(GetMemberByCName(*player_, level0, "obj", &obj, 0, nullptr), 0);
  ASSERT_TRUE(obj.LookThrough().IsObject());
  const std::string xml = "<?xml version=\"1.0\"?><a>b</a>";
  TempFile file("doc.xml", Bytes(xml.begin(), xml.end()));
  // Window and flags are empty, and the fifth argument names the object that gets the text. The
  // text arrives as it is, not split into variables.
  EXPECT_EQ(player_->GetUrl(file.url().c_str(), "", nullptr, 0, obj.LookThrough().Object(), 0, nullptr), 1);
  // The handler has no local variable got, so its write lands in level 0, where the test can read
  // it.
  EXPECT_EQ(Variable(level0, "got"), xml);
  EXPECT_EQ(player_->firstDetachedMovie(), nullptr) << "the collecting sprite is gone";
}

// obj = new Object(); log = "";
// obj.onHTTPStatus = function (s) { log = log + "status " + s + ";"; };
// obj.onData = function (t) { log = log + "data " + t + ";"; };
Bytes TextLoadTargetMovie(int version) {
  // Builds the root for the tests of text loads. Both handlers write to one log, so the order of
  // the entries shows the order of the calls. A failed load shows up as "data undefined".
  tools::ActionAssembler a;
  a.Push({tools::PushItem::String("log"), tools::PushItem::String("")}).Op("OpWriteVariable");
  a.Push({tools::PushItem::String("obj"), tools::PushItem::Integer(0), tools::PushItem::String("Object")})
      .Op("OpConstructNamed")
      .Op("OpWriteVariable");
  const std::pair<const char*, const char*> handlers[] = {{"onHTTPStatus", "status "}, {"onData", "data "}};
  // The handlers differ only in name and label, so one loop assembles both.
  for (const auto& [name, label] : handlers) {
    a.Push({tools::PushItem::String("obj")})
        .Op("OpReadVariable")
        .Push({tools::PushItem::String(name)})
        .BeginFunction("", {"v"})
        .Push({tools::PushItem::String("log"), tools::PushItem::String("log")})
        .Op("OpReadVariable")
        .Push({tools::PushItem::String(label)})
        .Op("OpAdd")
        .Push({tools::PushItem::String("v")})
        .Op("OpReadVariable")
        .Op("OpAdd")
        .Push({tools::PushItem::String(";")})
        .Op("OpAdd")
        .Op("OpWriteVariable")
        .EndFunction()
        .Op("OpWriteMember");
  }
  a.Op("OpStop").End();
  tools::MovieBuilder b(version);
  b.tags().Tag(tools::EncodeFrameActions(a.Finish())).FrameEnd();
  return b.Build();
}

TEST_F(ClipLoadingTest, TextLoadObjectsHearTheHttpStatusBeforeTheirData) {
  loads_.Serve("/ok.txt", Bytes{'a', '=', '1'}, 64, false);
  loads_.Serve("/gone.txt", Bytes{'n', 'o'}, 64, false, true, -1, 404);
  loads_.Serve("/cut.txt", Bytes(40, 'z'), 10, false, true, 10);
  TempFile local("local.txt", Bytes{'h', 'i'});
  struct Case {
    int version;
    uint8_t classCode;
    std::string url;
    std::string log;
  };
  // In the 404 and the cut transfer the bytes that did arrive are not handed over: onData is
  // called with undefined, and the status tells the two apart.
  const Case cases[] = {
      {8, kClassXml, loads_.Url("/ok.txt"), "status 200;data a=1;"},
      {8, kClassXmlNode, loads_.Url("/gone.txt"), "status 404;data undefined;"},
      {8, kClassXml, loads_.Url("/cut.txt"), "status 200;data undefined;"},
      {8, kClassObject, loads_.Url("/ok.txt"), "data a=1;"},  // only LoadVars and XML objects
      {7, kClassXml, loads_.Url("/ok.txt"), "data a=1;"},      // from version 8
      {8, kClassXml, local.url(), "data hi;"},                // never for file URLs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " v" + std::to_string(c.version));
    TempFile root("root.vxm", TextLoadTargetMovie(c.version));
    // Opening the root again for each case runs its script anew, which empties the log and makes a
    // new object. The pointers below must therefore be fetched after this call.
    ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));
    ScriptObject* level0 = player_->levelZero()->scriptObject;
    ScriptValue obj = ScriptValue::Undefined();
    ASSERT_NE(GetMemberByCName(*player_, level0, "obj", &obj, 0, nullptr), 0);
    ScriptObject* target = obj.LookThrough().Object();
    // The class code is set from outside on a plain object. The player goes by that code when it
    // decides about onHTTPStatus, so no real XML object is needed.
    target->setClassCode(c.classCode);
    ASSERT_EQ(player_->GetUrl(c.url.c_str(), "", nullptr, 0, target, 0x80, nullptr), 1);
    // Waiting for the data entry is enough to have the whole log, since the status comes before
    // it.
    ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] { return Variable(level0, "log").find("data") != std::string::npos; }));
    EXPECT_EQ(Variable(level0, "log"), c.log);
  }
}

// Over HTTPS: text for a data object (the status first), variables into a
// level, and a movie into a clip.
TEST_F(ClipLoadingTest, OverHttpsDataVariablesAndMoviesArrive) {
  TrustTestCertificate trust;
  LoopbackLoads secure;
  ASSERT_TRUE(secure.Start(true));
  secure.Serve("/data.txt", Bytes{'a', '=', '1'}, 2, false);
  secure.Serve("/vars.txt", Bytes{'x', '=', '4', '2', '&', 'y', '=', 'z'}, 3, false);
  secure.Serve("/m.vxm", Movie(8, 2, true), 16, false);

  TempFile root("root.vxm", TextLoadTargetMovie(8));
  ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));
  ScriptObject* level0 = player_->levelZero()->scriptObject;
  ScriptValue obj = ScriptValue::Undefined();
  ASSERT_NE(GetMemberByCName(*player_, level0, "obj", &obj, 0, nullptr), 0);
  obj.LookThrough().Object()->setClassCode(kClassXml);
  ASSERT_EQ(player_->GetUrl(secure.Url("/data.txt").c_str(), "", nullptr, 0, obj.LookThrough().Object(), 0x80, nullptr), 1);
  ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] { return Variable(level0, "log").find("data") != std::string::npos; }));
  EXPECT_EQ(Variable(level0, "log"), "status 200;data a=1;");

  // Opens another root, so level0 and obj from above must not be used after this.
  StartWithClip(8);
  ASSERT_EQ(GetUrl(secure.Url("/vars.txt"), "_level3", 0x80), 1);
  // Waits for y, the last pair in the text, so x must be there as well when the wait ends.
  ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] {
    Sprite* s = player_->FindLevel(3);
    return s != nullptr && Variable(s->scriptObject, "y") == "z";
  }));
  EXPECT_EQ(Variable(player_->FindLevel(3)->scriptObject, "x"), "42");

  ASSERT_EQ(GetUrl(secure.Url("/m.vxm"), "box", 0x40), 1);
  Sprite* movie = nullptr;
  ASSERT_TRUE(LoopbackLoads::Pump(*player_, [&] {
    DisplayObject* box = ClipAt(4);
    movie = box != nullptr && box->timeline != nullptr ? static_cast<Sprite*>(box->timeline->movie) : nullptr;
    // Before the load the clip's timeline belongs to the root movie, which also is a root and has
    // its header. Leaving out level 0 keeps the wait from ending on it.
    return movie != nullptr && movie != player_->levelZero() && movie->IsRootMovie() && movie->headerRead &&
           StreamEnded(movie->load.streamId);
  }));
  EXPECT_EQ(movie->framesLoaded, Movie::kAllFramesLoaded);
  EXPECT_EQ(movie->loadError, 0);
  EXPECT_STREQ(movie->url, secure.Url("/m.vxm").c_str());
  EXPECT_EQ(secure.server().CountRequests("/m.vxm"), 1);
}

TEST_F(ClipLoadingTest, BadDataNeverCrashes) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The four bytes after the version hold the movie's length, lowest byte first: the largest
  // possible value here, and below a 4, which is less than the header itself.
  Bytes hostileLength = {'M', 'X', 'V', 8, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  Bytes shortLength = {'M', 'X', 'V', 8, 4, 0, 0, 0, 0, 0};
  tools::MovieFileOptions damaged;
  damaged.compressed = true;
  damaged.damage = tools::ZlibDamage::kBadBlock;
  tools::MovieFileOptions truncated;
  truncated.compressed = true;
  truncated.truncateAt = 20;
  tools::MovieBuilder b(8);
  b.tags().FrameEnd();
  tools::MovieBuilder corrupt(8);
  corrupt.tags().FrameEnd().Raw({0x3F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}).Raw(Bytes(20, 0));  // an impossible tag length
  Bytes corruptTag = corrupt.Build();
  const Case cases[] = {
      {"garbage", Bytes(100, 0x5A)},        {"hostile length", hostileLength}, {"short length", shortLength},
      {"damaged zlib", b.Build(damaged)},   {"truncated", b.Build(truncated)}, {"empty", {}},
      {"corrupt tag", corruptTag},
  };
  TempFile root("root.vxm", Movie(8, 1, false));
  ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));
  int32_t nextLevel = 1;
  for (const Case& c : cases) {
    // In chunks of three bytes, each once the one before has arrived.
    const int32_t level = nextLevel++;
    // This case must stay last, because it ends with a reset of the player that takes the root
    // movie with it.
    const bool corruptTagCase = std::string(c.name) == "corrupt tag";
    const std::string path = "/bad" + std::to_string(level) + ".vxm";
    loads_.Serve(path, c.bytes, 3, true);
    EXPECT_EQ(GetUrl(loads_.Url(path), ("_level" + std::to_string(level)).c_str()), 1) << c.name;
    if (corruptTagCase) {
      // The frames before the bad tag load; the movie is marked corrupt and
      // takes nothing more, and the end of its stream quits the player.
      loads_.ResetAcknowledged();
      ASSERT_TRUE(LoopbackLoads::Pump(
          *player_, [&] { return !player_->commands.empty(); }, &loads_,
          [&] {
            Sprite* s = player_->FindLevel(level);
            // A corrupt movie takes no more bytes, so its count stops growing and the paced server
            // would wait for ever. Reporting the full size lets the stream run to its end.
            if (player_->IsMovieCorrupt()) return static_cast<int64_t>(c.bytes.size());
            return s != nullptr ? s->load.received : int64_t(0);
          }));
      EXPECT_EQ(player_->commands.back().rfind("VXCommand:quit", 0), 0u);
      EXPECT_EQ(player_->FindLevel(level), nullptr) << "the player was reset";
      continue;
    }
    const bool ended = PumpLevelLoad(level, true);
    Sprite* s = player_->FindLevel(level);
    // An empty body may end without ever making a level, so for this case the result of the pump
    // is not checked.
    if (c.bytes.empty()) {
      EXPECT_TRUE(s == nullptr || s->load.received == 0) << c.name;
      continue;
    }
    EXPECT_TRUE(ended) << c.name;
    if (s == nullptr) continue;
    // Shows the first frame, so that whatever was accepted of the bad data is also run and not
    // just stored.
    s->GotoFrame(0, false);
    // Different faults stop at different stages. It is enough that at least one of the three signs
    // of a good load is missing.
    EXPECT_FALSE(s->headerRead && s->framesLoaded == Movie::kAllFramesLoaded && s->loadError == 0) << c.name;
  }
  // A missing file fails the load; nothing is left behind.
  EXPECT_EQ(GetUrl("file:///no/such/file.vxm", "_level15", 0x80), 1);
  EXPECT_EQ(player_->FindLevel(15), nullptr);
  EXPECT_EQ(player_->firstDetachedMovie(), nullptr);
}

TEST_F(ClipLoadingTest, QualityNames) {
  struct Case {
    const char* name;
    bool accepted;
    int32_t quality;
    bool automatic;
    bool best;
  };
  // Names match without regard to case, and best is quality 2 with a flag of its own. An unknown
  // name changes nothing, so the last row expects what AUTOMEDIUM left behind and must stay after
  // it.
  const Case cases[] = {{"autohigh", true, 2, true, false}, {"Best", true, 2, false, true},
                        {"low", true, 0, false, false},     {"AUTOMEDIUM", true, 1, true, false},
                        {"ultra", false, 1, true, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(player_->SetQualityByName(c.name), c.accepted) << c.name;
    EXPECT_EQ(player_->quality, c.quality) << c.name;
    EXPECT_EQ(player_->autoQuality, c.automatic) << c.name;
    EXPECT_EQ(player_->bestQuality, c.best) << c.name;
  }
  // Setting a number also turns automatic quality off, which the AUTOMEDIUM row had left on.
  player_->SetQuality(0);
  EXPECT_EQ(player_->quality, 0);
  EXPECT_FALSE(player_->autoQuality);
}

// The view's quality flags for the renderer: from version 8 smoothing is
// off at low quality and area averaging on at best; before it, a movie of
// several frames is drawn unsmoothed unless the quality is best, and never
// averaged.
TEST_F(ClipLoadingTest, QualityFlagsOfTheRendererFollowQualityAndVersion) {
  struct Case {
    int version, frames;
    const char* quality;
    bool smoothingOff, bestQuality;
  } cases[] = {{8, 2, "LOW", true, false},  {8, 2, "HIGH", false, false}, {8, 1, "BEST", false, true},
               {8, 2, "AUTOLOW", true, false}, {7, 2, "HIGH", true, false}, {7, 2, "BEST", false, false},
               {7, 1, "HIGH", false, false}, {6, 1, "LOW", false, false}};
  for (const Case& c : cases) {
    TempFile root("quality.vxm", Movie(c.version, c.frames, false));
    ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));
    ASSERT_TRUE(player_->levelZero()->headerRead);
    // Quality stays with the player from one movie to the next, so each case has to set its own.
    ASSERT_TRUE(player_->SetQualityByName(c.quality));
    const StageView& view = player_->displayList().view;
    EXPECT_EQ(view.smoothingOff, c.smoothingOff) << c.version << " " << c.quality;
    EXPECT_EQ(view.bestQuality, c.bestQuality) << c.version << " " << c.quality;
  }
}

TEST_F(ClipLoadingTest, ZoomingInTwiceShowsAQuarterAndZoomingOutPastTheFrameUnzooms) {
  TempFile root("root.vxm", Movie(8, 1, false));
  ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));
  player_->RecalcView(0);
  // The factor is a fraction with 16 bits after the point: 0x8000 is one half and 0x20000 is two.
  // The frame of 11000 by 8000 shrinks to 5500 and then to 2750 by 2000.
  player_->ZoomByFactor(0x8000, nullptr);
  EXPECT_EQ(player_->zoomRect.Width(), 5500);
  player_->ZoomByFactor(0x8000, nullptr);
  EXPECT_EQ(player_->zoomRect.Width(), 2750);
  EXPECT_EQ(player_->zoomRect.Height(), 2000);
  player_->ZoomByFactor(0x20000, nullptr);
  EXPECT_EQ(player_->zoomRect.Width(), 5500);
  // The first doubling brings the width back to 11000 and the second asks for more than the frame,
  // which leaves no zoom at all.
  player_->ZoomByFactor(0x20000, nullptr);
  player_->ZoomByFactor(0x20000, nullptr);
  EXPECT_TRUE(player_->zoomRect.IsEmpty());
  // Zooms in again so that ShowAll has something to clear.
  player_->ZoomByFactor(0x8000, nullptr);
  player_->ShowAll();
  EXPECT_TRUE(player_->zoomRect.IsEmpty());
}

TEST_F(ClipLoadingTest, StageSizeFollowsTheWindowInNoScaleMode) {
  TempFile root("root.vxm", Movie(8, 1, false));
  ASSERT_TRUE(player_->OpenRootMovie(root.url().c_str(), false));
  EXPECT_EQ(player_->stageWidth, 550);
  EXPECT_EQ(player_->stageHeight, 400);
  player_->ShowActualSize();
  EXPECT_EQ(player_->scaleMode, 3);
  // The new window size has no effect on the stage until RecalcView reads it, so the order of
  // these two lines matters.
  player_->view = SRect{0, 500, 0, 300};
  player_->RecalcView(0);
  EXPECT_EQ(player_->stageWidth, 500);
  EXPECT_EQ(player_->stageHeight, 300);
}

}  // namespace
}  // namespace vxm::test
