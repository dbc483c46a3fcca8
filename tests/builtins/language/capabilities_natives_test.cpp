// System.capabilities after start-up: the library's defaults replaced by the
// player's record, its query string as serverString, the administrator
// flags and the machine's values for the level-0 movie's version.
#include <gtest/gtest.h>

#include <string>

#include "builtins/language/native_dispatchers.h"
#include "library_fixture.h"
#include "native_call_helper.h"
#include "player/capabilities.h"

namespace vxm::test {
namespace {

// A player with fixed machine values stands in for the platform, so the properties and the query
// string can be compared with exact text. Its language depends on the movie version it is asked
// for, which shows whether the level-0 movie's version reached it. The fixture installs this
// player and its settings, and each test picks a movie version before it looks at the global
// object. The last test calls the query native directly on an object of its own.
class MachinePlayer : public Player {
 public:
  explicit MachinePlayer(PlayerGlobals* g) : Player(g) {}
  void GetPlatformCapabilities(int movieVersion, PlatformCapabilities* out) override {
    out->screenWidth = 1280;
    out->screenHeight = 1024;
    out->os = "Windows XP";
    out->language = movieVersion >= 7 ? "ja" : "en";
    out->hasIme = true;
  }
};

class CapabilitiesNativeTest : public LibraryTest {
 protected:
  void SetUp() override {
    player_ = new MachinePlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    // A value other than 1 shows that the setting becomes a boolean: 5 has to read as true in the
    // property and as t in the query string.
    globals_.settings.localFileReadDisable = 5;
  }
  // A property of System.capabilities as text ("<none>" when missing).
  std::string Capability(const char* name) {
    PropEntry* e = Own(At("System.capabilities"), name);
    if (e == nullptr) return "<none>";
    // The text is allocated for the caller, so it is copied into the string before it is freed.
    char* text = ValueToCString(p(), e->value);
    std::string s = text != nullptr ? text : "<null>";
    MemFree(text);
    return s;
  }
};

TEST_F(CapabilitiesNativeTest, TheLibraryDefaultsGiveWayToThePlayersRecord) {
  UseMovieVersion(8);
  ASSERT_NE(At("System.capabilities"), nullptr);
  // Numbers appear in their script text form, so a ratio of 1 is "1" here but "1.0" in the query
  // string. The Query row expects the property to be gone once start-up is over.
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"version", "WIN 8,0,42,0"},  {"playerType", "StandAlone"},     {"hasAccessibility", "false"},
      {"isDebugger", "false"},      {"hasPrinting", "true"},          {"hasScreenBroadcast", "false"},
      {"hasStreamingVideo", "true"}, {"localFileReadDisable", "true"}, {"avHardwareDisable", "false"},
      {"windowlessDisable", "false"}, {"manufacturer", "Corvanta Windows"}, {"screenResolutionX", "1280"},
      {"screenResolutionY", "1024"}, {"screenDPI", "72"},             {"screenColor", "color"},
      {"pixelAspectRatio", "1"},    {"os", "Windows XP"},             {"language", "ja"},
      {"hasIME", "true"},           {"Query", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Capability(c.name), c.value) << c.name;
  // serverString is the player's query string, built with the global object.
  const std::string server = Capability("serverString");
  EXPECT_EQ(server, p().capabilitiesText());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. Spaces and commas in values are percent-encoded, as in the version.
  EXPECT_EQ(server.rfind("A=t&SA=t&SV=t&EV=t&MP3=t&AE=t&VE=t&ACC=f&PR=t&SP=t&SB=f&DEB=f&V=WIN%208%2C0%2C42%2C0&M=", 0),
            0u)
      << server;
  EXPECT_NE(server.find("&R=1280x1024&DP=72&COL=color&AR=1.0&OS=Windows%20XP&L=ja&IME=t&PT=StandAlone&AVD=f&LFD=t&WD=f"),
            std::string::npos)
      << server;
}

TEST_F(CapabilitiesNativeTest, TheLanguageFollowsTheLevelZeroMoviesVersion) {
  UseMovieVersion(6);
  EXPECT_EQ(Capability("language"), "en");
  // The surrounding ampersands make sure that the whole field is matched.
  EXPECT_NE(Capability("serverString").find("&L=en&"), std::string::npos);
}

TEST_F(CapabilitiesNativeTest, QueryNeedsAnObjectAndIndexZero) {
  UseMovieVersion(8);
  Global();
  ScriptObject* target = NewScriptObject(p(), 8);
  ASSERT_NE(target, nullptr);
  ScriptValue self = ScriptValue::Undefined();
  self.SetObject(p(), target);
  // The index 1 call comes first, while the target is still empty. After the index 0 call it could
  // no longer be shown to do nothing.
  CallNative(p(), &CapabilitiesQueryNative, 1, {}, self);
  EXPECT_EQ(Own(target, "serverString"), nullptr) << "only index 0 does anything";
  // Without a this object there is nowhere to write, and the call just returns undefined.
  NativeResult undefinedThis = CallNative(p(), &CapabilitiesQueryNative, 0, {});
  EXPECT_TRUE(undefinedThis.result.IsUndefined());
  NativeResult done = CallNative(p(), &CapabilitiesQueryNative, 0, {}, self);
  EXPECT_TRUE(done.result.IsUndefined());
  ASSERT_NE(Own(target, "serverString"), nullptr);
  ASSERT_NE(Own(target, "hasIME"), nullptr);
  EXPECT_TRUE(Own(target, "hasIME")->value.BoolValue());
  ASSERT_NE(Own(target, "localFileReadDisable"), nullptr);
  EXPECT_TRUE(Own(target, "localFileReadDisable")->value.BoolValue());
}

}  // namespace
}  // namespace vxm::test
