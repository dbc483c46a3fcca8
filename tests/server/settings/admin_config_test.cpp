// The administrator file: each key with its parsing, storage and default,
// the line syntax, and the product download sections.
#include <gtest/gtest.h>

#include <string>

#include "core/memory/garbage_collector.h"
#include "core/memory/page_heap.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "server/settings/admin_config.h"
#include "tests/tools/script_movie.h"
#include "tests/server/temp_user_folders.h"

namespace vxm {
namespace {

// The tests hand text straight to AdminConfig::Apply and look at the fields it sets; the last one
// goes through a real file.
class AdminConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { globals_.Acquire(); }
  void TearDown() override {
    globals_.Release();
    // The collector's switch belongs to the process and not to globals_. A test that turned it
    // off, as the DisableIncrementalGC rows do, would otherwise pass that on to the tests after
    // it.
    SetIncrementalCollection(true);
  }
  // The returned reference is to the live settings, so a later Apply shows through it. Nothing is
  // reset here; a test that needs a clean start calls Reset itself.
  AdminSettings& Apply(const std::string& text) {
    AdminConfig::Apply(text.data(), text.size(), &globals_);
    return globals_.settings;
  }
  PlayerGlobals globals_;
};

TEST_F(AdminConfigTest, DefaultsBeforeAnyFile) {
  const AdminSettings& s = globals_.settings;
  // The unset interval is -1, which keeps it apart from the 0 that a value without a number gives.
  EXPECT_EQ(s.autoUpdateInterval, -1);
  EXPECT_EQ(s.allowUserLocalTrust, 1);
  EXPECT_EQ(s.localStorageLimit, 0);
  EXPECT_EQ(s.legacyDomainMatching, 0);
  EXPECT_EQ(s.localFileLegacyAction, 0);
  EXPECT_EQ(s.thirdPartyStorage, 0);
  EXPECT_EQ(s.scriptStuckTimeoutMs, 0);
  EXPECT_EQ(s.avHardwareDisable, 0);
  // Null means the key was not given; a key with an empty value is stored as an empty text
  // instead.
  EXPECT_EQ(s.autoUpdateVersionUrl, nullptr);
  EXPECT_STREQ(globals_.settingsSiteUrl, "https://www.vexil.invalid/support/vexilplayer/sys/");
  EXPECT_STREQ(globals_.settingsPageUrl, "http://www.vexil.invalid");
}

TEST_F(AdminConfigTest, EveryKeyIsParsedAndStored) {
  struct Case {
    const char* line;
    // A pointer to member lets a single loop check a different field for each row.
    int32_t AdminSettings::*field;
    int32_t expected;
  };
  // Key names ignore case, but a switch wants its word in lower case: "yes" gives 1, "Yes" and
  // "TRUE" give 0. Some keys keep 0 for "not set" and so need other numbers for their answers:
  // LegacyDomainMatching=0 is stored as 2 and =1 as 3, ThirdPartyStorage=false as 2. Numbers end
  // at the first other character, so "-3x" is -3. Values out of range, such as LocalStorageLimit=7
  // or HeapLimit=-5, fall back to 0. ScriptStuckTimeout is given in seconds and kept in
  // milliseconds, so 30 becomes 30000.
  const Case cases[] = {
      {"AVHardwareDisable=1", &AdminSettings::avHardwareDisable, 1},
      {"  avhardwaredisable = yes", &AdminSettings::avHardwareDisable, 1},
      {"AVHardwareDisable=Yes", &AdminSettings::avHardwareDisable, 0},
      {"AVHardwareDisable=TRUE", &AdminSettings::avHardwareDisable, 0},
      {"AVHardwareDisable=", &AdminSettings::avHardwareDisable, 0},
      {"LocalFileReadDisable=true", &AdminSettings::localFileReadDisable, 1},
      {"FileUploadDisable=1", &AdminSettings::fileUploadDisable, 1},
      {"FileDownloadDisable=yes", &AdminSettings::fileDownloadDisable, 1},
      {"AutoUpdateDisable=1", &AdminSettings::autoUpdateDisable, 1},
      {"AutoUpdateInterval=  12", &AdminSettings::autoUpdateInterval, 12},
      {"AutoUpdateInterval=-3x", &AdminSettings::autoUpdateInterval, -3},
      // A key only has to start the entry: the rest ("X=5") is its value, no number.
      {"AutoUpdateIntervalX=5", &AdminSettings::autoUpdateInterval, 0},
      {"DisableProductDownload=1", &AdminSettings::disableProductDownload, 1},
      {"LocalStorageLimit=3", &AdminSettings::localStorageLimit, 3},
      {"LocalStorageLimit=7", &AdminSettings::localStorageLimit, 0},
      {"LocalStorageLimit=abc", &AdminSettings::localStorageLimit, 0},
      {"LegacyDomainMatching=1", &AdminSettings::legacyDomainMatching, 3},
      {"LegacyDomainMatching=0", &AdminSettings::legacyDomainMatching, 2},
      {"LegacyDomainMatching=2", &AdminSettings::legacyDomainMatching, 0},
      {"WindowlessDisable=1", &AdminSettings::windowlessDisable, 1},
      {"LocalFileLegacyAction=Deny", &AdminSettings::localFileLegacyAction, 2},
      {"LocalFileLegacyAction=allow", &AdminSettings::localFileLegacyAction, 3},
      {"LocalFileLegacyAction=maybe", &AdminSettings::localFileLegacyAction, 0},
      {"AllowUserLocalTrust=0", &AdminSettings::allowUserLocalTrust, 0},
      {"Convert8kAnd16kAudio=1", &AdminSettings::convert8kAnd16kAudio, 1},
      {"DumpGCStats=1", &AdminSettings::dumpGcStats, 1},
      {"DisableIncrementalGC=true", &AdminSettings::disableIncrementalGc, 1},
      {"ThirdPartyStorage=false", &AdminSettings::thirdPartyStorage, 2},
      {"ThirdPartyStorage=1", &AdminSettings::thirdPartyStorage, 1},
      {"ScriptStuckTimeout=30", &AdminSettings::scriptStuckTimeoutMs, 30000},
      {"HeapLimit=512", &AdminSettings::heapLimitMb, 512},
      {"HeapLimit=-5", &AdminSettings::heapLimitMb, 0},
      // Comments, and keys that do not start their entry.
      {"# AVHardwareDisable=1", &AdminSettings::avHardwareDisable, 0},
      {"x AVHardwareDisable=1", &AdminSettings::avHardwareDisable, 0},
      {"[AVHardwareDisable=1]", &AdminSettings::avHardwareDisable, 1},
  };
  for (const Case& c : cases) {
    // Several rows in a row use the same field. Without the reset, the 1 left by "yes" could hide
    // how "Yes" is read.
    globals_.settings.Reset();
    EXPECT_EQ(Apply(c.line).*c.field, c.expected) << c.line;
  }
}

TEST_F(AdminConfigTest, TextKeysAndTheSettingsSite) {
  AdminSettings& s = Apply("AutoUpdateVersionUrl = http://u/v  \r\nCodeSignRootCert=root\nCodeSignLogFile=\n");
  // The blanks around the equals sign, the trailing ones and the carriage return are all trimmed.
  EXPECT_STREQ(s.autoUpdateVersionUrl, "http://u/v");
  EXPECT_STREQ(s.codeSignRootCert, "root");
  EXPECT_STREQ(s.codeSignLogFile, "");
  Apply("SettingsSubdomain=bad_name\n");
  // The underscore makes the name unacceptable, and the default address stays in place.
  EXPECT_STREQ(globals_.settingsSiteUrl, "https://www.vexil.invalid/support/vexilplayer/sys/");
  Apply("SettingsSubdomain=eu-2.cfg\n");
  // The accepted name takes the place of "www" in both addresses; hyphens, digits and inner dots
  // are allowed.
  EXPECT_STREQ(globals_.settingsSiteUrl, "https://eu-2.cfg.vexil.invalid/support/vexilplayer/sys/");
  EXPECT_STREQ(globals_.settingsPageUrl, "http://eu-2.cfg.vexil.invalid");
}

TEST_F(AdminConfigTest, LaterLinesOverrideAndReadingStopsAtAZeroByte) {
  std::string text = "ScriptStuckTimeout=5\nScriptStuckTimeout=6\n";
  // The zero byte is appended separately because one inside a literal would end the text there.
  // Apply gets the full length, so stopping at the zero is its own doing: 6 overrides 5, 7 is not
  // reached, and the result is 6000 ms.
  text.push_back('\0');
  text += "ScriptStuckTimeout=7\n";
  EXPECT_EQ(Apply(text).scriptStuckTimeoutMs, 6000);
}

TEST_F(AdminConfigTest, ProductDownloadSectionsAccumulate) {
  // A name in brackets binds the address to that product; an address without one serves as the
  // default for the others.
  Apply("ProductDownloadBaseUrl=[alpha]u1\nProductDownloadBaseUrl=u2\n");
  EXPECT_EQ(AdminConfig::GetProductDownloadUrl(globals_, "alpha"), "u1");
  EXPECT_EQ(AdminConfig::GetProductDownloadUrl(globals_, "ALPHA"), "u1");
  // The product name must match as a whole, though in any case: "alph" is only the beginning of
  // "alpha" and gets the default.
  EXPECT_EQ(AdminConfig::GetProductDownloadUrl(globals_, "alph"), "u2");
  EXPECT_EQ(AdminConfig::GetProductDownloadUrl(globals_, "beta"), "u2");
  EXPECT_EQ(AdminConfig::GetProductDownloadUrl(globals_, "default"), "u2");
  PlayerGlobals none;
  none.Acquire();
  // With no address configured the answer is an empty text.
  EXPECT_EQ(AdminConfig::GetProductDownloadUrl(none, "alpha"), "");
  none.Release();
}

// HeapLimit (MB) is the ceiling of the collected heap of each player made
// afterwards; without it the ceiling is a quarter of the machine's memory.
TEST_F(AdminConfigTest, HeapLimitBecomesEachPlayersHeapCeiling) {
  Apply("HeapLimit=64\n");
  Player limited(&globals_);
  ASSERT_TRUE(limited.Init());
  // The limit is counted in pages. If a page had 4096 bytes, 64 MB would be 16384 pages.
  EXPECT_EQ(limited.collector()->pageLimit(), size_t(64) * 1024 * 1024 / kPageSize);
  // Zero means that no limit was given. The first player keeps the ceiling it was made with, which
  // the comparison below relies on.
  globals_.settings.heapLimitMb = 0;
  Player unlimited(&globals_);
  ASSERT_TRUE(unlimited.Init());
  // This holds on a machine with more than 256 MB of memory, where a quarter exceeds the 64 MB set
  // above.
  EXPECT_GT(unlimited.collector()->pageLimit(), limited.collector()->pageLimit());
}

// DisableIncrementalGC turns the collector's process-wide switch off; a later
// file saying false turns it on again.
TEST_F(AdminConfigTest, DisableIncrementalGcSwitchesTheCollector) {
  // The test needs the switch to be on at its start, which TearDown ensures after the other tests
  // of this fixture.
  ASSERT_TRUE(IncrementalCollection());
  Apply("DisableIncrementalGC=true\n");
  // No player is made here: reading the text is itself what moves the switch.
  EXPECT_FALSE(IncrementalCollection());
  Apply("DisableIncrementalGC=0\n");
  EXPECT_TRUE(IncrementalCollection());
}

TEST_F(AdminConfigTest, FileIsReadWhenItCanBeOpened) {
  test::TempUserFolders folders;
  const std::string path = folders.path() + "/qvs.cfg";
  // The file does not exist yet, and the call reports that by returning false.
  EXPECT_FALSE(AdminConfig::ReadFile(path.c_str(), &globals_));
  tools::WriteBytes(path, {});
  // An empty file also gives true: the result says that the file could be opened, not that it held
  // any key.
  EXPECT_TRUE(AdminConfig::ReadFile(path.c_str(), &globals_));
  const std::string text = "# the administrator\n  LocalStorageLimit = 2\r\n";
  tools::WriteBytes(path, tools::Bytes(text.begin(), text.end()));
  EXPECT_TRUE(AdminConfig::ReadFile(path.c_str(), &globals_));
  // The comment line is skipped, and the indent, the blanks and the Windows line end do not
  // disturb the value.
  EXPECT_EQ(globals_.settings.localStorageLimit, 2);
}

}  // namespace
}  // namespace vxm
