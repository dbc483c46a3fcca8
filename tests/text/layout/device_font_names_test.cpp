// The device-font list of a movie: every installed family once, as UTF-8
// strings from version 6 and code-page strings below.
#include <algorithm>
#include <string>
#include <vector>

#include "player/interpreter/global_object.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "platform/fonts/device_font.h"
#include "tests/player/timeline/timeline_fixture.h"
#include "text/layout/device_font_names.h"

namespace vxm::test {
namespace {

// Collects the device-font list as plain strings for a movie version and checks it against the
// families the platform reports. Names() has EnumDeviceFontNames fill an empty script array, then
// copies each string element out as narrow text. The test repeats this for versions 5 and 8, one
// on either side of the change to UTF-8.
class DeviceFontNamesTest : public TimelineTest {
 protected:
  std::vector<std::string> Names(int version) {
    ScriptObject* array = NewArrayObject(*player_, 0);
    // EXPECT with a plain return, because gtest's fatal ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_NE(array, nullptr);
    if (array == nullptr) return {};
    EnumDeviceFontNames(*player_, array, version);
    std::vector<std::string> out;
    for (int32_t i = 0; i < array->GetLength(*player_); ++i) {
      ScriptValue v;
      EXPECT_TRUE(array->GetElement(*player_, i, &v));
      // A skipped element leaves the result short, so it shows up in the size comparison.
      if (!v.IsStringOrName()) continue;
      char* text = v.String()->ToNarrowCopy();
      out.emplace_back(text != nullptr ? text : "");
      MemFree(text);
    }
    return out;
  }
};

TEST_F(DeviceFontNamesTest, EveryInstalledFamilyOnceInEitherVersion) {
  std::vector<std::string> installed;
  ListDeviceFontFamilies(&installed);
  for (int version : {5, 8}) {
    const std::vector<std::string> names = Names(version);
    EXPECT_EQ(names.size(), installed.size()) << version;
    EXPECT_NE(std::find(names.begin(), names.end(), "Liberation Sans"), names.end()) << version;
    EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Serif"), names.end()) << version;
    for (const std::string& n : names) EXPECT_NE(n.front(), '@');
  }
}

}  // namespace
}  // namespace vxm::test
