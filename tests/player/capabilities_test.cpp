// The capabilities query string: the platform part with its escaping, the
// version text's escaping and its limit, the administrator flags, and the
// player's string built from its host's platform values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/string_buffer.h"
#include "player/capabilities.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/movie/sprite.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

// The machine of the worked example: a 1024 x 768 screen, Windows XP, an
// English interface and no input method.
PlatformCapabilities ExampleMachine() {
  PlatformCapabilities p;
  p.screenWidth = 1024;
  p.screenHeight = 768;
  p.os = "Windows XP";
  p.language = "en";
  p.hasIme = false;
  return p;
}

const char* const kExamplePlatformPart =
    "&M=Corvanta%20Windows&R=1024x768&DP=72&COL=color&AR=1.0&OS=Windows%20XP&L=en&IME=f";

// A buffer may have no data pointer at all, which counts as empty text here.
std::string Text(const StringBuffer& b) { return b.Data() != nullptr ? b.Data() : ""; }

TEST(CapabilitiesQuery, ThePlatformPartOfTheExampleMachine) {
  StringBuffer out("");
  FormatPlatformCapabilities(&out, ExampleMachine());
  EXPECT_EQ(Text(out), kExamplePlatformPart);

  // Changes all five machine values at once; the other fields in the expected text stay as they
  // were, so they do not depend on the machine.
  PlatformCapabilities other = ExampleMachine();
  other.screenWidth = 1920;
  other.screenHeight = 1080;
  other.os = "Windows";
  other.language = "zh-TW";
  other.hasIme = true;
  StringBuffer second("");
  FormatPlatformCapabilities(&second, other);
  EXPECT_EQ(Text(second), "&M=Corvanta%20Windows&R=1920x1080&DP=72&COL=color&AR=1.0&OS=Windows&L=zh-TW&IME=t");
}

// Record and settings are left at their defaults, so this pins the default of each flag along with
// the order of the parts: flags, version, platform, player type, administrator flags.
TEST(CapabilitiesQuery, TheWholeStringOfTheExampleMachine) {
  CapabilitiesRecord record;
  AdminSettings settings;
  StringBuffer out("");
  BuildCapabilitiesQuery(&record, &settings, ExampleMachine(), &out);
  EXPECT_EQ(Text(out), std::string("A=t&SA=t&SV=t&EV=t&MP3=t&AE=t&VE=t&ACC=f&PR=t&SP=t&SB=f&DEB=f"
                                   "&V=WIN%208%2C0%2C42%2C0") +
                           kExamplePlatformPart + "&PT=StandAlone&AVD=f&LFD=f&WD=f");
}

// Any value other than zero turns a flag on, including 7 and -1. The record, however, keeps 1 and
// not the original number: a setting of 7 is stored as 1.
TEST(CapabilitiesQuery, AdministratorFlagsComeFromTheSettings) {
  struct Case {
    int32_t avHardware, localFileRead, windowless;
    const char* tail;
  } cases[] = {
      {0, 0, 0, "&AVD=f&LFD=f&WD=f"}, {1, 0, 0, "&AVD=t&LFD=f&WD=f"}, {0, 7, 0, "&AVD=f&LFD=t&WD=f"},
      {0, 0, -1, "&AVD=f&LFD=f&WD=t"}, {2, 3, 4, "&AVD=t&LFD=t&WD=t"},
  };
  for (const Case& c : cases) {
    AdminSettings settings;
    settings.avHardwareDisable = c.avHardware;
    settings.localFileReadDisable = c.localFileRead;
    settings.windowlessDisable = c.windowless;
    CapabilitiesRecord record;
    StringBuffer out("");
    BuildCapabilitiesQuery(&record, &settings, ExampleMachine(), &out);
    const std::string text = Text(out);
    // Guards the subtraction below, which would wrap around if the text were shorter than the
    // tail.
    ASSERT_GE(text.size(), std::strlen(c.tail));
    EXPECT_EQ(text.substr(text.size() - std::strlen(c.tail)), c.tail) << c.avHardware << c.localFileRead;
    EXPECT_EQ(record.localFileReadDisable, c.localFileRead != 0 ? 1 : 0);
  }
  // Without any settings store the flags read as off.
  CapabilitiesRecord record;
  // Set beforehand to show that a null settings pointer clears the flag rather than leaving the
  // old value in place.
  record.avHardwareDisable = 1;
  StringBuffer out("");
  BuildCapabilitiesQuery(&record, nullptr, ExampleMachine(), &out);
  EXPECT_NE(Text(out).find("&AVD=f&LFD=f&WD=f"), std::string::npos);
}

// The limit is 23 bytes of escaped text, and an escape is never split. With 21 letters before the
// comma, %2C would make 24, so the text stops there and the X, which would still fit, is not
// written either. With 20 letters the escape ends exactly at 23 and the X is dropped.
TEST(CapabilitiesQuery, TheVersionTextIsEscapedWithinItsLimit) {
  struct Case {
    const char* version;
    const char* escaped;
  } cases[] = {
      {"WIN 8,0,42,0", "WIN%208%2C0%2C42%2C0"},
      {"", ""},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVW"},  // 23 bytes
      {"ABCDEFGHIJKLMNOPQRSTU,X", "ABCDEFGHIJKLMNOPQRSTU"},       // the escape would pass 23
      {"ABCDEFGHIJKLMNOPQRST,X", "ABCDEFGHIJKLMNOPQRST%2C"},      // exactly 23
  };
  for (const Case& c : cases) {
    StringBuffer out("");
    AppendEscapedVersion(&out, c.version);
    EXPECT_EQ(Text(out), c.escaped) << c.version;
  }
}

// A host that answers with fixed machine values and remembers the version
// it was asked for.
class FixedMachinePlayer : public Player {
 public:
  explicit FixedMachinePlayer(PlayerGlobals* g) : Player(g) {}
  void GetPlatformCapabilities(int movieVersion, PlatformCapabilities* out) override {
    *out = ExampleMachine();
    // The language depends on the version, so the finished text also shows which version was
    // passed in.
    out->language = movieVersion >= 7 ? "ja" : "en";
    askedVersion = movieVersion;
  }
  // The start value is no movie version, so a player that never asked would fail the comparison.
  int askedVersion = -1;
};

TEST(CapabilitiesQuery, ThePlayerAsksItsHostForTheLevelZeroMoviesVersion) {
  for (int version : {6, 7}) {
    // Each version gets its own globals and player. The globals are declared first and so outlive
    // the player that points to them.
    PlayerGlobals globals;
    FixedMachinePlayer player(&globals);
    ASSERT_TRUE(player.Init());
    globals.settings.localFileReadDisable = 1;
    // The text stays empty until BuildCapabilities is called; Init does not fill it.
    EXPECT_STREQ(player.capabilitiesText(), "");
    tools::MovieBuilder movie(version);
    movie.tags().FrameEnd();
    tools::Bytes bytes = movie.Build();
    // The movie has to be in place before the text is built, as its version is what the host gets
    // asked with.
    ASSERT_TRUE(player.PlayRootMovieBytes(bytes.data(), bytes.size()));
    player.BuildCapabilities();
    EXPECT_EQ(player.askedVersion, version);
    const std::string text = player.capabilitiesText();
    EXPECT_NE(text.find("&V=WIN%208%2C0%2C42%2C0&M=Corvanta%20Windows&R=1024x768&"), std::string::npos) << text;
    // The "&" on both sides makes the whole field match and not just the start of a longer value.
    EXPECT_NE(text.find(version >= 7 ? "&L=ja&" : "&L=en&"), std::string::npos) << text;
    EXPECT_NE(text.find("&LFD=t&"), std::string::npos) << text;
  }
}

// The plain Player supplies no machine values: the screen reads 0x0 and system and language are
// empty, but their keys still appear in the text.
TEST(CapabilitiesQuery, ThePlayerWithoutAHostReportsTheConstantsAndNoMachine) {
  PlayerGlobals globals;
  Player player(&globals);
  ASSERT_TRUE(player.Init());
  player.BuildCapabilities();
  EXPECT_NE(std::string(player.capabilitiesText()).find("&M=Corvanta%20Windows&R=0x0&DP=72&COL=color&AR=1.0&OS=&L=&IME=f"),
            std::string::npos);
}

}  // namespace
}  // namespace vxm::test
