// Sound objects in served movies: the sound state (volume, pan, channel mix)
// of the player, of a target clip and of nothing; library sounds attached,
// started, stopped and timed; and MP3 files (made with lame) loaded from a
// loopback server as event and streaming sounds, with onLoad, onID3 and
// onSoundComplete, their duration, position and byte counts, ID3v1 and
// ID3v2 tags, malformed tags, missing files and refused URLs. Sound plays
// through the recording device in virtual time.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "player/timeline/sound_object_link.h"
#include "player/timeline/sound_service.h"
#include "player/timeline/timeline_sound.h"
#include "tests/builtins/data/id3_tags.h"
#include "tests/builtins/language/served_movie_fixture.h"
#include "tests/media/lame_tone.h"
#include "tools/lib/media_tags.h"

namespace vxm::test {
namespace {

// A handler that runs then (statements) after logging as Handler does.
std::string HandlerThen(const std::string& name, const std::string& extra, const std::string& then) {
  // Handler's text has to close with the four characters "end\n": they are cut off so that the
  // extra statements land inside the handler's body, and the block is then closed again.
  std::string h = Handler(name, extra);
  return h.substr(0, h.size() - 4) + then + "end\n";
}

// Builds stack code for ((a + "|") + b) + "|" + c. Adding the string "|" right after the first
// value makes numbers concatenate, so 50, 50 and 100 log as 50|50|100. A single part gets no Add,
// and an empty list pushes nothing.
std::string Cat(std::initializer_list<std::string> parts) {
  std::string code;
  bool first = true;
  for (const std::string& p : parts) {
    code += first ? p : Lit("|") + "Add\n" + p + "Add\n";
    first = false;
  }
  return code;
}

// Empty pieces between separators are kept, but a separator at the very end adds none: "a;;b;"
// gives a, an empty string and b. Log text closes each entry with ";", so the result's size is the
// number of entries.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    out.push_back(text.substr(start, at - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// 16-bit mono samples of a 440 Hz sine with a peak of 8000, at a fixed rate of 22050 per second.
// memcpy stores each in the host's byte order, two bytes a sample.
Bytes Sine16(int frames) {
  Bytes b(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    auto v = int16_t(std::lround(8000 * std::sin(2 * 3.14159265358979 * 440 * i / 22050.0)));
    std::memcpy(&b[size_t(i) * 2], &v, 2);
  }
  return b;
}

// Puts served movies on virtual sound time: the recording device takes the output, and the clock
// moves only when Step moves it, so durations and positions come out as exact numbers.
class SoundNativesTest : public ServedMovieTest {
 protected:
  void SetUp() override {
    // Recording starts before the base fixture is set up and ends after it is torn down, so
    // whatever the base creates or destroys does so with the recording device in place.
    BeginSoundRecording();
    ServedMovieTest::SetUp();
  }
  void TearDown() override {
    ServedMovieTest::TearDown();
    EndSoundRecording();
  }
  // A 22 kHz tone of 22050 samples exported as "tone".
  void AddMovieTags(tools::MovieBuilder& movie) override {
    // The id 5 ties the definition to its export below. 22050 samples at 22050 a second last one
    // second, the 1000 ms that the tests expect as duration and final position.
    movie.tags().Tag(tools::EncodeSound(tools::SoundDef{5, 0x3A, 22050, 0, Sine16(22050)}));
    movie.tags().Tag(tools::EncodeExports({{5, "tone"}}));
  }
  // Frames run on virtual sound time: 50 ms of sound each.
  void Step() override {
    // Time moves before the frame runs, so the frame already sees the sound 50 ms further on; the
    // hook then sees the state the frame left behind.
    AdvanceSoundTime(50);
    player_->DoFrame(false);
    if (afterStep_) afterStep_();
  }
  // Rounds up to whole frames: 120 ms takes three steps, which is 150 ms.
  void StepFor(uint32_t ms) {
    for (uint32_t done = 0; done < ms; done += 50) Step();
  }
  // Empty unless a test sets it. It has to be set before Play, since the frames that matter run
  // inside that call.
  std::function<void()> afterStep_;
};

TEST_F(SoundNativesTest, PanVolumeAndTransformOfTheGlobalState) {
  // Covers both pan directions, a fractional volume above 100, a transform object holding only lr,
  // and getVolume called on an object that is not a Sound.
  const std::string code =
      Set("s", New("Sound")) + Do(Call(Get("s"), "setPan", {Raw("50")})) + Set("t", Call(Get("s"), "getTransform")) +
      Log(Cat({Call(Get("s"), "getPan"), Get("t.ll"), Get("t.rr")})) + Do(Call(Get("s"), "setPan", {Raw("-30")})) +
      Set("t", Call(Get("s"), "getTransform")) + Log(Cat({Call(Get("s"), "getPan"), Get("t.ll"), Get("t.rr")})) +
      Do(Call(Get("s"), "setPan", {Raw("0")})) + Set("t", Call(Get("s"), "getTransform")) +
      Log(Cat({Call(Get("s"), "getPan"), Get("t.ll"), Get("t.lr"), Get("t.rr"), Get("t.rl")})) +
      Do(Call(Get("s"), "setVolume", {Raw("150.9")})) + Log(Call(Get("s"), "getVolume")) +
      Set("o", New("Object")) + SetMember(Get("o"), "lr", Raw("20")) + Do(Call(Get("s"), "setTransform", {Get("o")})) +
      Set("t", Call(Get("s"), "getTransform")) + Log(Cat({Get("t.ll"), Get("t.lr"), Get("t.rr"), Get("t.rl")})) +
      Set("x", New("Object")) + SetMember(Get("x"), "v", Get("Sound.prototype.getVolume")) +
      Log(Call(Get("x"), "v"));
  // A positive pan lowers ll (50 gives 100 - 50 = 50) and a negative one lowers rr (-30 gives 100
  // - 30 = 70). The volume 150.9 is truncated to 150 and not capped at 100. setTransform changes
  // just the member present, so lr becomes 20 while ll and rr stay 100.
  EXPECT_EQ(Play(code, 6), "50|50|100;-30|100|70;0|100|0|100|0;150;100|20|100|0;undefined;");
  // Two Sound objects without a target share the player's state, which the mixer applies.
  EXPECT_EQ(player_->globalSoundTransform.volume, 150);
  EXPECT_EQ(player_->globalSoundTransform.lr, 20);
}

TEST_F(SoundNativesTest, ATargetClipHasAStateOfItsOwnAndAMissingOneNone) {
  const std::string code = Set("root", New("Sound", {Lit("_level0")})) +
                           Do(Call(Get("root"), "setVolume", {Raw("40")})) + Set("g", New("Sound")) +
                           Log(Cat({Call(Get("root"), "getVolume"), Call(Get("g"), "getVolume")})) +
                           Set("lost", New("Sound", {Lit("_level0.nothing")})) +
                           Do(Call(Get("lost"), "setVolume", {Raw("7")})) + Log(Call(Get("lost"), "getVolume")) +
                           Log(Call(Get("lost"), "getTransform"));
  // The 40 set through _level0 does not show in the untargeted object, which still reads 100. With
  // a target that does not resolve, setVolume has no effect and the getters return undefined.
  EXPECT_EQ(Play(code, 3), "40|100;undefined;undefined;");
  EXPECT_EQ(player_->levelZero()->GetSoundState()->transform.volume, 40);
  // Still the default, so neither the 40 nor the 7 leaked into the player's state.
  EXPECT_EQ(player_->globalSoundTransform.volume, 100);
}

TEST_F(SoundNativesTest, AnAttachedSoundHasItsDurationPlaysAndCompletes) {
  const std::string code =
      Set("s", New("Sound")) + Log(Call(Get("s"), "getDuration")) + Do(Call(Get("s"), "attachSound", {Lit("none")})) +
      Log(Call(Get("s"), "getDuration")) + Do(Call(Get("s"), "attachSound", {Lit("tone")})) +
      Log(Cat({Call(Get("s"), "getDuration"), Get("s.duration"), Get("s.position")})) +
      SetMember(Get("s"), "duration", Raw("5")) + Log(Get("s.duration")) +
      SetMember(Get("s"), "onSoundComplete", Handler("done", Get("s.position"))) + Do(Call(Get("s"), "start"));
  // An unknown export name leaves the duration undefined, and assigning to s.duration does not
  // change it. When onSoundComplete runs, the position still stands at the full 1000 ms. The
  // middle field is undefined here, where onLoad and onID3 log true or false.
  EXPECT_EQ(Play(code, 5), "undefined;undefined;1000|1000|0;1000;done:undefined:1000;");
}

TEST_F(SoundNativesTest, StartFromAnOffsetAndStopByName) {
  // s starts first and is stopped by name; t starts half way in and is the
  // only one to complete.
  const std::string code =
      Set("s", New("Sound")) + Do(Call(Get("s"), "attachSound", {Lit("tone")})) +
      SetMember(Get("s"), "onSoundComplete", Handler("s")) + Do(Call(Get("s"), "start")) +
      Do(Call(Get("s"), "stop", {Lit("TONE")})) + Set("t", New("Sound")) +
      Do(Call(Get("t"), "attachSound", {Lit("tone")})) +
      SetMember(Get("t"), "onSoundComplete", Handler("t", Get("t.position"))) +
      Do(Call(Get("t"), "start", {Raw("0.5")})) + Log(Get("t.position"));
  // The offset is in seconds, so 0.5 reads back as position 500 at once, before any frame has run.
  // Stopping "TONE" ends a sound attached as "tone": the name is matched without regard to case.
  EXPECT_EQ(Play(code, 2), "500;t:undefined:1000;");
  // Had s kept playing, its one second would end within this time and log another entry.
  StepFor(1500);
  EXPECT_EQ(LogText(), "500;t:undefined:1000;");
}

TEST_F(SoundNativesTest, ASoundObjectNothingRefersToLivesWhileItsSoundPlays) {
  // The collector runs a whole cycle after every frame.
  afterStep_ = [this] { player_->collector()->Collect(); };
  // Starting at 0.6 leaves 400 ms, about eight frames with a collection after each. Because x is
  // overwritten, the playing sound alone has to keep the object and its handler alive until the
  // end.
  const std::string code = Set("x", New("Sound")) + Do(Call(Get("x"), "attachSound", {Lit("tone")})) +
                           SetMember(Get("x"), "onSoundComplete", Handler("done")) +
                           Do(Call(Get("x"), "start", {Raw("0.6")})) + Set("x", Raw("undefined"));
  EXPECT_EQ(Play(code, 1), "done:undefined;");
  // Once it has heard of the end it is let go like any other object.
  StepFor(100);
  // Asserted rather than expected, because At(0) below needs an entry. The link is still listed,
  // but it no longer holds the object.
  ASSERT_EQ(player_->soundLinks.count(), 1);
  EXPECT_FALSE(player_->soundLinks.At(0)->held());
}

// A library MP3 sound whose data ends with an ID3v1 trailer.
class LibraryMp3Test : public SoundNativesTest {
 protected:
  // Replaces the base's tags without calling them, so this movie has "song" but no "tone".
  void AddMovieTags(tools::MovieBuilder& movie) override {
    Bytes data = EncodeTone(4410, 44100);
    // The trailer has to be the last 128 bytes of the sound data, which is where ID3v1 is looked
    // for.
    const Bytes trailer = Id3v1Trailer("Library song", "Us", "", "2020", "", 4, 0);
    data.insert(data.end(), trailer.begin(), trailer.end());
    movie.tags().Tag(tools::EncodeSound(tools::SoundDef{9, 0x2E, 4410, 0, data}));
    movie.tags().Tag(tools::EncodeExports({{9, "song"}}));
  }
};

TEST_F(LibraryMp3Test, AttachingAnMp3WithATrailerReportsItsTagsOnce) {
  const std::string code =
      Set("s", New("Sound")) + Log(Get("s.id3")) +
      SetMember(Get("s"), "onID3", Handler("id3", Cat({Get("s.id3.songname"), Get("s.id3.track"),
                                                       Get("s.id3.year"), Get("s.id3.TIT2")}))) +
      Do(Call(Get("s"), "attachSound", {Lit("song")})) + Do(Call(Get("s"), "attachSound", {Lit("song")})) +
      Set("t", New("Sound")) + Do(Call(Get("t"), "attachSound", {Lit("song")})) + Log(Get("t.id3.artist"));
  // The check runs when the prototype first gets its accessors: once.
  EXPECT_EQ(Play(code, 3), "undefined;id3:true:Library song|4|2020|undefined;Us;");
}

// Serves an MP3 with tags at both ends. The tag and the trailer disagree on title, artist and
// track, while album and genre are in the trailer alone, so a logged value shows which one it came
// from.
class SoundLoadingTest : public SoundNativesTest {
 protected:
  void SetUp() override {
    SoundNativesTest::SetUp();
    mp3_ = EncodeTone(22050, 44100);  // half a second
    // A fatal failure in SetUp keeps the test body from running, so a missing encoder shows up
    // here and not as wrong durations later.
    ASSERT_GT(mp3_.size(), 1000u) << "lame did not make an MP3";
    // The body is encoding 0, "eng", the description "d", a zero and the value. Appending '\0' as
    // a character keeps it; inside a plain literal it would end the string.
    Id3Frame comment{"COMM", Joined({TextBody(0, Text("eng")), Text(std::string("d") + '\0' + "Nice")})};
    tag_ = Id3v2Tag(3, {{"TIT2", TextBody(1, Utf16(u"Title", false, true))},
                        {"TPE1", TextBody(0, Text("Artist"))},
                        {"TRCK", TextBody(0, Text("3"))},
                        comment,
                        {"TXXX", Joined({TextBody(0, Text("k")), Text(std::string(1, '\0') + "v")})}},
                    0, {}, 64);
    trailer_ = Id3v1Trailer("Old title", "Old artist", "Album1", "1999", "c", 7, 13);
    ServeFile("/tagged.mp3", Joined({tag_, mp3_, trailer_}));
    ServeFile("/plain.mp3", mp3_);
  }
  void ServeFile(const std::string& path, const Bytes& file) {
    // The route keeps its own copy of the bytes, so it does not depend on the caller's buffer.
    server().Route(path, [file](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(200, std::string(file.begin(), file.end()), "Content-Type: audio/mpeg\r\n"));
    });
  }
  // log entries of onID3, onLoad (with duration and byte counts) and onSoundComplete.
  std::string LoadScript(const std::string& path, bool streaming) {
    // Title and comment are read both by plain name and by frame id. COMM is indexed, so COMM.0 is
    // its first value.
    const std::string id3 = Cat({Get("s.id3.songname"), Get("s.id3.TIT2"), Get("s.id3.artist"),
                                 Get("s.id3.album"), Get("s.id3.track"), Get("s.id3.comment"),
                                 Get("s.id3.COMM.0"), Get("s.id3.TXXX"), Get("s.id3.genre")});
    const std::string loaded = Cat({Get("s.duration"), Call(Get("s"), "getBytesLoaded"),
                                    Call(Get("s"), "getBytesTotal")});
    std::string code = Set("s", New("Sound")) + SetMember(Get("s"), "onID3", Handler("id3", id3)) +
                       SetMember(Get("s"), "onSoundComplete", Handler("done", Get("s.position")));
    // An event sound is silent until started, so its onLoad calls start; a streaming one starts by
    // itself.
    code += SetMember(Get("s"), "onLoad",
                      streaming ? Handler("load", loaded)
                                : HandlerThen("load", loaded, Do(Call(Get("s"), "start"))));
    // The stack takes the arguments first, then the object, then the method name. Drop discards
    // the call's result.
    std::string args = streaming ? Args({Lit(path), Raw("true")}) : Args({Lit(path)});
    return code + args + Get("s") + "Push \"loadSound\"\nCallMember\nDrop\n";
  }
  // The duration of the tone: its MPEG frames' samples in ms.
  double ToneMs(int dropped = 0) const {
    int frames = 0;
    for (size_t at = 0; at + 4 <= mp3_.size();) {
      const uint8_t* h = &mp3_[at];
      if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) break;
      static const int kRates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
      // The header's bitrate index runs from 1 to 14, hence the minus one.
      const int kbps = kRates[(h[2] >> 4) - 1];
      // A frame at 128 kbps takes 144 * 128000 / 44100 = 417 bytes, and one more when its padding
      // bit is set.
      at += size_t(144 * kbps * 1000 / 44100 + ((h[2] >> 1) & 1));
      ++frames;
    }
    // Each frame holds 1152 samples: 20 frames are 23040 samples, or 522.4 ms, rounded to 522.
    return std::floor((frames - dropped) * 1152 * 1000.0 / 44100 + 0.5);
  }
  Bytes mp3_, tag_, trailer_;
};

TEST_F(SoundLoadingTest, AnEventSoundLoadsWithItsTagsAndPlaysWhenStarted) {
  const std::string log = Play(LoadScript("$/tagged.mp3", false), 3);
  const auto entries = Split(log, ';');
  ASSERT_EQ(entries.size(), 3u) << log;
  // ID3v2 frames win over the trailer's fields; the trailer keeps the others.
  EXPECT_EQ(entries[0], "id3:true:Title|Title|Artist|Album1|3|Nice|Nice|v|13");
  // The byte counts cover the whole file, tags included, while the duration covers the audio
  // alone.
  const size_t total = tag_.size() + mp3_.size() + trailer_.size();
  const std::string ms = std::to_string(int(ToneMs()));
  EXPECT_EQ(entries[1], "load:true:" + ms + "|" + std::to_string(total) + "|" + std::to_string(total));
  EXPECT_EQ(entries[2], "done:undefined:" + ms);
}

TEST_F(SoundLoadingTest, AStreamingSoundPlaysBeforeItsFileHasArrived) {
  // The file comes in two parts; the second only once the sound has been
  // heard (or after 10 s, which fails the test).
  const Bytes file = Joined({tag_, mp3_, trailer_});
  const size_t first = tag_.size() + mp3_.size() / 2;
  // Shared by the test's thread and the server's handler, and owned by both so that neither can
  // outlive it.
  auto heard = std::make_shared<std::atomic<bool>>(false);
  server().Route("/slow.mp3", [file, first, heard](const TestHttpRequest&, TestHttpConnection& c) {
    // Content-Length announces the whole file although only the tag and half the audio follow for
    // now.
    c.Send("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " + std::to_string(file.size()) +
           "\r\n\r\n" + std::string(file.begin(), file.begin() + long(first)));
    // Stopping() lets the server shut down without waiting out the full 10 s.
    for (int waited = 0; waited < 10000 && !*heard && !c.Stopping(); waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    c.Send(std::string(file.begin() + long(first), file.end()));
  });
  bool heardBeforeTheEnd = false;
  afterStep_ = [&] {
    for (Sprite* s = player_->firstDetachedMovie(); s != nullptr; s = s->nextLevel) {
      if (s->soundLink == nullptr || s->soundLink->SoundPosition() == 0 || *heard) continue;
      // Read before the flag is set: setting it releases the second part, after which the count
      // could already be complete.
      heardBeforeTheEnd = s->load.received < int64_t(file.size());
      *heard = true;
    }
  };
  // Four entries rather than an event sound's three, because onID3 runs once for each tag.
  const std::string log = Play(LoadScript("$/slow.mp3", true), 4);
  EXPECT_TRUE(heardBeforeTheEnd);
  const auto entries = Split(log, ';');
  ASSERT_EQ(entries.size(), 4u) << log;
  // The ID3v2 tag with the first bytes; the trailer once the end came.
  EXPECT_EQ(entries[0], "id3:true:Title|Title|Artist|undefined|3|Nice|Nice|v|undefined");
  EXPECT_EQ(entries[1], "id3:true:Title|Title|Artist|Album1|3|Nice|Nice|v|13");
  // The stream keeps only frames that another frame follows: the last one,
  // followed by the trailer, is not played.
  const std::string ms = std::to_string(int(ToneMs(1)));
  EXPECT_EQ(entries[2], "load:true:" + ms + "|" + std::to_string(file.size()) + "|" + std::to_string(file.size()));
  EXPECT_EQ(entries[3], "done:undefined:" + ms);
}

TEST_F(SoundLoadingTest, MissingAndRefusedFilesFailTheLoad) {
  const std::string code = Set("s", New("Sound")) + SetMember(Get("s"), "onLoad", Handler("load")) +
                           Do(Call(Get("s"), "loadSound", {Lit("file:///etc/hostname")})) + Log(Lit("after")) +
                           Do(Call(Get("s"), "loadSound", {Lit("xsfunction:f")})) + Log(Lit("after")) +
                           Do(Call(Get("s"), "loadSound", {Lit("$/missing.mp3")}));
  // For the two refused URLs load:false comes before "after", so onLoad runs inside loadSound
  // itself.
  EXPECT_EQ(Play(code, 5), "load:false;after;load:false;after;load:false;");
}

TEST_F(SoundLoadingTest, MalformedTagsNeverStopTheSound) {
  Bytes claimsMore = Id3v2Tag(3, {{"TIT2", TextBody(0, Text("Cut"))}});
  // 0x7F keeps the top bit of the size byte clear; with that bit set the header would be refused
  // outright instead of read as a huge size.
  claimsMore[6] = 0x7F;  // the tag claims about 256 MB
  // The frame claims 5000 bytes but the tag's own size is right, so only the frame is lost and the
  // trailer supplies the title.
  Bytes frameTooLong = Id3v2Tag(4, {{"TIT2", TextBody(0, Text("Long")), 0, {}, 5000}});
  Bytes badExtended = Id3v2Tag(3, {{"TIT2", TextBody(0, Text("x"))}}, 0x40, {0x7F, 0xFF, 0xFF, 0xFF});
  // The four extra bytes declare an inflated size of 4096, but the 30 bytes after them are not
  // zlib data. The walk ends there and keeps the TPE1 frame before it.
  Id3Frame packed{"TIT2", Bytes(30, 0x33), 0x0080, {0, 0, 0x10, 0}};
  Bytes badCompressed = Id3v2Tag(3, {{"TPE1", TextBody(0, Text("A"))}, packed});
  const Bytes trailer = Id3v1Trailer("V1", "", "", "", "", -1, 1);
  struct Case {
    const char* path;
    Bytes file;
    bool streaming;
    const char* id3;  // songname|artist of the first onID3
  };
  // An empty artist in a trailer logs as an empty string, while a field that no tag supplied logs
  // as undefined. An empty id3 means that no onID3 is expected.
  const Case cases[] = {
      {"/frame-too-long.mp3", Joined({frameTooLong, mp3_, trailer}), false, "V1|"},
      {"/claims-more.mp3", Joined({claimsMore, mp3_}), false, "Cut|undefined"},
      {"/claims-more-stream.mp3", Joined({claimsMore, mp3_}), true, "Cut|undefined"},
      {"/bad-extended.mp3", Joined({badExtended, mp3_, trailer}), false, "V1|"},
      {"/bad-compressed.mp3", Joined({badCompressed, mp3_}), false, "undefined|A"},
      {"/only-a-header.mp3", Bytes(claimsMore.begin(), claimsMore.begin() + 10), false, ""},
  };
  for (const Case& c : cases) {
    // Each file in a player of its own.
    delete player_;
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    ServeFile(c.path, c.file);
    const std::string code =
        Set("s", New("Sound")) +
        SetMember(Get("s"), "onID3", Handler("id3", Cat({Get("s.id3.songname"), Get("s.id3.artist")}))) +
        SetMember(Get("s"), "onLoad", Handler("load")) + Args(c.streaming ? std::initializer_list<std::string>{
                                                                                Lit(std::string("$") + c.path),
                                                                                Raw("true")}
                                                                          : std::initializer_list<std::string>{
                                                                                Lit(std::string("$") + c.path)}) +
        Get("s") + "Push \"loadSound\"\nCallMember\nDrop\n";
    const bool tagged = c.id3[0] != 0;
    const std::string log = Play(code, tagged ? 2 : 1);
    if (tagged) {
      EXPECT_EQ(Split(log, ';')[0], std::string("id3:true:") + c.id3) << c.path << ": " << log;
    }
    // Either result of the load will do; what counts is that onLoad ran at all.
    EXPECT_NE(log.find("load:"), std::string::npos) << c.path << ": " << log;
  }
}

}  // namespace
}  // namespace vxm::test
